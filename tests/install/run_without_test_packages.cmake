# Configures the release preset with GoogleTest and Google Benchmark hidden, builds the
# command the way ./tavrilo does, and runs it on a chord: the main job needs neither package.
#
#   cmake -DSOURCE_DIR=<source> -DWORK_DIR=<scratch> -P run_without_test_packages.cmake

foreach(var SOURCE_DIR WORK_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "run_without_test_packages.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/script_support.cmake)
# The presets are read from the source tree.
set(RUN_DIR ${SOURCE_DIR})

file(REMOVE_RECURSE ${WORK_DIR})
run("configuring the release preset" ${CMAKE_COMMAND} --preset release -B ${WORK_DIR}
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
foreach(line "GTest not found: building without the tests"
             "benchmark not found: building without the benchmarks")
  string(FIND "${run_output}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the configure did not say '${line}':\n${run_output}")
  endif()
endforeach()
run("building the command" ${CMAKE_COMMAND} --build ${WORK_DIR} --target tavrilo --parallel 8)
run("running the command" ${WORK_DIR}/bin/tavrilo Am7 --limit 1)
if(NOT run_output MATCHES "^Am7 ")
  message(FATAL_ERROR "the command printed: ${run_output}")
endif()
