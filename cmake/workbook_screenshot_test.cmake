# The run command's check without a person watching, on a first start (nothing seen before, not even the release
# notes): the sample project opens, the workbook saves its window and quits. Usage:
#   cmake -DWORKBOOK=<tallyvane-workbook> -DSAMPLE=<tvxl-sample-project> -DSTYLES=<tvxl-factory-styles>
#         -DWORK=<scratch folder> -P workbook_screenshot_test.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/machine ${WORK}/home ${WORK}/runtime)
file(CHMOD ${WORK}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(ENV{TVXL_MACHINE_DIR} ${WORK}/machine)
set(ENV{HOME} ${WORK}/home)
set(ENV{XDG_CONFIG_HOME} ${WORK}/home/config)
set(ENV{XDG_DATA_HOME} ${WORK}/home/data)
set(ENV{XDG_RUNTIME_DIR} ${WORK}/runtime)
set(ENV{QT_QPA_PLATFORM} offscreen)

execute_process(COMMAND ${STYLES} --install RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installing the style sets failed (${rc})")
endif()
execute_process(COMMAND ${SAMPLE} RESULT_VARIABLE rc OUTPUT_VARIABLE sheet OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the sample project was not written (${rc})")
endif()
execute_process(COMMAND ${WORKBOOK} --screenshot ${WORK}/shot.png ${sheet} TIMEOUT 90
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the workbook ended with \"${rc}\":\n${out}\n${err}")
endif()
if(NOT EXISTS ${WORK}/shot.png)
  message(FATAL_ERROR "no screenshot was saved:\n${out}")
endif()
if(NOT out MATCHES "C5 Living room floor: 405.66 Area")
  message(FATAL_ERROR "the sample rows were not shown:\n${out}")
endif()
