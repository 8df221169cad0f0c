# Runs a validator on one of our files and fails on any complaint at all,
# even one the validator itself would let pass (an info or a hint), so that
# the package's checks in CI find nothing new.
# Run as: cmake -DVALIDATOR=... "-DARGUMENTS=a;b" -DFILE=... -P validator_check.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT VALIDATOR)
  message(FATAL_ERROR "the validator for ${FILE} is not installed (see scripts/debian-packages.txt)")
endif()
execute_process(COMMAND "${VALIDATOR}" ${ARGUMENTS} "${FILE}" OUTPUT_VARIABLE output
                ERROR_VARIABLE output RESULT_VARIABLE result)
# appstreamcli writes "E: ", "W: ", "I: " or "P: " before each issue;
# desktop-file-validate "FILE: error: ", "warning: " or "hint: ".
if(NOT result EQUAL 0 OR output MATCHES "(^|\n)[EWIP]: " OR output MATCHES ": (error|warning|hint): ")
  message(FATAL_ERROR "${VALIDATOR} finds fault with ${FILE} (${result}):\n${output}")
endif()
