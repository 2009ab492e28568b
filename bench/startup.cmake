# Start-up to the first frame and peak memory of the application with a cached
# 12 MiB catalog, against a minimal Qt Quick window launched alternately.
qt_add_executable(minimal_window minimal_window.cpp)
target_link_libraries(minimal_window PRIVATE Qt6::Gui Qt6::Qml Qt6::Quick)
set_target_properties(minimal_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")

add_executable(bench_startup bench_startup.cpp CatalogGenerator.h)
target_link_libraries(bench_startup PRIVATE Qt6::Core)
target_include_directories(bench_startup PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
target_compile_definitions(bench_startup PRIVATE
  KESTRAVA_MINIMAL_WINDOW="$<TARGET_FILE:minimal_window>"
  KESTRAVA_APPLICATION="$<TARGET_FILE:kestrava_jugend>")
set_target_properties(bench_startup PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
# The application is measured as the host runs it: with its module in data/.
add_dependencies(bench_startup minimal_window kestrava_jugend app)
