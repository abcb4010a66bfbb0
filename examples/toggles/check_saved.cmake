# The switches toggles.keys turned on are in Toggles.ini after the run:
#   cmake -DINI=.../Toggles.ini -P check_saved.cmake
file(READ "${INI}" saved)
foreach(line "Subtitles=1" "AudioDescription=0" "Teletext=1" "Reminders=0" "SleepTimer=0")
  if(NOT saved MATCHES "(^|\n)${line}\r?\n")
    message(FATAL_ERROR "${INI} has no line ${line}:\n${saved}")
  endif()
endforeach()
message(STATUS "${INI}: Subtitles and Teletext on")
