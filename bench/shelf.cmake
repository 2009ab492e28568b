# The library at scale: shelves of 30, 3,000 and 6,000 entries with covers and
# track lists of 4 and 400 tracks, through the real application against the
# loopback test server; scrolling the big shelf in this process.
add_executable(bench_shelf bench_shelf.cpp BenchFigures.h CatalogGenerator.h NextFrame.h)
target_link_libraries(bench_shelf PRIVATE kestrava_app_modules Qt6::Quick Qt6::Qml Qt6::Test)
target_include_directories(bench_shelf PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
target_compile_definitions(bench_shelf PRIVATE
  KESTRAVA_APPLICATION="$<TARGET_FILE:kestrava_jugend>"
  KESTRAVA_TEST_SERVER="$<TARGET_FILE:kestrava_testserver_program>"
  KESTRAVA_TEST_CA_DIR="${CMAKE_BINARY_DIR}/testca"
  KESTRAVA_DATA_DIR="${KESTRAVA_DATA_DIR}")
set_target_properties(bench_shelf PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
add_dependencies(bench_shelf kestrava_jugend app kestrava_testserver_program)
