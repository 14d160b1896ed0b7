# Sanitizers apply to the whole tree, so that the libraries the tests link are instrumented too.
set(_spike_c_like "$<COMPILE_LANGUAGE:C,CXX>")
if(SPIKE_SANITIZE)
  # Without AddressSanitizer a fuzz target runs four to ten times as many inputs a second; long runs
  # use that, and the fuzzing tree of .ci/run runs what they found under both sanitizers.
  if(SPIKE_SANITIZE_ADDRESS)
    set(_spike_sanitizers address,undefined)
  else()
    set(_spike_sanitizers undefined)
  endif()
  add_compile_options("$<${_spike_c_like}:-fsanitize=${_spike_sanitizers};-fno-sanitize-recover=all;-fno-omit-frame-pointer>")
  add_link_options(-fsanitize=${_spike_sanitizers} -fno-sanitize-recover=all)
endif()
if(SPIKE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SPIKE_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  # Coverage for the libraries under test; each fuzz target links libFuzzer itself.
  add_compile_options("$<${_spike_c_like}:-fsanitize=fuzzer-no-link>")
endif()
