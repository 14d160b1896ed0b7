# Helpers that give every library, test, benchmark and fuzzer of the tree the same shape.
include(CMakeParseArguments)
set(SPIKE_FUZZ_SECONDS 60 CACHE STRING "How long each fuzz target runs under ctest in a fuzzing build")
set(SPIKE_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(spike_target_defaults target)
  # Only C++ sources: the assembler source that embeds the font takes no warning flags.
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Wunused -Woverloaded-virtual -Wimplicit-fallthrough -Wswitch-enum
    $<$<BOOL:${SPIKE_WARNINGS_AS_ERRORS}>:-Werror>>)
endfunction()

# spike_add_library(<name> SOURCES ... [INCLUDE_DIR dir] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library whose public headers live in INCLUDE_DIR/<name>/ (default: include/),
# installed and exported as text_export_spike::<name> (the install component "development").
function(spike_add_library name)
  cmake_parse_arguments(ARG "" "INCLUDE_DIR" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT ARG_INCLUDE_DIR)
    set(ARG_INCLUDE_DIR "${CMAKE_CURRENT_SOURCE_DIR}/include")
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  add_library(text_export_spike::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${ARG_INCLUDE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  # The headers need C++20, so a project that links the library gets it too, whatever its own
  # CMAKE_CXX_STANDARD says.
  target_compile_features(${name} PUBLIC cxx_std_20)
  spike_target_defaults(${name})
  install(TARGETS ${name} EXPORT text_export_spike-targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  install(DIRECTORY ${ARG_INCLUDE_DIR}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    COMPONENT development)
endfunction()

# spike_add_test(<name> SOURCES ... [LIBS ...] [INCLUDE_DIRS ...] [LABELS ...])
# INCLUDE_DIRS lets a library's tests reach its private headers.
function(spike_add_test name)
  if(NOT SPIKE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INCLUDE_DIRS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${ARG_INCLUDE_DIRS})
  spike_target_defaults(${name})
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# spike_add_benchmark(<name> SOURCES ... [LIBS ...])
function(spike_add_benchmark name)
  if(NOT SPIKE_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  spike_target_defaults(${name})
endfunction()

# spike_add_fuzzer(<name> SOURCES ... [LIBS ...] CORPUS <dir> [DICT <file>] MAX_LEN <bytes>)
# The source defines LLVMFuzzerTestOneInput. In a fuzzing build it becomes a libFuzzer binary that
# ctest runs for SPIKE_FUZZ_SECONDS from a copy of the seed corpus; in every other build it is
# linked with a replay main, so the saved corpus also runs as an ordinary test. MAX_LEN bounds the
# inputs libFuzzer makes; it must allow the deepest nesting the code under test handles.
# A fuzzing build writes each target's settings to fuzz/<name>.cmake in the build tree, which the
# ctest run and scripts/fuzz.sh both read, so that short and long runs fuzz alike.
function(spike_add_fuzzer name)
  if(NOT SPIKE_FUZZ AND NOT SPIKE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "CORPUS;DICT;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_MAX_LEN)
    message(FATAL_ERROR "spike_add_fuzzer(${name}): MAX_LEN is required")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${SPIKE_CMAKE_DIR})
  spike_target_defaults(${name})
  if(SPIKE_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(settings "${CMAKE_BINARY_DIR}/fuzz/${name}.cmake")
    file(GENERATE OUTPUT "${settings}" CONTENT
"set(FUZZER \"$<TARGET_FILE:${name}>\")
set(SEEDS \"${ARG_CORPUS}\")
set(DICT \"${ARG_DICT}\")
set(MAX_LEN ${ARG_MAX_LEN})
set(WORK \"${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus\")
")
    add_test(NAME ${name}
      COMMAND ${CMAKE_COMMAND} -D SETTINGS=${settings} -D SECONDS=${SPIKE_FUZZ_SECONDS}
        -P ${SPIKE_CMAKE_DIR}/RunFuzzer.cmake)
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 0)
  elseif(SPIKE_TESTS)
    target_sources(${name} PRIVATE ${SPIKE_CMAKE_DIR}/fuzz_replay_main.cpp)
    add_test(NAME ${name}-replay COMMAND ${name} ${ARG_CORPUS})
    set_tests_properties(${name}-replay PROPERTIES LABELS fuzz-replay)
  endif()
endfunction()
