# Installs the library from a build tree into a scratch prefix, builds the consumer host
# against that prefix with find_package, and runs it: once as it is, and once with the
# catalogue moved away, to see the load fail and the next call succeed. Then builds and runs
# the host project the README shows, taken out of README.md as it stands, and, with
# WITH_CLI, runs the installed command with and without its catalogue.
#
#   cmake -DBUILD_DIR=<build> -DSOURCE_DIR=<source> -DWORK_DIR=<scratch> [-DCONFIG=<config>]
#         [-DGENERATOR=<generator>] [-DCXX_COMPILER=<compiler>] [-DWITH_CLI=ON]
#         -P run_install_test.cmake
#
# The Runtime and Development components are installed: what a host needs; CLI with
# WITH_CLI.

foreach(var BUILD_DIR SOURCE_DIR WORK_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "run_install_test.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/script_support.cmake)

# Configures a host project against the scratch prefix, with the build's generator and
# compiler.
function(configure_host what source build)
  set(args -S ${source} -B ${build} -DCMAKE_PREFIX_PATH=${prefix} ${ARGN})
  if(GENERATOR)
    list(APPEND args -G ${GENERATOR})
  endif()
  if(CXX_COMPILER)
    list(APPEND args -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
  endif()
  run("configuring ${what}" ${CMAKE_COMMAND} ${args})
endfunction()

set(prefix ${WORK_DIR}/prefix)
set(consumer_build ${WORK_DIR}/consumer-build)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(config_args)
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()
set(components Runtime Development)
if(WITH_CLI)
  list(APPEND components CLI)
endif()
foreach(component ${components})
  run("installing ${component}" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
      --component ${component} ${config_args})
endforeach()

# The layout a host relies on: headers, package, and the catalogue beside the library in a
# folder of their own.
file(GLOB_RECURSE libraries ${prefix}/*libTavriloShared.so ${prefix}/*TavriloShared.dll
     ${prefix}/*libTavriloShared.dylib)
list(LENGTH libraries found)
if(NOT found EQUAL 1)
  message(FATAL_ERROR "expected one installed library, found: ${libraries}")
endif()
get_filename_component(library_dir ${libraries} DIRECTORY)
get_filename_component(library_folder ${library_dir} NAME)
if(NOT library_folder STREQUAL "tavrilo")
  message(FATAL_ERROR "the library is not in a folder of its own: ${library_dir}")
endif()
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

configure_host("the consumer" ${SOURCE_DIR}/tests/install/consumer ${consumer_build}
               -DCMAKE_BUILD_TYPE=Release)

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

# ---- The README's host project, verbatim ----

# The text between the opening fence of `language` and the closing fence, in the section on
# using the library.
function(readme_block language out)
  file(READ ${SOURCE_DIR}/README.md readme)
  string(FIND "${readme}" "## Using the library" at)
  if(at LESS 0)
    message(FATAL_ERROR "README.md has no section on using the library")
  endif()
  string(SUBSTRING "${readme}" ${at} -1 readme)
  set(fence "```${language}\n")
  string(FIND "${readme}" "${fence}" begin)
  if(begin LESS 0)
    message(FATAL_ERROR "README.md shows no ${language} block for a host")
  endif()
  string(LENGTH "${fence}" fence_length)
  math(EXPR begin "${begin} + ${fence_length}")
  string(SUBSTRING "${readme}" ${begin} -1 readme)
  string(FIND "${readme}" "\n```" end)
  math(EXPR end "${end} + 1")
  string(SUBSTRING "${readme}" 0 ${end} block)
  set(${out} "${block}" PARENT_SCOPE)
endfunction()

set(readme_source ${WORK_DIR}/readme-host)
set(readme_build ${WORK_DIR}/readme-host-build)
readme_block(cmake readme_cmake)
readme_block(cpp readme_cpp)
file(WRITE ${readme_source}/CMakeLists.txt "${readme_cmake}")
file(WRITE ${readme_source}/main.cpp "${readme_cpp}")

# No language standard is given here: the package's target must bring C++20 by itself.
configure_host("the README's host" ${readme_source} ${readme_build})
run("building the README's host" ${CMAKE_COMMAND} --build ${readme_build})
file(GLOB_RECURSE readme_host ${readme_build}/myhost ${readme_build}/myhost.exe)
list(GET readme_host 0 readme_host)
# Run from a folder of its own: nothing may land there or elsewhere but on stdout.
set(readme_cwd ${WORK_DIR}/readme-host-cwd)
file(MAKE_DIRECTORY ${readme_cwd})
execute_process(COMMAND ${readme_host} WORKING_DIRECTORY ${readme_cwd}
  RESULT_VARIABLE rc OUTPUT_VARIABLE readme_out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT readme_out MATCHES "^(\\[[^]\n]+\\]\n)+$")
  message(FATAL_ERROR "the README's host failed (${rc}): '${readme_out}' ${err}")
endif()
string(REGEX MATCHALL "\n" lines "${readme_out}")
list(LENGTH lines readme_count)
message(STATUS "the README's host found ${readme_count} fingerings of Am7")

# ---- The installed command ----

if(WITH_CLI)
  set(command ${prefix}/bin/tavrilo)
  run("running the installed command" ${command} Am7 --json)
  # The command's standard guitar reaches further than the library's model, which only adds
  # shapes: every fingering the README's host lists is among the command's.
  string(REGEX MATCHALL "\\[[^]\n]+\\]" readme_notations "${readme_out}")
  foreach(notation IN LISTS readme_notations)
    string(FIND "${run_output}" "\"notation\": \"${notation}\"" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the command does not list the README host's ${notation}: ${run_output}")
    endif()
  endforeach()
  file(RENAME ${catalogue} ${catalogue}.hidden)
  execute_process(COMMAND ${command} Am7 RESULT_VARIABLE rc OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err STREQUAL
     "tavrilo: cannot load the chord catalogue ${catalogue}: line 1, column 1: expected <\n")
    message(FATAL_ERROR "without its catalogue the command said (${rc}): '${err}'")
  endif()
  # A malformed catalogue: the message says where the reader stopped.
  file(WRITE ${catalogue} "<?xml version=\"1.0\"?>\n<chord_types>\n  <chord_type><name>x</nam>\n")
  execute_process(COMMAND ${command} Am RESULT_VARIABLE rc OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  file(RENAME ${catalogue}.hidden ${catalogue})
  if(NOT rc EQUAL 1 OR NOT err MATCHES
     ": line 3, column 27: the start and end tags are not the same\n$")
    message(FATAL_ERROR "a malformed catalogue gave (${rc}): '${err}'")
  endif()

  # A build with the web server installs the module serve loads; the server runs until it
  # is stopped, so it gets a few seconds to say where it listens.
  file(GLOB built_module ${BUILD_DIR}/bin/*tavrilo_serve*)
  if(built_module)
    execute_process(COMMAND ${command} serve --port 0 TIMEOUT 5
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT out MATCHES "^Serving the chord finder at http://127\\.0\\.0\\.1:[0-9]+/")
      message(FATAL_ERROR "the installed command does not serve (${rc}): '${out}' ${err}")
    endif()
  endif()
endif()
