# Lays out a fresh copy of the sample drive and runs one door call on it.
file(REMOVE_RECURSE ${SAMPLE_DRIVE})
file(COPY ${SAMPLE_SOURCE}/ DESTINATION ${SAMPLE_DRIVE})
# SEEDCONF makes \PRODOOR at set-up; the sample drive is a board just after set-up.
file(MAKE_DIRECTORY ${SAMPLE_DRIVE}/PRODOOR)

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TANDEM_DRIVE=${SAMPLE_DRIVE} ${PROGRAM_DIR}/handoff
  WORKING_DIRECTORY ${SAMPLE_DRIVE}/RA
  RESULT_VARIABLE exitCode)
message(STATUS "handoff ended with exit code ${exitCode}")

# The lists ProDoor reads, built where CNAMES names them, as the sysop builds them: AREAGEN and
# NEWSGEN in \PRODOOR\MAIN. Their screens are taken as plain text, so that they never clear the
# terminal the build runs in.
set(listCodes)
foreach(builder areagen newsgen)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TANDEM_DRIVE=${SAMPLE_DRIVE} ${PROGRAM_DIR}/${builder}
    WORKING_DIRECTORY ${SAMPLE_DRIVE}/PRODOOR/MAIN
    OUTPUT_VARIABLE screen
    ERROR_VARIABLE screen
    RESULT_VARIABLE listCode)
  string(REPLACE "\r" "" screen "${screen}")
  message(STATUS "${builder} ended with exit code ${listCode}:\n${screen}")
  list(APPEND listCodes ${listCode})
endforeach()

file(GLOB_RECURSE written RELATIVE ${SAMPLE_DRIVE} ${SAMPLE_DRIVE}/*)
list(SORT written)
foreach(name IN LISTS written)
  file(SIZE ${SAMPLE_DRIVE}/${name} size)
  message(STATUS "  ${name}: ${size} bytes")
endforeach()
foreach(log PRODOOR/CALLER RA/RA.LOG)
  if(EXISTS ${SAMPLE_DRIVE}/${log})
    file(READ ${SAMPLE_DRIVE}/${log} text)
    string(REPLACE "\r" "" text "${text}")
    message(STATUS "${log}:\n${text}")
  endif()
endforeach()
if(NOT exitCode EQUAL 0)
  message(FATAL_ERROR "the door call failed")
endif()
if(NOT listCodes STREQUAL "0;0")
  message(FATAL_ERROR "a list could not be built")
endif()
