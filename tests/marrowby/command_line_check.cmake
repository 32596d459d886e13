# marrowby's command line, answered before Qt starts, and its one-line
# answer when there is no display to start on: each row is a run without a
# display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset unless the
# row sets one) -> exit status, the start of standard output, standard error.
# cmake -DMARROWBY=... -P command_line_check.cmake
cmake_minimum_required(VERSION 3.25)  # empty list elements count
set(clean env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
set(rows
  "version|--version|0|marrowby |"
  "help|--help|0|Usage: marrowby |"
  "no display||1||marrowby: no display to show the dialog on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"
  "a display that cannot be opened|DISPLAY=:97|1||marrowby: cannot start on the display: could not connect to display :97\n"
  "an unknown option|--bogus|2||marrowby: unknown option '--bogus'\nTry 'marrowby --help'.\n"
  "an argument|card.jpg|2||marrowby: takes no arguments, not 'card.jpg'\nTry 'marrowby --help'.\n"
  "help with more|--help,--version|2||marrowby: unknown option '--help'\nTry 'marrowby --help'.\n")
set(failures "")
foreach(row IN LISTS rows)
  # Arguments are separated by ','; the '|.' keeps a last empty field a field.
  string(REPLACE "|" ";" fields "${row}|.")
  list(GET fields 0 what)
  list(GET fields 1 args)
  string(REPLACE "," ";" args "${args}")
  list(GET fields 2 status)
  list(GET fields 3 out)
  list(GET fields 4 err)
  string(REPLACE "\\n" "\n" out "${out}")
  string(REPLACE "\\n" "\n" err "${err}")
  set(command ${clean})
  set(program_args "")
  foreach(arg IN LISTS args)
    if(arg MATCHES "^[A-Z_]+=")
      list(APPEND command "${arg}")
    else()
      list(APPEND program_args "${arg}")
    endif()
  endforeach()
  execute_process(COMMAND ${command} "${MARROWBY}" ${program_args}
                  RESULT_VARIABLE got_status OUTPUT_VARIABLE got_out ERROR_VARIABLE got_err
                  TIMEOUT 20)
  string(LENGTH "${out}" length)
  string(SUBSTRING "${got_out}" 0 ${length} got_start)
  if(NOT got_status STREQUAL status OR NOT got_start STREQUAL out OR NOT got_err STREQUAL err)
    string(APPEND failures "\n${what}: status ${got_status} (want ${status})\n"
                           "  out: ${got_out}\n  err: ${got_err}\n  want err: ${err}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "marrowby's command line:${failures}")
endif()
