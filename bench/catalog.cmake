# parseYouthShelf on generated catalogs of 1 MiB and 12 MiB, against the floor of
# the design (JSON decoding plus one gumbo parse of every item's "html").
kestrava_add_benchmark(bench_catalog SOURCES bench_catalog.cpp CatalogGenerator.h
  LIBRARIES kestrava_catalog PkgConfig::GUMBO Qt6::Core)
target_include_directories(bench_catalog PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
