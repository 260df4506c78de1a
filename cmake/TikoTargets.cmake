# TIKO_SANITIZE picks the sanitizers: OFF none; ON or "address" AddressSanitizer with
# UndefinedBehaviorSanitizer; "thread" ThreadSanitizer (the two cannot share a program).
string(TOLOWER "${TIKO_SANITIZE}" TIKO_SANITIZE_MODE)
if(TIKO_SANITIZE_MODE STREQUAL "thread")
  set(TIKO_SANITIZE_LINK -fsanitize=thread)
  set(TIKO_SANITIZE_COMPILE ${TIKO_SANITIZE_LINK} -fno-omit-frame-pointer)
elseif(TIKO_SANITIZE_MODE STREQUAL "address" OR TIKO_SANITIZE_MODE MATCHES "^(on|yes|true|y|1)$")
  set(TIKO_SANITIZE_MODE address)
  set(TIKO_SANITIZE_LINK -fsanitize=address,undefined)
  # -O1: AddressSanitizer's own advice, and a third less compile time than -O2 under the sanitizers.
  set(TIKO_SANITIZE_COMPILE ${TIKO_SANITIZE_LINK} -O1 -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(TIKO_SANITIZE)
  message(FATAL_ERROR "TIKO_SANITIZE is OFF, ON, address or thread, not \"${TIKO_SANITIZE}\"")
else()
  set(TIKO_SANITIZE_MODE off)
endif()

# Shared compile settings for the project's own targets. Third-party headers come in as system
# includes, so warnings-as-errors applies to our code only.
# -Wno-restrict: GCC 12 reports std::string copies as overlapping at -O3 (a known false positive).
# -Wno-missing-field-initializers: designated initializers leave defaulted fields out on purpose.
function(tiko_compile_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers
                         $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict> -ffp-contract=off)
  if(TIKO_SANITIZE_LINK)
    target_compile_options(${target} PRIVATE ${TIKO_SANITIZE_COMPILE})
    target_link_options(${target} PRIVATE ${TIKO_SANITIZE_LINK})
  endif()
endfunction()

# Every layer is included by its folder name ("core/session/RhythmSession.h"), but a target sees
# only the layers it links: each layer gets an include root of its own in the build folder that
# holds nothing but a link named like the layer to its source folder. A wrong include ("base" code
# reaching for "profile/...") then fails to compile in the offending layer's own target.
function(tiko_include_root target visibility dir)
  get_filename_component(name ${dir} NAME)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${name})
  if(NOT IS_SYMLINK ${root}/${name})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${dir} ${root}/${name} SYMBOLIC)
  endif()
  target_include_directories(${target} ${visibility} ${root})
endfunction()

# A layer library made of every .cpp below its folder; a layer without code yet is an interface
# target, so the layers above can already link it.
function(tiko_layer target dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    add_library(${target} INTERFACE)
    tiko_include_root(${target} INTERFACE ${dir})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  tiko_include_root(${target} PUBLIC ${dir})
  tiko_compile_options(${target})
  if(TIKO_SANITIZE_LINK)
    target_link_options(${target} INTERFACE ${TIKO_SANITIZE_LINK})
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
  # Programs that run frames stop on SIGTERM and SIGINT at the next frame (tests/StopOnSignal.cpp).
  if("tiko_engine" IN_LIST ARGN OR "tiko_game" IN_LIST ARGN)
    list(APPEND sources ${CMAKE_SOURCE_DIR}/tests/StopOnSignal.cpp)
  endif()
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

# Links a layer to the layers below it, whether it has code yet or is still an interface target.
function(tiko_layer_links target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${target} INTERFACE ${ARGN})
  else()
    target_link_libraries(${target} PUBLIC ${ARGN})
  endif()
endfunction()

# Every target defined in dir and below it.
function(tiko_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    tiko_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Leaves only the named targets, and what they depend on, in the tree's default build.
function(tiko_build_only)
  tiko_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    if(NOT target IN_LIST ARGN)
      set_property(TARGET ${target} PROPERTY EXCLUDE_FROM_ALL TRUE)
    endif()
  endforeach()
endfunction()
