# One run of a plug-in in tapsim (cmake -P, with the WYVEX_RUN_ variables set
# by the script that includes this file): a fresh disk in WYVEX_RUN_DIR/disk
# with the SDK's receiver data (model table, fonts) and the plug-in in
# /ProgramFiles, the plug-in's files put on it by tapsim --install as on any
# other run; then tapsim with a report, the screen after each key in steps/
# and (for a plug-in that may stay) at the end in screen.png. With
# WYVEX_RUN_GOLDEN the shots are compared with that folder's, or written
# into it when the environment has WYVEX_UPDATE_GOLDEN=1. Unless
# WYVEX_RUN_LENIENT, the run fails when tapsim fails (a crash, a hang, bad
# input, a golden difference) or leaves keys unplayed, or blocks are left
# after TAP_Exit; with WYVEX_RUN_EXPECT_EXIT also when the plug-in has not
# called TAP_Exit or left OSD regions.
cmake_minimum_required(VERSION 3.25)

set(disk "${WYVEX_RUN_DIR}/disk")
set(settings "${disk}/ProgramFiles/Settings")
file(REMOVE_RECURSE "${WYVEX_RUN_DIR}")
file(MAKE_DIRECTORY "${settings}/Fonts")
file(COPY "${WYVEX_RUN_DATA}/FirmwareTMS.dat" DESTINATION "${settings}")
file(GLOB fonts "${WYVEX_RUN_DATA}/fonts/*.ufnt")
file(COPY ${fonts} DESTINATION "${settings}/Fonts")
get_filename_component(tapName "${WYVEX_RUN_PLUGIN}" NAME)
file(COPY "${WYVEX_RUN_PLUGIN}" DESTINATION "${disk}/ProgramFiles")
set(install)
foreach(file ${WYVEX_RUN_FILES})
  list(APPEND install --install "${file}")
endforeach()

set(report "${WYVEX_RUN_DIR}/report.json")
# The screen at the end only where the plug-in may still show something: once
# it has left, the last shot of steps/ is the empty screen.
set(endScreen)
if(NOT WYVEX_RUN_EXPECT_EXIT)
  set(endScreen --png "${WYVEX_RUN_DIR}/screen.png")
endif()
set(golden)
if(NOT WYVEX_RUN_GOLDEN STREQUAL "")
  set(golden --compare "${WYVEX_RUN_GOLDEN}")
  if("$ENV{WYVEX_UPDATE_GOLDEN}" STREQUAL "1")
    list(APPEND golden --update-golden)
  elseif(NOT IS_DIRECTORY "${WYVEX_RUN_GOLDEN}")
    # The first run of a test with GOLDEN: tapsim would name its own option.
    message(FATAL_ERROR "there are no golden pictures in ${WYVEX_RUN_GOLDEN} yet: run the test "
      "once with WYVEX_UPDATE_GOLDEN=1 in the environment (WYVEX_UPDATE_GOLDEN=1 ctest -R TEST) "
      "to write them from this run, look at them and commit them")
  endif()
endif()
execute_process(
  COMMAND ${WYVEX_RUN_EMULATOR} "${WYVEX_RUN_TAPSIM}" --disk "${disk}" --report "${report}"
    --png-dir "${WYVEX_RUN_DIR}/steps" ${endScreen} ${install} ${golden}
    ${WYVEX_RUN_ARGS} "${disk}/ProgramFiles/${tapName}"
  RESULT_VARIABLE rc)
# Only what the run left: a run that stopped early may have no shots.
set(where "")
file(GLOB shots "${WYVEX_RUN_DIR}/steps/*.png")
if(shots)
  list(LENGTH shots count)
  set(where "${count} screenshots in ${WYVEX_RUN_DIR}/steps")
endif()
if(EXISTS "${report}")
  if(where STREQUAL "")
    set(where "report ${report}")
  else()
    set(where "report ${report}, ${where}")
  endif()
endif()
if(where STREQUAL "")
  set(where "no report and no screenshots")
endif()
if(NOT rc MATCHES "^[0-9]+$")
  list(JOIN WYVEX_RUN_EMULATOR " " emulator)
  message(FATAL_ERROR "tapsim could not run: ${rc} (${emulator} ${WYVEX_RUN_TAPSIM})")
endif()
if(WYVEX_RUN_EMULATOR)
  list(GET WYVEX_RUN_EMULATOR 0 emulator)
  get_filename_component(emulator "${emulator}" NAME)
  message(STATUS "tapsim (the receiver's, under ${emulator}): ${where}")
else()
  message(STATUS "tapsim: ${where}")
endif()
if(WYVEX_RUN_LENIENT)
  return()
endif()
set(outcomes "" "an output file could not be written" "bad usage or input (tapsim's message is above, nothing was run)" "the plug-in crashed"
  "power cut" "the plug-in hung" "blocks held after TAP_Exit" "no TAP_Exit, or more than one"
  "a shot differs from its golden picture (WYVEX_UPDATE_GOLDEN=1 makes it the golden one)")
if(NOT rc EQUAL 0)
  set(why "")
  if(rc MATCHES "^[1-8]$")
    list(GET outcomes ${rc} why)
    set(why ": ${why}")
  endif()
  if(EXISTS "${report}")
    message(FATAL_ERROR "tapsim ended with ${rc}${why} (report ${report})")
  endif()
  message(FATAL_ERROR "tapsim ended with ${rc}${why}, and wrote no report")
endif()

file(READ "${report}" json)
set(faults)
string(JSON exited ERROR_VARIABLE error GET "${json}" exited)
if(WYVEX_RUN_EXPECT_EXIT AND NOT exited)
  list(APPEND faults "the plug-in did not call TAP_Exit")
endif()
# Blocks still held after TAP_Exit are leaked; a resident plug-in may hold
# blocks and regions while it runs.
string(JSON leaked ERROR_VARIABLE error GET "${json}" leaked blocks)
if(error)
  list(APPEND faults "the report has no leaked blocks")
elseif(NOT leaked EQUAL 0)
  list(APPEND faults "${leaked} blocks leaked")
endif()
if(WYVEX_RUN_EXPECT_EXIT)
  string(JSON regions ERROR_VARIABLE error GET "${json}" regions_left)
  if(error OR NOT regions EQUAL 0)
    list(APPEND faults "OSD regions left: ${regions}")
  endif()
endif()
string(JSON unplayed ERROR_VARIABLE error LENGTH "${json}" keys_unplayed)
if(NOT error AND unplayed GREATER 0)
  list(APPEND faults "${unplayed} keys not played (after TAP_Exit)")
endif()
if(faults)
  list(JOIN faults "; " faults)
  message(FATAL_ERROR "${tapName}: ${faults}")
endif()
