# cmake -DEXPECTED_RC=N -DEXPECTED_OUTPUT=REGEX -DCOMMAND=ARG|ARG|... -P run_expect.cmake
# Runs COMMAND (its arguments joined by "|") and fails unless it exits with
# N and its stdout or stderr matches REGEX.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" command "${COMMAND}")
list(REMOVE_ITEM command "")
execute_process(COMMAND ${command} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc STREQUAL "${EXPECTED_RC}")
  message(FATAL_ERROR "exit code ${rc}, expected ${EXPECTED_RC}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECTED_OUTPUT}")
  message(FATAL_ERROR "output does not match '${EXPECTED_OUTPUT}'")
endif()
