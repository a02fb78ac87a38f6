# Read by ctest (through the folder's TEST_INCLUDE_FILES) each time it reads
# the tests: adds one entry for every test that the program-test driver
# lists, with the settings of one engine under test. The caller sets
# PROGRAM_TEST_DRIVER, _PREFIX, _FILTER, _ENVIRONMENT, _TIMEOUT and _LABELS.
#
# The list comes from the driver itself, so a test added to its sources is an
# entry at once; a driver that cannot list its tests gives one failing entry
# instead of none.

if(NOT EXISTS "${PROGRAM_TEST_DRIVER}")
  add_test("${PROGRAM_TEST_PREFIX}DRIVER_NOT_BUILT" "${PROGRAM_TEST_DRIVER}")
  return()
endif()
execute_process(
  COMMAND "${PROGRAM_TEST_DRIVER}" --gtest_list_tests "--gtest_filter=${PROGRAM_TEST_FILTER}"
  OUTPUT_VARIABLE program_test_listing
  ERROR_VARIABLE program_test_listing_errors
  RESULT_VARIABLE program_test_listing_status
  TIMEOUT 120)
if(NOT program_test_listing_status EQUAL 0)
  add_test("${PROGRAM_TEST_PREFIX}DRIVER_LISTS_NO_TESTS" "${PROGRAM_TEST_DRIVER}" --gtest_list_tests)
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
  add_test("${PROGRAM_TEST_PREFIX}DRIVER_LISTS_NO_TESTS" "${PROGRAM_TEST_DRIVER}" --gtest_list_tests)
  return()
endif()
set_tests_properties(${program_test_names} PROPERTIES
  ENVIRONMENT "${PROGRAM_TEST_ENVIRONMENT}"
  TIMEOUT "${PROGRAM_TEST_TIMEOUT}"
  SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
if(NOT PROGRAM_TEST_LABELS STREQUAL "")
  set_tests_properties(${program_test_names} PROPERTIES LABELS "${PROGRAM_TEST_LABELS}")
endif()
