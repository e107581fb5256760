# Installs the build BUILD under a new PREFIX, checks that each of FILES is
# there, and that the installed PROGRAM prints VERSION_LINE first for --version.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed with ${status}")
endif()
foreach(file IN LISTS FILES)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/${PROGRAM} --version OUTPUT_VARIABLE out RESULT_VARIABLE status)
string(REGEX MATCH "^[^\n]*" first "${out}")
if(NOT status EQUAL 0 OR NOT first STREQUAL "${VERSION_LINE}")
  message(FATAL_ERROR "installed ${PROGRAM} --version: status ${status}, printed '${out}'")
endif()
