# Plays one script test (tests/CMakeLists.txt passes SCHOOLBUS, SCRIPT and DATA_DIR): the game
# runs headless on a data folder emptied first, and the test fails unless the script reaches its
# end (exit status 0). Headless runs meet no ads; a script about ads asks for them on a line
# "# options: --ad-fill ..." of its own, whose words go to the game's command line.
file(REMOVE_RECURSE "${DATA_DIR}")
include("${CMAKE_CURRENT_LIST_DIR}/ScriptOptions.cmake")
execute_process(COMMAND "${SCHOOLBUS}" --headless --data-dir "${DATA_DIR}" ${options}
                        --script "${SCRIPT}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SCRIPT}: the game ended with status ${status}")
endif()
