# Runs one libFuzzer target for SECONDS, single process, on a scratch copy of its seed corpus, so
# that the seeds in the source tree are never written to by a bounded run. SETTINGS names the
# target's settings file (FUZZER, SEEDS, DICT, MAX_LEN, WORK) that the build writes.
# With MERGE set (scripts/fuzz.sh), the inputs that reach new code are then merged into the seed
# corpus, so that every later build replays them.
include("${SETTINGS}")
file(REMOVE_RECURSE "${WORK}")
file(COPY "${SEEDS}/" DESTINATION "${WORK}")
set(artifacts "${WORK}-artifacts")
file(MAKE_DIRECTORY "${artifacts}")
set(args -max_total_time=${SECONDS} -max_len=${MAX_LEN} -rss_limit_mb=4096 -timeout=10
    -print_final_stats=1 -artifact_prefix=${artifacts}/)
if(DICT)
  list(APPEND args "-dict=${DICT}")
endif()
execute_process(COMMAND "${FUZZER}" ${args} "${WORK}" RESULT_VARIABLE rc)
if(MERGE)
  # Merged even after a failure: what the run covered up to it is worth keeping.
  execute_process(COMMAND "${FUZZER}" -merge=1 -max_len=${MAX_LEN} -rss_limit_mb=4096
                          -timeout=10 "${SEEDS}" "${WORK}" RESULT_VARIABLE merge_rc)
  if(NOT merge_rc EQUAL 0)
    message(FATAL_ERROR "merging into ${SEEDS} failed with ${merge_rc}")
  endif()
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed with ${rc}; the input that failed is in ${artifacts}")
endif()
