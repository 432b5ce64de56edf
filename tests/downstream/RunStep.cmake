# run_step(DESCRIPTION COMMAND...): runs a command of a downstream script, stopping the script with the command's
# output when it fails; its output is left in stepOutput.
function(run_step description)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${description} failed (${result}):\n${output}")
    endif()

    set(stepOutput "${output}" PARENT_SCOPE)
endfunction()
