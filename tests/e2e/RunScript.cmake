# Plays one script test (tests/CMakeLists.txt passes SCHOOLBUS, SCRIPT and DATA_DIR): the game
# runs headless on a data folder emptied first, and the test fails unless the script reaches its
# end (exit status 0). Headless runs meet no ads; a script about ads asks for them on a line
# "# options: --ad-fill ..." of its own, whose words go to the game's command line.
# With STREET_LIFE set, the script plays with that street life stored first.
file(REMOVE_RECURSE "${DATA_DIR}")
include("${CMAKE_CURRENT_LIST_DIR}/ScriptOptions.cmake")
set(played "${SCRIPT}")
if(DEFINED STREET_LIFE)
  file(READ "${SCRIPT}" text)
  set(played "${DATA_DIR}.script")
  file(WRITE "${played}" "prefs set settings.streetLife ${STREET_LIFE}\n${text}")
endif()
execute_process(COMMAND "${SCHOOLBUS}" --headless --data-dir "${DATA_DIR}" ${options}
                        --script "${played}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SCRIPT}: the game ended with status ${status}")
endif()
