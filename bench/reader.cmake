# Opening a chapter of 5,000 paragraphs against one of 50 in the reader screen,
# in a real offscreen window.
add_executable(bench_reader bench_reader.cpp)
target_include_directories(bench_reader PRIVATE "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(bench_reader PRIVATE kestrava_app_modules Qt6::Quick Qt6::Qml Qt6::Test)
set_target_properties(bench_reader PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
