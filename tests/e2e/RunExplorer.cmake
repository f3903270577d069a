# Runs the explorer for one seed (tests/CMakeLists.txt passes SCHOOLBUS, SEED, SECONDS and
# DATA_DIR) on a data folder emptied first. The test fails at a dead end or a fault; the game's
# output then holds the replay script.
file(REMOVE_RECURSE "${DATA_DIR}")
execute_process(COMMAND "${SCHOOLBUS}" --headless --data-dir "${DATA_DIR}" --explore "${SEED}"
                        --explore-seconds "${SECONDS}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "explorer seed ${SEED}: the game ended with status ${status}")
endif()
