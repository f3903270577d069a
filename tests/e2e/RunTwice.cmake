# Plays one script twice, headless, each time on a data folder emptied first (tests/CMakeLists.txt
# passes SCHOOLBUS, SCRIPT and DATA_DIR), and fails unless both runs end with status 0 and print
# the same standard output: the game's `state` and `query` lines hold nothing that differs between
# two runs of one script (measured times go to standard error only). The script is played with a
# `state` and a `query bus` after its last line, so that every run prints the whole log, the saved
# keys and where the bus ended.
# Both runs use the same command line (the log names the data folder), so the played script and
# the output live beside the data folder.
file(READ "${SCRIPT}" text)
file(WRITE "${DATA_DIR}.script" "${text}\nstate\nquery bus\n")
include("${CMAKE_CURRENT_LIST_DIR}/ScriptOptions.cmake")
foreach(run first second)
  file(REMOVE_RECURSE "${DATA_DIR}")
  execute_process(COMMAND "${SCHOOLBUS}" --headless --data-dir "${DATA_DIR}" ${options}
                          --script "${DATA_DIR}.script"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out_${run} ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${SCRIPT}: the ${run} run ended with status ${status}")
  endif()
endforeach()
if(NOT out_first STREQUAL out_second)
  file(WRITE "${DATA_DIR}.first" "${out_first}")
  file(WRITE "${DATA_DIR}.second" "${out_second}")
  message(FATAL_ERROR "${SCRIPT}: two runs printed different output (compare ${DATA_DIR}.first "
                      "with ${DATA_DIR}.second)")
endif()
