# Catalog parsing: arbitrary bytes as a youth catalog document (UTF-8, JSON,
# parseYouthShelf), and arbitrary bytes as a post's HTML content (the HTML
# layer and content extraction). Seeds: corpus/catalog and corpus/post_html;
# dictionary: catalog.dict. Run e.g.
#   fuzz_catalog -dict=tests/fuzz/catalog.dict CORPUS_COPY tests/fuzz/corpus/catalog
set(catalog_dict "-dict=${CMAKE_CURRENT_SOURCE_DIR}/catalog.dict")
kestrava_add_fuzzer(fuzz_catalog SOURCES fuzz_catalog.cpp CatalogInvariants.h LIBRARIES kestrava_catalog Qt6::Core
  SEEDS catalog OPTIONS ${catalog_dict})
kestrava_add_fuzzer(fuzz_post_html SOURCES fuzz_post_html.cpp CatalogInvariants.h
  LIBRARIES kestrava_catalog kestrava_html Qt6::Core
  SEEDS post_html OPTIONS ${catalog_dict})
