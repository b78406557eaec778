# A shared library built with the project's visibility settings, which the export test loads.
add_library(tvxl_export_probe SHARED ${CMAKE_CURRENT_LIST_DIR}/export_probe.cpp)
target_include_directories(tvxl_export_probe PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(tvxl_export_probe PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testlib)
add_dependencies(test_platform tvxl_export_probe)
target_compile_definitions(test_platform PRIVATE TVXL_EXPORT_PROBE="$<TARGET_FILE:tvxl_export_probe>")
