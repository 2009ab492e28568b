# Start-up to the first frame and peak memory of the application with a cached
# 12 MiB catalog, against a minimal Qt Quick window launched alternately; the
# first push of an album and a book screen, and the first play until the
# now-playing bar shows.
qt_add_executable(minimal_window minimal_window.cpp)
target_link_libraries(minimal_window PRIVATE Qt6::Gui Qt6::Qml Qt6::Quick)
set_target_properties(minimal_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")

# The file of the first play: a quiet tone of ten seconds.
find_program(KESTRAVA_SOX sox REQUIRED)
find_program(KESTRAVA_LAME lame REQUIRED)
set(bench_tone "${CMAKE_BINARY_DIR}/bench/media/ton.mp3")
add_custom_command(OUTPUT "${bench_tone}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/bench/media"
  COMMAND "${KESTRAVA_SOX}" -n -r 44100 -c 1 -b 16 "${CMAKE_BINARY_DIR}/bench/media/ton.wav" synth 10 sine 440 gain -30
  COMMAND "${KESTRAVA_LAME}" --quiet --cbr -b 64 "${CMAKE_BINARY_DIR}/bench/media/ton.wav" "${bench_tone}"
  COMMAND ${CMAKE_COMMAND} -E remove "${CMAKE_BINARY_DIR}/bench/media/ton.wav"
  COMMENT "Encoding the benchmark's tone ton.mp3"
  VERBATIM)
add_custom_target(kestrava_bench_tone DEPENDS "${bench_tone}")

add_executable(bench_startup bench_startup.cpp BenchFigures.h CatalogGenerator.h)
target_link_libraries(bench_startup PRIVATE Qt6::Core)
target_include_directories(bench_startup PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
target_compile_definitions(bench_startup PRIVATE
  KESTRAVA_MINIMAL_WINDOW="$<TARGET_FILE:minimal_window>"
  KESTRAVA_APPLICATION="$<TARGET_FILE:kestrava_jugend>"
  KESTRAVA_TEST_SERVER="$<TARGET_FILE:kestrava_testserver_program>"
  KESTRAVA_TEST_CA_FILE="${CMAKE_BINARY_DIR}/testca/ca.pem"
  KESTRAVA_BENCH_TONE="${bench_tone}")
set_target_properties(bench_startup PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
# The application is measured as the host runs it: with its module in data/.
add_dependencies(bench_startup minimal_window kestrava_jugend app kestrava_testserver_program
  kestrava_test_certificates kestrava_bench_tone)
