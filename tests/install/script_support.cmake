# Helpers of the package test scripts.

# Runs a command (in RUN_DIR when it is set); stops the test with its output when it fails,
# and leaves its standard output in run_output.
function(run what)
  set(where)
  if(RUN_DIR)
    set(where WORKING_DIRECTORY ${RUN_DIR})
  endif()
  execute_process(COMMAND ${ARGN} ${where}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()
