# Installs the library from a build tree into a scratch prefix, builds the consumer host
# against that prefix with find_package, and runs it: once as it is, and once with the
# catalogue moved away, to see the load fail and the next call succeed.
#
#   cmake -DBUILD_DIR=<build> -DSOURCE_DIR=<source> -DWORK_DIR=<scratch> [-DCONFIG=<config>]
#         [-DGENERATOR=<generator>] [-DCXX_COMPILER=<compiler>] -P run_install_test.cmake
#
# The Runtime and Development components are installed: what a host needs.

foreach(var BUILD_DIR SOURCE_DIR WORK_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "run_install_test.cmake needs -D${var}=...")
  endif()
endforeach()

# Runs a command; stops the test with its output when it fails.
function(run what)
  execute_process(COMMAND ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
set(consumer_build ${WORK_DIR}/consumer-build)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(config_args)
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()
foreach(component Runtime Development)
  run("installing ${component}" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
      --component ${component} ${config_args})
endforeach()

# The layout a host relies on: headers, package, and the catalogue beside the library.
file(GLOB_RECURSE libraries ${prefix}/*libTavriloShared.so ${prefix}/*TavriloShared.dll
     ${prefix}/*libTavriloShared.dylib)
list(LENGTH libraries found)
if(NOT found EQUAL 1)
  message(FATAL_ERROR "expected one installed library, found: ${libraries}")
endif()
get_filename_component(library_dir ${libraries} DIRECTORY)
set(catalogue ${library_dir}/chord_types.xml)
foreach(file ${catalogue} ${prefix}/include/tavrilo/TavriloShared.h)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(GLOB engine_headers ${prefix}/include/tavrilo/library_frame.h ${prefix}/include/*/pitch.h)
if(engine_headers)
  message(FATAL_ERROR "internal headers installed: ${engine_headers}")
endif()

set(configure_args -S ${SOURCE_DIR}/tests/install/consumer -B ${consumer_build}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
if(GENERATOR)
  list(APPEND configure_args -G ${GENERATOR})
endif()
if(CXX_COMPILER)
  list(APPEND configure_args -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
endif()
run("configuring the consumer" ${CMAKE_COMMAND} ${configure_args})

# The package must come from the scratch prefix, not from anything installed elsewhere.
file(STRINGS ${consumer_build}/CMakeCache.txt package_dir REGEX "^TavriloShared_DIR:")
string(FIND "${package_dir}" "${prefix}/" at)
if(NOT at GREATER -1)
  message(FATAL_ERROR "the consumer found another package: ${package_dir}")
endif()

run("building the consumer" ${CMAKE_COMMAND} --build ${consumer_build} --config Release)
file(GLOB_RECURSE consumer ${consumer_build}/tavrilo_consumer ${consumer_build}/tavrilo_consumer.exe)
list(GET consumer 0 consumer)

run("running the consumer" ${consumer})
if(NOT run_output MATCHES "^\\[[^]\n]+\\]\n$")
  message(FATAL_ERROR "the consumer printed no notation: '${run_output}'")
endif()
message(STATUS "first fingering of C: ${run_output}")

file(RENAME ${catalogue} ${catalogue}.hidden)
run("running the consumer without its catalogue" ${consumer} --restore-catalogue
    ${catalogue}.hidden ${catalogue})
if(NOT EXISTS ${catalogue})
  message(FATAL_ERROR "the catalogue was not restored")
endif()
