# Build helpers: every folder of sources becomes a target by globbing, so adding a source, test, benchmark or fuzz
# target needs no edit here.

set(TVXL_PCH_HEADERS
  <QtCore/QString> <QtCore/QStringList> <QtCore/QList> <QtCore/QObject> <QtGui/QPainter> <QtGui/QImage>
  <QtWidgets/QWidget> <QtWidgets/QDialog> <vector> <string> <memory> <functional> <cmath>)

include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

# What every layer compiles against. Outside libraries come from the table in cmake/layers.cmake.
set(TVXL_QT Qt6::Core Qt6::Gui Qt6::Widgets ${CMAKE_DL_LIBS})
set(TVXL_OUTSIDE_LIBS)
foreach(k RANGE 1 ${TVXL_OUTSIDE_COUNT})
  list(APPEND TVXL_OUTSIDE_LIBS ${TVXL_OUTSIDE_${k}_LIBS})
endforeach()

# Headers configured from a folder's *.h.in land here under the same path (platform/version/version.h).
set(TVXL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

# qpdf 11's headers do not compile as C++20 under clang 14 with libstdc++ 12 (an incomplete JSON type in a
# vector), so under clang the files that include them build as C++17.
function(tvxl_qpdf_as_cxx17 srcs)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  foreach(s ${srcs})
    if(s MATCHES "\\.cpp$")
      file(STRINGS ${s} _hits REGEX "#include <qpdf/|pdf_qpdf\\.h")
      if(_hits)
        set_source_files_properties(${s} PROPERTIES COMPILE_OPTIONS "-std=c++17" SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endif()
  endforeach()
endfunction()

function(tvxl_sources out dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${dir}/*.cpp ${dir}/*.h ${dir}/*.c ${dir}/*.qrc)
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

function(tvxl_has_cpp out)
  set(${out} FALSE PARENT_SCOPE)
  foreach(s ${ARGN})
    if(s MATCHES "\\.(cpp|c)$")
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# The platform layer: one object library per subfolder, compiled against Qt Core/Gui/Widgets, the PUBLIC libraries
# of the table and only the PRIVATE ones the table gives that folder; then one static library, tvxl_platform, of
# all their objects. The layers above link tvxl_platform: the PRIVATE libraries reach their link line but not their
# include path. A new subfolder needs no edit here.
function(tvxl_add_platform)
  set(_public ${TVXL_QT})
  foreach(k RANGE 1 ${TVXL_OUTSIDE_COUNT})
    if(TVXL_OUTSIDE_${k}_LINK STREQUAL "PUBLIC")
      list(APPEND _public ${TVXL_OUTSIDE_${k}_LIBS})
    endif()
  endforeach()
  set(_private)
  set(_objects)
  set(_pch_owner)
  file(GLOB _dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/*)
  foreach(dir ${_dirs})
    if(NOT IS_DIRECTORY ${dir})
      continue()
    endif()
    get_filename_component(name ${dir} NAME)
    file(GLOB_RECURSE _configured CONFIGURE_DEPENDS ${dir}/*.h.in)
    foreach(in ${_configured})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${in})
      string(REGEX REPLACE "\\.in$" "" rel ${rel})
      configure_file(${in} ${TVXL_GENERATED_DIR}/${rel} @ONLY)
    endforeach()
    tvxl_sources(_srcs ${dir})
    tvxl_has_cpp(_has_cpp ${_srcs})
    if(NOT _has_cpp)
      continue()
    endif()
    set(t tvxl_platform_${name})
    add_library(${t} OBJECT ${_srcs})
    target_include_directories(${t} PUBLIC ${CMAKE_SOURCE_DIR} ${TVXL_GENERATED_DIR})
    target_compile_definitions(${t} PUBLIC QT_NO_KEYWORDS)
    target_link_libraries(${t} PUBLIC ${_public})
    foreach(k RANGE 1 ${TVXL_OUTSIDE_COUNT})
      if(TVXL_OUTSIDE_${k}_FOLDER STREQUAL name AND TVXL_OUTSIDE_${k}_LINK STREQUAL "PRIVATE")
        target_link_libraries(${t} PRIVATE ${TVXL_OUTSIDE_${k}_LIBS})
        list(APPEND _private ${TVXL_OUTSIDE_${k}_LIBS})
      endif()
    endforeach()
    # One precompiled header for the whole layer: the folders differ only by macros it does not read.
    if(_pch_owner)
      target_precompile_headers(${t} REUSE_FROM ${_pch_owner})
    else()
      target_precompile_headers(${t} PRIVATE ${TVXL_PCH_HEADERS})
      set(_pch_owner ${t})
    endif()
    tvxl_qpdf_as_cxx17("${_srcs}")
    add_dependencies(${t} tvxl_layer_check)
    list(APPEND _objects $<TARGET_OBJECTS:${t}>)
  endforeach()
  add_library(tvxl_platform STATIC ${_objects})
  set_target_properties(tvxl_platform PROPERTIES AUTOMOC OFF AUTORCC OFF LINKER_LANGUAGE CXX)
  target_include_directories(tvxl_platform PUBLIC ${CMAKE_SOURCE_DIR} ${TVXL_GENERATED_DIR})
  target_compile_definitions(tvxl_platform PUBLIC QT_NO_KEYWORDS)
  target_link_libraries(tvxl_platform PUBLIC ${_public} PRIVATE ${_private})
endfunction()

# One static library per layer folder that holds sources; each links every layer below it, and the layers above
# platform/ see Qt Core/Gui/Widgets and the table's PUBLIC libraries only. A folder without sources yet keeps its
# place: its first source makes it a library.
macro(tvxl_add_layers)
  tvxl_add_layer_check()
  tvxl_add_platform()
  set(TVXL_BUILT_LAYERS platform)
  set(_below tvxl_platform)
  foreach(layer ${TVXL_FOLDER_ORDER})
    if(layer STREQUAL "platform" OR layer STREQUAL "host")
      continue()
    endif()
    tvxl_sources(_srcs ${CMAKE_SOURCE_DIR}/${layer})
    # The library's start code belongs to the shared library alone (tvxl_add_shared_library).
    list(FILTER _srcs EXCLUDE REGEX "/control/(library_start\\.cpp|install/)")
    tvxl_has_cpp(_has_cpp ${_srcs})
    if(_has_cpp)
      add_library(tvxl_${layer} STATIC ${_srcs})
      target_include_directories(tvxl_${layer} PUBLIC ${CMAKE_SOURCE_DIR})
      target_link_libraries(tvxl_${layer} PUBLIC ${_below} ${TVXL_QT})
      target_precompile_headers(tvxl_${layer} PRIVATE ${TVXL_PCH_HEADERS})
      add_dependencies(tvxl_${layer} tvxl_layer_check)
      list(APPEND TVXL_BUILT_LAYERS ${layer})
      set(_below tvxl_${layer})
    endif()
  endforeach()
  set(TVXL_TOP_LAYER ${_below})
  tvxl_add_shared_library()
endmacro()

# The control as the shared library a host loads (DESIGN.md section 1), once control/ holds sources: control/'s
# objects whole, the layers below as far as they are used. Everything is compiled with hidden visibility, so it
# exports only what is marked TVXL_EXPORT (platform/common/export.h).
function(tvxl_add_shared_library)
  if(NOT TARGET tvxl_control)
    return()
  endif()
  # A shared library needs a source of its own; all of its code comes from the archives.
  file(CONFIGURE OUTPUT ${TVXL_GENERATED_DIR}/tallyvane_xl.cpp
    CONTENT "// libTallyvaneXL.so is control/ and what it uses of the layers below (cmake/tvxl.cmake).\n")
  add_library(TallyvaneXL SHARED ${TVXL_GENERATED_DIR}/tallyvane_xl.cpp)
  set_target_properties(TallyvaneXL PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  # The start code (crash log) is linked after the rest, so that it runs once every static object is made.
  set(_start ${CMAKE_SOURCE_DIR}/control/library_start.cpp)
  set(_start_lib)
  if(EXISTS ${_start})
    add_library(tvxl_library_start STATIC ${_start})
    target_include_directories(tvxl_library_start PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(tvxl_library_start PRIVATE ${TVXL_QT})
    add_dependencies(tvxl_library_start tvxl_layer_check)
    set(_start_lib "$<LINK_LIBRARY:WHOLE_ARCHIVE,tvxl_library_start>")
  endif()
  target_link_libraries(TallyvaneXL PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,tvxl_control>" ${_start_lib})
  # A host sees only the C interface and the control's C++ face (control/tallyvane.map). Qt objects and hooks of
  # the library cannot be unloaded, so the library stays once loaded.
  set(_map ${CMAKE_SOURCE_DIR}/control/tallyvane.map)
  # Every symbol must resolve when the library links, except under clang's sanitizers: clang puts their runtimes
  # (and libFuzzer's coverage hooks) into programs only, so in a shared library they stay undefined until the
  # program that loads it brings them.
  set(_no_undefined -Wl,--no-undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (TVXL_SANITIZE OR TVXL_TSAN OR TVXL_FUZZ))
    set(_no_undefined)
  endif()
  if(EXISTS ${_map})
    target_link_options(TallyvaneXL PRIVATE -Wl,--version-script=${_map} -Wl,-z,nodelete ${_no_undefined})
    set_target_properties(TallyvaneXL PROPERTIES LINK_DEPENDS ${_map})
  endif()
  # The files of the install folder sit beside the library (tvxl_install_folder).
  tvxl_install_folder()
endfunction()

# The install folder is the library's own: release notes, factory style sets (control/install) and the help folder
# with its blank sheets (written by the workbook's build, host/CMakeLists.txt).
function(tvxl_install_folder)
  file(GLOB _files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/control/install/*.txt)
  set(_out)
  foreach(f ${_files})
    get_filename_component(n ${f} NAME)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${n}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${CMAKE_BINARY_DIR}/${n}
      DEPENDS ${f} VERBATIM)
    list(APPEND _out ${CMAKE_BINARY_DIR}/${n})
  endforeach()
  set(_styles_main ${CMAKE_SOURCE_DIR}/control/install/factory_styles_main.cpp)
  if(EXISTS ${_styles_main})
    add_executable(tvxl-factory-styles ${_styles_main})
    target_link_libraries(tvxl-factory-styles PRIVATE tvxl_ui)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/StyleSets.ini
      COMMAND tvxl-factory-styles ${CMAKE_BINARY_DIR}/StyleSets.ini
      DEPENDS tvxl-factory-styles VERBATIM)
    list(APPEND _out ${CMAKE_BINARY_DIR}/StyleSets.ini)
  endif()
  if(_out)
    add_custom_target(tvxl_install_files ALL DEPENDS ${_out})
    add_dependencies(TallyvaneXL tvxl_install_files)
  endif()
endfunction()

# Refuses, before any layer compiles, an include that crosses the layers (cmake/layer_check.cmake); it runs again
# whenever a source of a layer changes.
function(tvxl_add_layer_check)
  set(_globs)
  foreach(f ${TVXL_FOLDER_ORDER})
    list(APPEND _globs ${CMAKE_SOURCE_DIR}/${f}/*.h ${CMAKE_SOURCE_DIR}/${f}/*.hpp
      ${CMAKE_SOURCE_DIR}/${f}/*.cpp ${CMAKE_SOURCE_DIR}/${f}/*.c)
  endforeach()
  file(GLOB_RECURSE _checked CONFIGURE_DEPENDS ${_globs})
  set(_stamp ${CMAKE_BINARY_DIR}/layer_check.stamp)
  add_custom_command(OUTPUT ${_stamp}
    COMMAND ${CMAKE_COMMAND} -DTVXL_SOURCE_DIR=${CMAKE_SOURCE_DIR} -DTVXL_STAMP=${_stamp}
      -P ${CMAKE_SOURCE_DIR}/cmake/layer_check.cmake
    DEPENDS ${_checked} ${CMAKE_SOURCE_DIR}/cmake/layer_check.cmake ${CMAKE_SOURCE_DIR}/cmake/layers.cmake
    COMMENT "Checking that every include keeps to the layers"
    VERBATIM)
  add_custom_target(tvxl_layer_check DEPENDS ${_stamp})
endfunction()

# Test support (fixture generators, the Qt-aware main) and one test program per layer folder of tests/.
function(tvxl_add_tests)
  include(GoogleTest)
  find_package(GTest REQUIRED)
  tvxl_sources(_support ${CMAKE_SOURCE_DIR}/tests/support)
  add_library(tvxl_testsupport STATIC ${_support})
  # Tests build their fixtures with the outside libraries directly (a TIFF through libtiff, say).
  target_link_libraries(tvxl_testsupport PUBLIC ${TVXL_TOP_LAYER} ${TVXL_OUTSIDE_LIBS} GTest::gtest GTest::gmock
    Qt6::Test)
  if(TARGET tvxl_fixtures)
    target_link_libraries(tvxl_testsupport PUBLIC tvxl_fixtures)
  endif()
  target_include_directories(tvxl_testsupport PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  # The source tree, for tests that read files beside it; TVXL_SOURCE_DIR in the environment overrides it.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/support/test_env.cpp PROPERTIES
    COMPILE_DEFINITIONS TVXL_SOURCE_DIR_BUILT="${CMAKE_SOURCE_DIR}")
  target_precompile_headers(tvxl_testsupport PRIVATE ${TVXL_PCH_HEADERS})
  foreach(layer ${TVXL_FOLDER_ORDER})
    tvxl_sources(_srcs ${CMAKE_SOURCE_DIR}/tests/${layer})
    list(FILTER _srcs EXCLUDE REGEX "/testlib/")
    # The stand-in workbook's tests load the control's library as the workbook does: they link no layer.
    if(_srcs AND layer STREQUAL "host")
      if(TARGET tvxl_host)
        tvxl_add_client_test(test_host "${_srcs}")
      endif()
      continue()
    endif()
    if(_srcs)
      add_executable(test_${layer} ${_srcs})
      target_link_libraries(test_${layer} PRIVATE tvxl_testsupport)
      target_precompile_headers(test_${layer} REUSE_FROM tvxl_testsupport)
      # Libraries a test loads at run time (tests/<layer>/testlib/testlib.cmake) are built beside it.
      if(EXISTS ${CMAKE_SOURCE_DIR}/tests/${layer}/testlib/testlib.cmake)
        include(${CMAKE_SOURCE_DIR}/tests/${layer}/testlib/testlib.cmake)
      endif()
      gtest_discover_tests(test_${layer} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
    endif()
  endforeach()
  # The reruns below run a whole test program in one process; under a sanitizer it runs several times slower
  # (the German rerun of the control's tests took more than 900 s under ASan on a busy machine).
  set(_rerun_scale 1)
  if(TVXL_SANITIZE OR TVXL_TSAN)
    set(_rerun_scale 4)
  endif()
  # Each rerun takes about a minute, where almost every other entry takes under three seconds. Defined last, they
  # would start last on a fresh clone (no timings of an earlier run yet) and keep the whole parallel run waiting for
  # them at its end; a high cost starts them first, beside the short tests.
  set(_rerun_cost 1000)
  # The control's texts are checked again under a locale whose decimal separator is a comma.
  if(TARGET test_control)
    add_test(NAME control_de_DE COMMAND test_control)
    math(EXPR _timeout "900 * ${_rerun_scale}")
    set_tests_properties(control_de_DE PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=de_DE.UTF-8;LANG=de_DE.UTF-8;TVXL_TEST_LOCALE=de_DE.UTF-8"
      TIMEOUT ${_timeout} COST ${_rerun_cost})
  endif()
  # The takeoff window shows numbers in the user's format: its tests run again under English and German locales.
  if(TARGET test_takeoff)
    math(EXPR _timeout "1200 * ${_rerun_scale}")
    foreach(_loc en_US de_DE)
      add_test(NAME takeoff_locale_${_loc} COMMAND test_takeoff)
      set_tests_properties(takeoff_locale_${_loc} PROPERTIES LABELS locale TIMEOUT ${_timeout} COST ${_rerun_cost}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=${_loc}.UTF-8;LC_ALL=${_loc}.UTF-8")
    endforeach()
  endif()
  # The C interface's tests load the shared library as a host does: they link Qt and GoogleTest, no layer.
  tvxl_sources(_abi ${CMAKE_SOURCE_DIR}/tests/abi)
  if(_abi AND TARGET TallyvaneXL)
    # The sample takeoffs are plain texts: their source is compiled in, as no layer may be linked.
    add_executable(test_abi ${_abi} ${CMAKE_SOURCE_DIR}/tests/fixtures/sample_takeoffs.cpp)
    target_include_directories(test_abi PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests
      ${CMAKE_SOURCE_DIR}/tests/abi)
    target_link_libraries(test_abi PRIVATE GTest::gtest Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Test ${CMAKE_DL_LIBS})
    target_compile_definitions(test_abi PRIVATE TVXL_LIBRARY="$<TARGET_FILE:TallyvaneXL>"
      TVXL_VERSION="${PROJECT_VERSION}")
    add_dependencies(test_abi TallyvaneXL)
    # The model walk writes its drawings with the fixture programs of the workbook's tests.
    if(TARGET tvxl-sample-project AND TARGET tvxl-sheet-files)
      add_dependencies(test_abi tvxl-sample-project tvxl-sheet-files)
      target_compile_definitions(test_abi PRIVATE TVXL_SAMPLE_PROJECT_TOOL="$<TARGET_FILE:tvxl-sample-project>"
        TVXL_SHEET_FILES_TOOL="$<TARGET_FILE:tvxl-sheet-files>")
    endif()
    gtest_discover_tests(test_abi DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
    # The model walk found by discovery runs its first seed; these run it on other seeds beside it, so that a
    # parallel run walks a few thousand steps in about the time of one walk. Their names begin with ModelWalk, as
    # the discovered one's does, so that `ctest -R ModelWalk` chooses them all. The cost starts them first.
    foreach(_seed 2 3 4)
      add_test(NAME ModelWalk_seed_${_seed} COMMAND test_abi --gtest_filter=ModelWalk.*)
      set_tests_properties(ModelWalk_seed_${_seed} PROPERTIES COST ${_rerun_cost} TIMEOUT 600
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TVXL_WALK_SEED=${_seed};TVXL_WALK_STEPS=500")
    endforeach()
  endif()
  # The include check itself, on small trees of good and bad includes.
  add_test(NAME layer_check_rules
    COMMAND ${CMAKE_COMMAND} -DTVXL_WORK_DIR=${CMAKE_BINARY_DIR}/layer_check_rules
      -P ${CMAKE_SOURCE_DIR}/cmake/layer_check_test.cmake)
  # The factory style sets, installed where the control looks for them.
  if(TARGET tvxl-factory-styles)
    add_test(NAME factory_styles_install
      COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:tvxl-factory-styles> -DFACTORY=${CMAKE_BINARY_DIR}/StyleSets.ini
        -DWORK=${CMAKE_BINARY_DIR}/factory_styles_install -P ${CMAKE_SOURCE_DIR}/cmake/factory_styles_test.cmake)
  endif()
  # The run command's screenshot check on a first start.
  if(TARGET tallyvane-workbook AND TARGET tvxl-sample-project AND TARGET tvxl-factory-styles)
    add_test(NAME workbook_screenshot_first_start
      COMMAND ${CMAKE_COMMAND} -DWORKBOOK=$<TARGET_FILE:tallyvane-workbook>
        -DSAMPLE=$<TARGET_FILE:tvxl-sample-project> -DSTYLES=$<TARGET_FILE:tvxl-factory-styles>
        -DWORK=${CMAKE_BINARY_DIR}/workbook_screenshot_first_start
        -P ${CMAKE_SOURCE_DIR}/cmake/workbook_screenshot_test.cmake)
    set_tests_properties(workbook_screenshot_first_start PROPERTIES TIMEOUT 150)
  endif()
  add_test(NAME readme_layout
    COMMAND ${CMAKE_COMMAND} -DTVXL_SOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/readme_check.cmake)
endfunction()

# A test program of a host of the library: the workbook's library, the Qt-aware main and GoogleTest, and none of the
# layers. The library it loads, and the sample project's generator, are built first; their files are compiled in.
function(tvxl_add_client_test name srcs)
  add_executable(${name} ${srcs} ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/test_env.cpp ${CMAKE_SOURCE_DIR}/tests/support/held_input.cpp)
  target_link_libraries(${name} PRIVATE tvxl_host GTest::gtest GTest::gmock Qt6::Test)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE TVXL_LIBRARY_FILE="$<TARGET_FILE:TallyvaneXL>"
    TVXL_SAMPLE_PROJECT_TOOL="$<TARGET_FILE:tvxl-sample-project>" TVXL_VERSION="${PROJECT_VERSION}")
  add_dependencies(${name} TallyvaneXL tvxl-sample-project)
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/host/testlib/testlib.cmake)
    include(${CMAKE_SOURCE_DIR}/tests/host/testlib/testlib.cmake)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TVXL_LIBRARY=$<TARGET_FILE:TallyvaneXL>" TIMEOUT 300)
endfunction()

# One benchmark program per source file of bench/.
function(tvxl_add_benchmarks)
  find_package(benchmark REQUIRED)
  file(GLOB _benches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  foreach(b ${_benches})
    get_filename_component(name ${b} NAME_WE)
    add_executable(bench_${name} ${b})
    target_link_libraries(bench_${name} PRIVATE tvxl_testsupport benchmark::benchmark)
  endforeach()
endfunction()

# The layer a fuzz target links: the highest one its includes name (and those of the test headers it includes), so
# that building one target builds no layer above what it fuzzes; the whole control when they name host/ or nothing.
function(tvxl_fuzz_layer out source)
  file(STRINGS ${source} _incs REGEX "^#include \"[a-z_]+/")
  foreach(i ${_incs})
    if(i MATCHES "^#include \"(tests/[^\"]+)\"" AND EXISTS ${CMAKE_SOURCE_DIR}/${CMAKE_MATCH_1})
      file(STRINGS ${CMAKE_SOURCE_DIR}/${CMAKE_MATCH_1} _more REGEX "^#include \"[a-z_]+/")
      list(APPEND _incs ${_more})
    endif()
  endforeach()
  set(_rank -1)
  foreach(i ${_incs})
    string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" _folder "${i}")
    if(_folder STREQUAL "tests")
      continue()
    endif()
    list(FIND TVXL_BUILT_LAYERS ${_folder} _r)
    if(_r LESS 0)
      set(${out} ${TVXL_TOP_LAYER} PARENT_SCOPE)
      return()
    endif()
    if(_r GREATER _rank)
      set(_rank ${_r})
    endif()
  endforeach()
  if(_rank LESS 0)
    set(${out} ${TVXL_TOP_LAYER} PARENT_SCOPE)
  else()
    list(GET TVXL_BUILT_LAYERS ${_rank} _layer)
    set(${out} tvxl_${_layer} PARENT_SCOPE)
  endif()
endfunction()

# One fuzz target per source file of fuzz/ (fuzz/common holds the stand-alone driver). With TVXL_FUZZ the targets
# are libFuzzer programs; otherwise they link the driver, which runs the seed corpus once as a test.
function(tvxl_add_fuzzers)
  file(GLOB _fuzzers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
  foreach(f ${_fuzzers})
    get_filename_component(name ${f} NAME_WE)
    if(TVXL_FUZZ)
      add_executable(fuzz_${name} ${f})
      target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    else()
      add_executable(fuzz_${name} ${f} ${CMAKE_SOURCE_DIR}/fuzz/common/driver_main.cpp)
      if(TVXL_TESTS)
        add_test(NAME fuzz_corpus_${name}
          COMMAND fuzz_${name} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
        set_tests_properties(fuzz_corpus_${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
      endif()
    endif()
    tvxl_fuzz_layer(_layer ${f})
    target_link_libraries(fuzz_${name} PRIVATE ${_layer})
    # The workbook's sheet reader is no layer.
    if(name MATCHES "^workbook_" AND TARGET tvxl_workbook_sheet)
      target_link_libraries(fuzz_${name} PRIVATE tvxl_workbook_sheet)
    endif()
  endforeach()
endfunction()

# Generators of sample drawings and other fixtures (our own code): used by tests, benchmarks and the stand-in
# workbook's sample project.
function(tvxl_add_fixtures)
  tvxl_sources(_srcs ${CMAKE_SOURCE_DIR}/tests/fixtures)
  list(FILTER _srcs INCLUDE REGEX "\\.(cpp|h)$")
  if(_srcs)
    add_library(tvxl_fixtures STATIC ${_srcs})
    tvxl_qpdf_as_cxx17("${_srcs}")
    target_link_libraries(tvxl_fixtures PUBLIC ${TVXL_TOP_LAYER} PRIVATE ${TVXL_OUTSIDE_LIBS})
    target_include_directories(tvxl_fixtures PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  endif()
endfunction()
