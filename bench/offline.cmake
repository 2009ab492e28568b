# Saving a large album for listening offline from the loopback test server,
# against curl fetching the same files in the same run; and the memory the
# save takes over the idle process.
add_executable(bench_offline bench_offline.cpp BenchFigures.h)
target_link_libraries(bench_offline PRIVATE kestrava_offline Qt6::Network QCoro6::Network)
target_include_directories(bench_offline PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
target_compile_definitions(bench_offline PRIVATE
  KESTRAVA_TEST_SERVER="$<TARGET_FILE:kestrava_testserver_program>"
  KESTRAVA_TEST_CA_DIR="${CMAKE_BINARY_DIR}/testca")
set_target_properties(bench_offline PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
add_dependencies(bench_offline kestrava_testserver_program)
