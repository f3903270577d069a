# Plays one script test (tests/CMakeLists.txt passes SCHOOLBUS, SCRIPT and DATA_DIR): the game
# runs headless on a data folder emptied first, and the test fails unless the script reaches its
# end (exit status 0).
file(REMOVE_RECURSE "${DATA_DIR}")
execute_process(COMMAND "${SCHOOLBUS}" --headless --data-dir "${DATA_DIR}" --script "${SCRIPT}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SCRIPT}: the game ended with status ${status}")
endif()
