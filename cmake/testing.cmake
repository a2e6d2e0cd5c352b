# Registers the GoogleTest cases of a test program with ctest, and labels whole suites so
# that presets choose tests by label rather than by patterns of names:
#
#   tavrilo_discover_tests(target [LABEL label SUITES suite...] [PROPERTIES name value...])
#
# The suites (their full names, e.g. Shards/TruncatedShippedCatalogue for an instantiated
# suite) get LABEL, every other case of the program the PROPERTIES alone.
include(GoogleTest)

function(tavrilo_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL" "SUITES;PROPERTIES")
  set(common DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
  if(NOT arg_SUITES)
    gtest_discover_tests(${target} ${common} PROPERTIES ${arg_PROPERTIES})
    return()
  endif()
  list(TRANSFORM arg_SUITES APPEND ".*" OUTPUT_VARIABLE patterns)
  list(JOIN patterns ":" filter)
  gtest_discover_tests(${target} ${common} TEST_FILTER "-${filter}"
    TEST_LIST ${target}_others PROPERTIES ${arg_PROPERTIES})
  gtest_discover_tests(${target} ${common} TEST_FILTER "${filter}"
    TEST_LIST ${target}_${arg_LABEL} PROPERTIES ${arg_PROPERTIES} LABELS ${arg_LABEL})
endfunction()
