# Reading aloud a chapter of 100,000 sentences in the reader screen, in a
# real offscreen window, on a scripted speech engine.
add_executable(bench_readaloud bench_readaloud.cpp)
target_include_directories(bench_readaloud PRIVATE "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(bench_readaloud PRIVATE kestrava_app_modules Qt6::Quick Qt6::Qml Qt6::Test)
set_target_properties(bench_readaloud PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
