# Read by ctest (through the folder's TEST_INCLUDE_FILES) each time it reads
# the tests: adds one entry for every test that the program-test driver
# lists, with the settings of one engine under test. The caller sets
# PROGRAM_TEST_DRIVER, _PREFIX, _FILTER, _ENVIRONMENT, _TIMEOUT, _LABELS and
# _CMAKE (the cmake command).
#
# The list comes from the driver itself, so a test added to its sources is an
# entry at once; a driver that cannot list its tests gives one failing entry
# instead of none, with the labels the entries would have had, so that every
# selection by label that would have run them fails.

# Run as "cmake -DPROGRAM_TEST_FAILURE=WHY -P" by such an entry: says why and fails.
if(DEFINED PROGRAM_TEST_FAILURE)
  message(FATAL_ERROR "${PROGRAM_TEST_FAILURE}")
endif()

function(add_failing_program_entry name why)
  add_test("${PROGRAM_TEST_PREFIX}${name}" "${PROGRAM_TEST_CMAKE}" "-DPROGRAM_TEST_FAILURE=${why}" -P
           "${CMAKE_CURRENT_LIST_FILE}")
  if(NOT PROGRAM_TEST_LABELS STREQUAL "")
    set_tests_properties("${PROGRAM_TEST_PREFIX}${name}" PROPERTIES LABELS "${PROGRAM_TEST_LABELS}")
  endif()
endfunction()

if(NOT EXISTS "${PROGRAM_TEST_DRIVER}")
  add_failing_program_entry(DRIVER_NOT_BUILT "the program-test driver ${PROGRAM_TEST_DRIVER} is not built")
  return()
endif()
execute_process(
  COMMAND "${PROGRAM_TEST_DRIVER}" --gtest_list_tests "--gtest_filter=${PROGRAM_TEST_FILTER}"
  OUTPUT_VARIABLE program_test_listing
  ERROR_VARIABLE program_test_listing_errors
  RESULT_VARIABLE program_test_listing_status
  TIMEOUT 120)
if(NOT program_test_listing_status EQUAL 0)
  add_failing_program_entry(DRIVER_LISTS_NO_TESTS
    "the program-test driver ${PROGRAM_TEST_DRIVER} could not list its tests (${program_test_listing_status}): ${program_test_listing_errors}")
  return()
endif()

# The listing: "Suite." lines, each followed by its tests' names indented
# by two spaces (a parameterised one followed by "  # GetParam() = ...").
string(REPLACE ";" "\\;" program_test_listing "${program_test_listing}")
string(REPLACE "\n" ";" program_test_lines "${program_test_listing}")
set(program_test_suite "")
set(program_test_names "")
foreach(line IN LISTS program_test_lines)
  if(line MATCHES "^([^ #][^ ]*\\.)$")
    set(program_test_suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)" AND NOT program_test_suite STREQUAL "")
    set(program_test "${program_test_suite}${CMAKE_MATCH_1}")
    add_test("${PROGRAM_TEST_PREFIX}${program_test}" "${PROGRAM_TEST_DRIVER}" "--gtest_filter=${program_test}")
    list(APPEND program_test_names "${PROGRAM_TEST_PREFIX}${program_test}")
  endif()
endforeach()
if(program_test_names STREQUAL "")
  add_failing_program_entry(DRIVER_LISTS_NO_TESTS
    "the program-test driver ${PROGRAM_TEST_DRIVER} lists no test for the filter ${PROGRAM_TEST_FILTER}")
  return()
endif()
set_tests_properties(${program_test_names} PROPERTIES
  ENVIRONMENT "${PROGRAM_TEST_ENVIRONMENT}"
  TIMEOUT "${PROGRAM_TEST_TIMEOUT}"
  SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
if(NOT PROGRAM_TEST_LABELS STREQUAL "")
  set_tests_properties(${program_test_names} PROPERTIES LABELS "${PROGRAM_TEST_LABELS}")
endif()
