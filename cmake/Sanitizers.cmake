# Sanitizers apply to the whole tree, so that the libraries the tests link are instrumented too.
set(_spike_c_like "$<COMPILE_LANGUAGE:C,CXX>")
if(SPIKE_SANITIZE)
  add_compile_options("$<${_spike_c_like}:-fsanitize=address,undefined;-fno-sanitize-recover=all;-fno-omit-frame-pointer>")
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(SPIKE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SPIKE_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  # Coverage for the libraries under test; each fuzz target links libFuzzer itself.
  add_compile_options("$<${_spike_c_like}:-fsanitize=fuzzer-no-link>")
endif()
