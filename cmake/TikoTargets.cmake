# Shared compile settings for the project's own targets. Third-party headers come in as system
# includes, so warnings-as-errors applies to our code only.
# -Wno-restrict: GCC 12 reports std::string copies as overlapping at -O3 (a known false positive).
# -Wno-missing-field-initializers: designated initializers leave defaulted fields out on purpose.
function(tiko_compile_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers -Wno-restrict
                         -ffp-contract=off)
  if(TIKO_SANITIZE)
    # -O1: AddressSanitizer's own advice, and a third less compile time than -O2 under the sanitizers.
    target_compile_options(${target} PRIVATE -O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined
                           -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# A layer library made of every .cpp below its folder.
function(tiko_layer target dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()  # the layer has no code yet
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  tiko_compile_options(${target})
  if(TIKO_SANITIZE)
    target_link_options(${target} INTERFACE -fsanitize=address,undefined)
  endif()
endfunction()

# The headers every test of a program pays for, compiled once per program: the test framework, and
# the JSON library where a test reads or writes JSON (it is the heaviest header in the build).
# ccache caches compiles with a precompiled header only when told to be sloppy about what it cannot
# see through one (time macros, defines) and about the header's fresh mtime (it is built moments
# before its users); this applies to the test programs alone.
function(tiko_test_precompiled_headers target)
  set(headers <gtest/gtest.h> <string> <vector> <optional> <memory> <filesystem>)
  foreach(source IN LISTS ARGN)
    file(STRINGS ${source} json_includes REGEX "^#include [<\"](base/Json\\.h|nlohmann/json\\.hpp)[>\"]")
    if(json_includes)
      list(APPEND headers <nlohmann/json.hpp>)
      break()
    endif()
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
  # GCC 12 reports std::string concatenation as out of bounds or overflowing (its known false
  # positives, hidden in system headers) once the standard headers come from a precompiled header.
  target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
  if(CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
  endif()
endfunction()

# One test program per layer, made of every .cpp below tests/<layer>; label "pure" runs under the
# sanitizers, "engine" in the plain build.
function(tiko_layer_tests layer label)
  set(dir ${CMAKE_SOURCE_DIR}/tests/${layer})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target tiko_${layer}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  tiko_compile_options(${target})
  # A test's own code is mostly assertions: unoptimised it compiles in half the time -O2 takes (a
  # third under the sanitizers), while the code under test keeps the build's optimisation in its
  # libraries.
  target_compile_options(${target} PRIVATE -O0)
  tiko_test_precompiled_headers(${target} ${sources})
  gtest_discover_tests(${target} PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 60
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
