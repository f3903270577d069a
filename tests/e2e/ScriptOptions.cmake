# The options a script asks for on lines "# options: ..." of its own, in `options`, for the
# game's command line (the scripts about ads ask for fills with --ad-fill).
file(STRINGS "${SCRIPT}" option_lines REGEX "^# options: ")
set(options "")
foreach(line IN LISTS option_lines)
  string(REGEX REPLACE "^# options: " "" line "${line}")
  separate_arguments(words UNIX_COMMAND "${line}")
  list(APPEND options ${words})
endforeach()
