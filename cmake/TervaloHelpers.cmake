# Shared compile settings and the helpers each module's CMakeLists uses.

add_library(tervalo_options INTERFACE)
target_compile_options(tervalo_options INTERFACE -Wall -Wextra -Wshadow)
if(TERVALO_WERROR)
  target_compile_options(tervalo_options INTERFACE -Werror)
endif()
if(TERVALO_SANITIZE)
  target_compile_options(tervalo_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(tervalo_options INTERFACE -fsanitize=address,undefined)
endif()
if(TERVALO_FUZZ)
  # Coverage for libFuzzer in every library; only the fuzz targets link the fuzzer's main.
  target_compile_options(tervalo_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tervalo_options INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(tervalo_options INTERFACE ${PROJECT_SOURCE_DIR}/src)

# LLVM's linker where the compiler can use it (scripts/bootstrap installs it): the test programs
# carry a lot of debug information, and the default linker spends seconds on each of them.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld TERVALO_HAVE_LLD)
if(TERVALO_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# tervalo_module(NAME SOURCES... [DEPS targets...] [QT])
# One static library per module, named tervalo_<NAME>; DEPS are linked publicly.
function(tervalo_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(tervalo_${name} STATIC ${M_SOURCES})
  target_link_libraries(tervalo_${name} PUBLIC tervalo_options ${M_DEPS})
endfunction()

# The main of every test program (tests/support/test_main.cpp).
add_library(tervalo_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
target_link_libraries(tervalo_test_main PUBLIC GTest::gtest PRIVATE tervalo_options GTest::gmock)
# With TERVALO_TEST_PCH, GoogleTest and the standard headers most tests include are parsed once
# for every test program (tervalo_test reuses this header). Unoptimized builds only (the sanitize
# preset, where parsing is most of a test file's time): in optimized builds GCC 12 reports
# warnings from precompiled system headers' inlined code, which -Werror turns into failures.
# The compiler takes a precompiled header only where the code options and the macros it was made
# with are the same: the tests are position-independent as this library is, and the test root is
# the main's own macro, not the header's. A test program whose options differ still builds: it
# parses the headers itself, with a warning.
if(TERVALO_TEST_PCH)
  target_precompile_headers(tervalo_test_main PRIVATE
    <gtest/gtest.h> <algorithm> <cmath> <cstdio> <cstdlib> <cstring> <filesystem> <functional>
    <memory> <string> <vector>)
endif()
set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp PROPERTIES
  COMPILE_DEFINITIONS TERVALO_TEST_ROOT="${CMAKE_BINARY_DIR}/testwork")
# Helpers shared by the test programs (tests/support/*.h), included as "support/...".
target_include_directories(tervalo_test_main PUBLIC ${PROJECT_SOURCE_DIR}/tests)

# tervalo_test(NAME SOURCES... DEPS targets...)
# A GoogleTest executable test_<NAME>, its cases registered with CTest one by one.
# The programs take the software device under test (TERVALO_DEVICE), whatever display and driver
# the machine has, so their pictures are the goldens' own; the device tests name their devices.
# Tests run in their own folder so files they write never mix with the sources; each test case
# (one process under CTest) moves on into a folder of its own (tests/support/test_main.cpp).
function(tervalo_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(test_${name} ${T_SOURCES})
  target_link_libraries(test_${name} PRIVATE tervalo_options ${T_DEPS} tervalo_test_main GTest::gmock)
  if(TERVALO_TEST_PCH)
    target_precompile_headers(test_${name} REUSE_FROM tervalo_test_main)
    target_compile_options(test_${name} PRIVATE -fPIC -Wno-error=invalid-pch)
  endif()
  target_compile_definitions(test_${name} PRIVATE
    TERVALO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    TERVALO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set(work ${CMAKE_BINARY_DIR}/testwork/${name})
  file(MAKE_DIRECTORY ${work})
  gtest_discover_tests(test_${name} WORKING_DIRECTORY ${work} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TERVALO_DEVICE=software")
endfunction()

# tervalo_bench(NAME SOURCES... DEPS targets...)
function(tervalo_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${B_SOURCES})
  target_link_libraries(bench_${name} PRIVATE tervalo_options ${B_DEPS} benchmark::benchmark)
endfunction()
