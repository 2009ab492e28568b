# EPUB reading: the container reader alone, and chapter extraction on top of it.
# Seeds: corpus/epub, small books written with the tests' EpubFixture;
# dictionary: epub.dict. Run e.g.
#   fuzz_chapters -dict=tests/fuzz/epub.dict -max_len=65536 CORPUS_COPY tests/fuzz/corpus/epub
set(epub_fuzz_support
  "${PROJECT_SOURCE_DIR}/tests/fuzz/EpubMutator.h"
  "${PROJECT_SOURCE_DIR}/tests/ebook/EpubFixture.h"
  "${PROJECT_SOURCE_DIR}/tests/ebook/EpubFixture.cpp"
)
find_package(ZLIB REQUIRED)
set(epub_options "-dict=${CMAKE_CURRENT_SOURCE_DIR}/epub.dict" -max_len=65536)

kestrava_add_fuzzer(fuzz_epub_container
  SOURCES fuzz_epub_container.cpp ${epub_fuzz_support}
  LIBRARIES kestrava_epub PkgConfig::MINIZIP ZLIB::ZLIB Qt6::Core
  SEEDS epub OPTIONS ${epub_options})
target_include_directories(fuzz_epub_container PRIVATE "${PROJECT_SOURCE_DIR}/tests/ebook")

kestrava_add_fuzzer(fuzz_chapters
  SOURCES fuzz_chapters.cpp ${epub_fuzz_support}
  LIBRARIES kestrava_ebook PkgConfig::MINIZIP ZLIB::ZLIB Qt6::Core
  SEEDS epub OPTIONS ${epub_options})
target_include_directories(fuzz_chapters PRIVATE "${PROJECT_SOURCE_DIR}/tests/ebook")
