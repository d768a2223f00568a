# cmake -DTOOL=make_media -DSRC=assets -DOUT=scratch -P check_media.cmake
# Makes the media into OUT and fails unless OUT holds exactly the files under
# SRC, each byte for byte the same.
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${TOOL}" "${OUT}" RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_media failed: ${status}")
endif()

file(GLOB_RECURSE made LIST_DIRECTORIES false RELATIVE "${OUT}" "${OUT}/*")
file(GLOB_RECURSE committed LIST_DIRECTORIES false RELATIVE "${SRC}" "${SRC}/*")
list(SORT made)
list(SORT committed)
if(NOT made STREQUAL committed)
  message(FATAL_ERROR "made and committed media differ in their files:\n made: ${made}\n committed: ${committed}")
endif()

set(differ "")
foreach(file IN LISTS made)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}/${file}" "${SRC}/${file}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(APPEND differ "${file}")
  endif()
endforeach()
if(differ)
  message(FATAL_ERROR "made media differ from the committed files (run `make assets`): ${differ}")
endif()
file(REMOVE_RECURSE "${OUT}")
