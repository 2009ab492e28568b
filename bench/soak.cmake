# Soak: book openings and playback calls leave the memory flat.
find_package(ZLIB REQUIRED)
add_executable(bench_soak
  bench_soak.cpp
  "${PROJECT_SOURCE_DIR}/tests/ebook/EpubFixture.h"
  "${PROJECT_SOURCE_DIR}/tests/ebook/EpubFixture.cpp")
target_include_directories(bench_soak PRIVATE "${PROJECT_SOURCE_DIR}/tests/ebook")
target_link_libraries(bench_soak PRIVATE kestrava_app kestrava_ebook PkgConfig::MINIZIP ZLIB::ZLIB)
set_target_properties(bench_soak PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
