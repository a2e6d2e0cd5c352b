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
      -P ${CMAKE_CURRENT_LIST_DIR}/install/run_install_test.cmake)
  set_tests_properties(install_consumer PROPERTIES
    RESOURCE_LOCK tavrilo_install
    LABELS install
    TIMEOUT 600)
endif()
