# Searching the generated 12 MiB catalog: each keystroke of typed queries in
# the real application, and the index's build time against the parse.
add_executable(bench_search bench_search.cpp BenchFigures.h CatalogGenerator.h NextFrame.h)
target_link_libraries(bench_search PRIVATE kestrava_app Qt6::Quick Qt6::Qml Qt6::Test)
target_include_directories(bench_search PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
target_compile_definitions(bench_search PRIVATE KESTRAVA_DATA_DIR="${KESTRAVA_DATA_DIR}")
set_target_properties(bench_search PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
add_dependencies(bench_search app)
