# Runs the program with its start-up trace and checks the main routine's
# order: the splash made and painted before the main window exists, the
# main window's first frame, the splash gone no earlier than 1300 ms after
# it was made, the program still running, and a clean end when the main
# window closes.
execute_process(COMMAND ${CMAKE_COMMAND} -E env ZAVIK_STARTUP_TRACE=splash QT_QPA_PLATFORM=offscreen ${PROGRAM}
                ERROR_VARIABLE trace RESULT_VARIABLE status TIMEOUT 30)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the program ended with ${status}:\n${trace}")
endif()
set(expected "splash made" "splash painted" "main window created" "main window first frame" "splash gone"
             "main window still shown")
set(at 0)
foreach(what IN LISTS expected)
  string(REGEX MATCH "zavik-startup ([0-9]+) ${what}\n" found "${trace}")
  if(NOT found)
    message(FATAL_ERROR "no \"${what}\" in:\n${trace}")
  endif()
  string(FIND "${trace}" "${found}" position)
  if(position LESS at)
    message(FATAL_ERROR "\"${what}\" out of order in:\n${trace}")
  endif()
  set(at ${position})
  string(REPLACE " " "_" key "${what}")
  set(ms_${key} ${CMAKE_MATCH_1})
endforeach()
math(EXPR lived "${ms_splash_gone} - ${ms_splash_made}")
if(lived LESS 1300)
  message(FATAL_ERROR "the splash went after ${lived} ms:\n${trace}")
endif()
