# Chapter extraction on a real book (when the shared fixtures are here) and on a generated one.
find_package(ZLIB REQUIRED)

kestrava_add_benchmark(bench_epub
  SOURCES
    bench_epub.cpp
    "${PROJECT_SOURCE_DIR}/tests/ebook/EpubFixture.h"
    "${PROJECT_SOURCE_DIR}/tests/ebook/EpubFixture.cpp"
  LIBRARIES kestrava_ebook PkgConfig::MINIZIP ZLIB::ZLIB Qt6::Core)
target_include_directories(bench_epub PRIVATE "${PROJECT_SOURCE_DIR}/tests/ebook")
target_compile_definitions(bench_epub PRIVATE KESTRAVA_SHARED_FIXTURES="${PROJECT_SOURCE_DIR}/../shared/fixtures")
