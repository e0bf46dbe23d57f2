# Runs EXE with ARGS; fails unless the exit status is WANT_RC and the output
# (standard output and error together) contains WANT_TEXT when given.
execute_process(COMMAND ${EXE} ${ARGS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "${WANT_RC}")
  message(FATAL_ERROR "exit status ${rc}, expected ${WANT_RC}\n${out}${err}")
endif()
if(DEFINED WANT_TEXT)
  string(FIND "${out}${err}" "${WANT_TEXT}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "output lacks '${WANT_TEXT}':\n${out}${err}")
  endif()
endif()
