# Tests beyond the GoogleTest programs.

# Installs the library to a scratch prefix and builds and runs a host against it. The host
# is built without sanitizers, so a sanitizer build skips it.
if(NOT TAVRILO_SANITIZE)
  add_test(NAME install_consumer
    COMMAND ${CMAKE_COMMAND}
      -DBUILD_DIR=${PROJECT_BINARY_DIR}
      -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
      -DWORK_DIR=${PROJECT_BINARY_DIR}/install-test
      -DCONFIG=$<CONFIG>
      -DGENERATOR=${CMAKE_GENERATOR}
      -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
      -DWITH_CLI=$<TARGET_EXISTS:tavrilo>
      -P ${CMAKE_CURRENT_LIST_DIR}/install/run_install_test.cmake)
  set_tests_properties(install_consumer PROPERTIES
    RESOURCE_LOCK tavrilo_install
    LABELS install
    TIMEOUT 600)
endif()

# The main job builds without the packages only tests and benchmarks need.
if(NOT TAVRILO_SANITIZE)
  add_test(NAME release_without_test_packages
    COMMAND ${CMAKE_COMMAND}
      -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
      -DWORK_DIR=${PROJECT_BINARY_DIR}/release-without-test-packages
      -P ${CMAKE_CURRENT_LIST_DIR}/install/run_without_test_packages.cmake)
  # It configures and builds a release tree of its own: CI runs it (ctest --preset packages),
  # the default test run leaves it out.
  set_tests_properties(release_without_test_packages PROPERTIES LABELS packages TIMEOUT 900)
endif()

# The command's recorded behaviour: command lines with their output and exit status.
if(TARGET tavrilo)
  add_executable(tavrilo_cli_corpus ${PROJECT_SOURCE_DIR}/cli/tests/corpus_test.cpp)
  target_link_libraries(tavrilo_cli_corpus PRIVATE GTest::gtest GTest::gtest_main)
  target_compile_definitions(tavrilo_cli_corpus PRIVATE
    TAVRILO_PROGRAM="$<TARGET_FILE:tavrilo>"
    TAVRILO_CORPUS_DIR="${PROJECT_SOURCE_DIR}/cli/tests/corpus"
    TAVRILO_CORPUS_SCRATCH="${PROJECT_BINARY_DIR}/cli-corpus")
  add_dependencies(tavrilo_cli_corpus tavrilo)
  gtest_discover_tests(tavrilo_cli_corpus DISCOVERY_TIMEOUT 60 PROPERTIES LABELS corpus)
endif()

# The README's set-up line asks apt only for the missing packages, and they install here
# (apt's simulation; skipped without apt-get).
add_test(NAME setup_packages
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install/setup_packages_test.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(setup_packages PROPERTIES SKIP_RETURN_CODE 77 LABELS setup)

# The command's tests read its JSON with a JSON library (Debian's nlohmann-json3-dev).
if(TARGET tavrilo_cli_tests)
  find_package(nlohmann_json 3 REQUIRED)
  target_link_libraries(tavrilo_cli_tests PRIVATE nlohmann_json::nlohmann_json)
endif()

# The ./tavrilo wrapper, on a stand-in project in a scratch folder (the tree is not touched).
add_test(NAME wrapper_rebuilds
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install/wrapper_test.sh ${PROJECT_SOURCE_DIR}
          ${PROJECT_BINARY_DIR}/wrapper-test)
set_tests_properties(wrapper_rebuilds PROPERTIES LABELS setup TIMEOUT 120)
