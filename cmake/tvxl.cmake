# Build helpers: every folder of sources becomes a target by globbing, so adding a source, test, benchmark or fuzz
# target needs no edit here.

set(TVXL_PCH_HEADERS
  <QtCore/QString> <QtCore/QStringList> <QtCore/QList> <QtCore/QObject> <QtGui/QPainter> <QtGui/QImage>
  <QtWidgets/QWidget> <QtWidgets/QDialog> <vector> <string> <memory> <functional> <cmath>)

# Third-party libraries; every layer links them (the platform folder wraps them for the rest).
set(TVXL_DEPS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Pdf Qt6::Multimedia
  PkgConfig::QPDF PkgConfig::TIFF PkgConfig::GMAGICK ${CMAKE_DL_LIBS})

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

# One static library per layer folder that holds sources; each links every layer below it.
macro(tvxl_add_layers)
  set(TVXL_BUILT_LAYERS)
  set(_below)
  foreach(layer ${ARGN})
    tvxl_sources(_srcs ${CMAKE_SOURCE_DIR}/${layer})
    list(FILTER _srcs EXCLUDE REGEX "/testlib/")
    set(_has_cpp FALSE)
    foreach(s ${_srcs})
      if(s MATCHES "\\.cpp$")
        set(_has_cpp TRUE)
      endif()
    endforeach()
    if(_has_cpp)
      add_library(tvxl_${layer} STATIC ${_srcs})
      target_include_directories(tvxl_${layer} PUBLIC ${CMAKE_SOURCE_DIR})
      target_link_libraries(tvxl_${layer} PUBLIC ${_below} ${TVXL_DEPS})
      target_compile_definitions(tvxl_${layer} PUBLIC QT_NO_KEYWORDS TVXL_VERSION="${PROJECT_VERSION}"
        TVXL_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} TVXL_VERSION_MINOR=${PROJECT_VERSION_MINOR}
        TVXL_VERSION_PATCH=${PROJECT_VERSION_PATCH})
      target_precompile_headers(tvxl_${layer} PRIVATE ${TVXL_PCH_HEADERS})
      tvxl_qpdf_as_cxx17("${_srcs}")
      list(APPEND TVXL_BUILT_LAYERS ${layer})
      set(_below tvxl_${layer})
    endif()
  endforeach()
  set(TVXL_TOP_LAYER ${_below})
endmacro()

# Test support (fixture generators, the Qt-aware main) and one test program per layer folder of tests/.
function(tvxl_add_tests)
  include(GoogleTest)
  find_package(GTest REQUIRED)
  tvxl_sources(_support ${CMAKE_SOURCE_DIR}/tests/support)
  add_library(tvxl_testsupport STATIC ${_support})
  target_link_libraries(tvxl_testsupport PUBLIC ${TVXL_TOP_LAYER} GTest::gtest GTest::gmock Qt6::Test)
  if(TARGET tvxl_fixtures)
    target_link_libraries(tvxl_testsupport PUBLIC tvxl_fixtures)
  endif()
  target_include_directories(tvxl_testsupport PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_precompile_headers(tvxl_testsupport PRIVATE ${TVXL_PCH_HEADERS})
  foreach(layer ${TVXL_LAYERS} host)
    tvxl_sources(_srcs ${CMAKE_SOURCE_DIR}/tests/${layer})
    list(FILTER _srcs EXCLUDE REGEX "/testlib/")
    if(_srcs)
      add_executable(test_${layer} ${_srcs})
      target_link_libraries(test_${layer} PRIVATE tvxl_testsupport)
      # The stand-in workbook is no layer: its tests link its library.
      if(layer STREQUAL "host" AND TARGET tvxl_host)
        target_link_libraries(test_${layer} PRIVATE tvxl_host)
      endif()
      target_precompile_headers(test_${layer} REUSE_FROM tvxl_testsupport)
      # Libraries a test loads at run time (tests/<layer>/testlib/testlib.cmake) are built beside it.
      if(EXISTS ${CMAKE_SOURCE_DIR}/tests/${layer}/testlib/testlib.cmake)
        include(${CMAKE_SOURCE_DIR}/tests/${layer}/testlib/testlib.cmake)
      endif()
      gtest_discover_tests(test_${layer} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TVXL_SOURCE_DIR=${CMAKE_SOURCE_DIR}" TIMEOUT 300)
    endif()
  endforeach()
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
    target_link_libraries(fuzz_${name} PRIVATE ${TVXL_TOP_LAYER})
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
    target_link_libraries(tvxl_fixtures PUBLIC ${TVXL_TOP_LAYER})
    target_include_directories(tvxl_fixtures PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  endif()
endfunction()
