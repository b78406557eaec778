# Installing the factory style sets puts them where the control looks by default, once: a second install keeps the
# file someone may have edited since. Usage:
#   cmake -DTOOL=<tvxl-factory-styles> -DFACTORY=<build>/StyleSets.ini -DWORK=<scratch folder> -P factory_styles_test.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/machine ${WORK}/home)
# Every folder the control reads lies under the scratch folder.
set(ENV{TVXL_MACHINE_DIR} ${WORK}/machine)
set(ENV{HOME} ${WORK}/home)
set(ENV{XDG_CONFIG_HOME} ${WORK}/home/config)
set(ENV{XDG_DATA_HOME} ${WORK}/home/data)
set(expected "${WORK}/machine/Quarnstead/Tallyvane XL/StyleSets.ini")

execute_process(COMMAND ${TOOL} --install RESULT_VARIABLE rc OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "--install failed (${rc})")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "--install named \"${out}\", not \"${expected}\"")
endif()
file(READ ${expected} installed)
file(READ ${FACTORY} factory)
if(NOT installed STREQUAL factory)
  message(FATAL_ERROR "the installed sets differ from the factory sets")
endif()

# A file already there, edited or not, stays as it is.
file(WRITE ${expected} "[Mine]=0\n")
execute_process(COMMAND ${TOOL} --install RESULT_VARIABLE rc)
file(READ ${expected} kept)
if(NOT rc EQUAL 0 OR NOT kept STREQUAL "[Mine]=0\n")
  message(FATAL_ERROR "a second --install replaced the sets there (${rc})")
endif()

# Anything else on the command line is refused.
execute_process(COMMAND ${TOOL} --other RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "an unknown option was taken (${rc})")
endif()
