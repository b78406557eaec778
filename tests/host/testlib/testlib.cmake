# A stand-in control library for the workbook's tests of its calls: it answers the members the workbook calls with
# fixed values and records every call, in order.
add_library(tvxl_recording_control SHARED ${CMAKE_CURRENT_LIST_DIR}/recording_control.cpp)
target_include_directories(tvxl_recording_control PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(tvxl_recording_control PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testlib)
add_dependencies(test_host tvxl_recording_control)
target_compile_definitions(test_host PRIVATE TVXL_RECORDING_CONTROL="$<TARGET_FILE:tvxl_recording_control>")

# The PDF set and the metric CAD plan of a job of several sheets, written by the fixtures' own writers in a
# program of their own, so that the workbook's tests still link nothing of the control.
add_executable(tvxl-sheet-files ${CMAKE_CURRENT_LIST_DIR}/sheet_files_main.cpp)
target_link_libraries(tvxl-sheet-files PRIVATE tvxl_fixtures)
add_dependencies(test_host tvxl-sheet-files)
target_compile_definitions(test_host PRIVATE TVXL_SHEET_FILES_TOOL="$<TARGET_FILE:tvxl-sheet-files>")
