# One run of a plug-in in tapsim (cmake -P, with the WYVEX_RUN_ variables set
# by the script that includes this file): a fresh disk in WYVEX_RUN_DIR/disk
# with the SDK's receiver data (model table, fonts), the plug-in's files in
# /ProgramFiles/Settings and the plug-in in /ProgramFiles; then tapsim with a
# report, the screen after each key and at the end. Unless WYVEX_RUN_LENIENT,
# the run fails when tapsim fails or, at the end, the plug-in still holds
# memory blocks or OSD regions, or has not called TAP_Exit when
# WYVEX_RUN_EXPECT_EXIT.
cmake_minimum_required(VERSION 3.25)

set(disk "${WYVEX_RUN_DIR}/disk")
set(settings "${disk}/ProgramFiles/Settings")
file(REMOVE_RECURSE "${WYVEX_RUN_DIR}")
file(MAKE_DIRECTORY "${settings}/Fonts")
file(COPY "${WYVEX_RUN_DATA}/FirmwareTMS.dat" DESTINATION "${settings}")
file(GLOB fonts "${WYVEX_RUN_DATA}/fonts/*.ufnt")
file(COPY ${fonts} DESTINATION "${settings}/Fonts")
if(WYVEX_RUN_FILES)
  file(COPY ${WYVEX_RUN_FILES} DESTINATION "${settings}")
endif()
get_filename_component(tapName "${WYVEX_RUN_PLUGIN}" NAME)
file(COPY "${WYVEX_RUN_PLUGIN}" DESTINATION "${disk}/ProgramFiles")

set(report "${WYVEX_RUN_DIR}/report.json")
execute_process(
  COMMAND "${WYVEX_RUN_TAPSIM}" --disk "${disk}" --report "${report}"
    --png-dir "${WYVEX_RUN_DIR}/steps" --png "${WYVEX_RUN_DIR}/screen.png"
    ${WYVEX_RUN_ARGS} "${disk}/ProgramFiles/${tapName}"
  RESULT_VARIABLE rc)
message(STATUS "tapsim: report ${report}, screenshots in ${WYVEX_RUN_DIR}/steps")
if(WYVEX_RUN_LENIENT)
  return()
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tapsim ended with ${rc}")
endif()

file(READ "${report}" json)
set(faults)
string(JSON exited ERROR_VARIABLE error GET "${json}" exited)
if(WYVEX_RUN_EXPECT_EXIT AND NOT exited)
  list(APPEND faults "the plug-in did not call TAP_Exit")
endif()
foreach(field leaked_blocks regions_left)
  string(JSON value ERROR_VARIABLE error GET "${json}" ${field})
  if(error)
    list(APPEND faults "the report has no ${field}")
  elseif(NOT value EQUAL 0)
    list(APPEND faults "${field}: ${value}")
  endif()
endforeach()
if(faults)
  list(JOIN faults "; " faults)
  message(FATAL_ERROR "${tapName}: ${faults}")
endif()
