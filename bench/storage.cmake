# Measuring the space of a data folder of 10,000 covers' copies for the screen
# „Einstellungen“ while a window animates: the time until the sizes are known
# and the longest frame meanwhile.
add_executable(bench_storage bench_storage.cpp BenchFigures.h)
target_include_directories(bench_storage PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(bench_storage PRIVATE kestrava_app_modules Qt6::Quick Qt6::Qml)
set_target_properties(bench_storage PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
