# Opening a chapter of 5,000 paragraphs against one of 50 in the reader screen,
# in a real offscreen window.
# Then books of 3, 10,000 and 100,000 chapters, parsed as the application parses a kept copy.
find_package(ZLIB REQUIRED)
add_executable(bench_reader bench_reader.cpp
  "${PROJECT_SOURCE_DIR}/tests/ebook/EpubFixture.h" "${PROJECT_SOURCE_DIR}/tests/ebook/EpubFixture.cpp")
target_include_directories(bench_reader PRIVATE "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/tests/ebook")
target_link_libraries(bench_reader PRIVATE kestrava_app_modules kestrava_ebook PkgConfig::MINIZIP ZLIB::ZLIB
  Qt6::Quick Qt6::Qml Qt6::Test Qt6::Concurrent)
set_target_properties(bench_reader PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
