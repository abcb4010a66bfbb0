# Draws one of the pictures of docs/ and, with GOLDEN, holds it equal to the
# committed one. Run by the docs target and the docs.picture.* tests:
#   cmake -DOUT=file.png [-DGOLDEN=docs/file.png -DPNGDIFF=pngdiff]
#         -DTAPSIM=tapsim -DDISK=folder [-DARGS=a|b|c] -P docs_picture.cmake
#   cmake -DOUT=file.png [-DGOLDEN=... -DPNGDIFF=...] -DTOOL=gallery -DPLUGIN=tap -P ...
get_filename_component(out_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})
if(TAPSIM)
  # A fresh demo disk each time: a disk of an earlier run may hold a saved rule.
  file(REMOVE_RECURSE ${DISK})
  string(REPLACE "|" ";" args "${ARGS}")
  execute_process(COMMAND ${TAPSIM} --disk ${DISK} --png ${OUT} ${args} ${PLUGIN}
    RESULT_VARIABLE rc OUTPUT_QUIET)
  file(REMOVE_RECURSE ${DISK})
else()
  execute_process(COMMAND ${TOOL} ${OUT} ${PLUGIN} RESULT_VARIABLE rc OUTPUT_QUIET)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "drawing ${OUT} failed (${rc})")
endif()
if(GOLDEN)
  execute_process(COMMAND ${PNGDIFF} ${OUT} ${GOLDEN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${GOLDEN} is not what the build draws: `make docs` remakes it")
  endif()
endif()
