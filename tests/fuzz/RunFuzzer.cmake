# Runs one libFuzzer target briefly for CTest: a fresh, empty corpus folder
# takes what the run finds, the committed seeds are read (never written).
# Any crash, leak, timeout or out-of-memory makes the fuzzer exit non-zero.
#   cmake -DFUZZER=... -DWORK=... -DSEEDS=... -DSECONDS=... [-DOPTIONS=a;b] -P RunFuzzer.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/artifacts")
execute_process(
  COMMAND "${FUZZER}" ${OPTIONS} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048
          -print_final_stats=1 -artifact_prefix=${WORK}/artifacts/ "${WORK}/corpus" "${SEEDS}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(GLOB found "${WORK}/artifacts/*")
  message(FATAL_ERROR "${FUZZER} exited with ${result}; inputs kept: ${found}")
endif()
