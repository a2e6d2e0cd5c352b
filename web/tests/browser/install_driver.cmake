# Installs the page tests' pinned browser driver and the TypeScript compiler the package
# test checks its types with (npm ci) when they are not there yet, so that the plain test
# command runs the browser tests too. Without npm it does nothing and the
# browser test reports itself skipped.
#   cmake -DDIR=<this folder> -P install_driver.cmake
if(EXISTS "${DIR}/node_modules/playwright-core/package.json" AND
   EXISTS "${DIR}/node_modules/typescript/package.json")
  return()
endif()
find_program(NPM npm)
if(NOT NPM)
  message(STATUS "npm not found: the browser tests will be skipped")
  return()
endif()
execute_process(COMMAND ${NPM} ci --ignore-scripts --no-audit --no-fund
                WORKING_DIRECTORY "${DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "npm ci failed in ${DIR}")
endif()
