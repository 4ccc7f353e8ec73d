# Fails when a test carries both tree labels. `make test` leaves out the runs labelled "optimised"
# and `make release-tests` those labelled "sanitizers", so a run with both runs in neither tree, and
# nothing says so: ctest adds each label set to the ones a run already has, which once left seven
# whole-program runs unrun.
execute_process(COMMAND ${CTEST} -N -L "^optimised$" -L "^sanitizers$" WORKING_DIRECTORY ${TREE}
                OUTPUT_VARIABLE listed RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ctest could not list the tests of ${TREE}: ${rc}")
endif()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*" both "${listed}")
if(both)
    string(REPLACE ";" "\n" both "${both}")
    message(FATAL_ERROR "labelled both optimised and sanitizers, so run in neither tree:\n${both}")
endif()
