# Runs one libFuzzer target for a bounded time on a scratch copy of its seed corpus, so that the
# seeds in the source tree are never written to.
file(REMOVE_RECURSE "${WORK}")
file(COPY "${SEEDS}/" DESTINATION "${WORK}")
set(args -max_total_time=${SECONDS} -rss_limit_mb=4096 -timeout=10 -print_final_stats=1)
if(DICT)
  list(APPEND args "${DICT}")
endif()
execute_process(COMMAND "${FUZZER}" ${args} "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed with ${rc}")
endif()
