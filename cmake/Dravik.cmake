# Shared build settings: the warning list, the sanitizer build and the per-folder test targets.

add_library(dravik_warnings INTERFACE)
target_compile_options(dravik_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wconversion -Wnon-virtual-dtor
  -Wcast-align -Woverloaded-virtual
  -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough -Wno-missing-field-initializers)

add_library(dravik_options INTERFACE)
target_include_directories(dravik_options INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(dravik_options INTERFACE dravik_warnings)
if(DRAVIK_SANITIZE)
  target_compile_options(dravik_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                  -fno-sanitize-recover=undefined)
  target_link_options(dravik_options INTERFACE -fsanitize=address,undefined)
endif()
if(DRAVIK_FUZZ)
  # The fuzz build instruments everything for coverage, so the targets see into the libraries.
  target_compile_options(dravik_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(dravik_options INTERFACE -fsanitize=address,undefined)
endif()

# dravik_sources(<var> <dir>...): the non-test sources of the given folders.
function(dravik_sources out)
  set(all)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(FILTER found EXCLUDE REGEX "_test\\.cpp$|_testmain\\.cpp$")
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# dravik_tests(<label> DIR <dir> LIBS <libs...>): one test program per folder from its *_test.cpp
# files, each test case registered with CTest under the folder's label.
function(dravik_tests label)
  cmake_parse_arguments(T "" "DIR" "LIBS" ${ARGN})
  if(NOT DRAVIK_TESTS)
    return()
  endif()
  if(NOT T_DIR)
    set(T_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${T_DIR}/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  set(target ${label}_tests)
  add_executable(${target} ${tests})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${T_LIBS} dravik_options GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${target} PROPERTIES BUILD_RPATH "${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${label} ENVIRONMENT "DRAVIK_BIN=${CMAKE_BINARY_DIR}/bin")
endfunction()
