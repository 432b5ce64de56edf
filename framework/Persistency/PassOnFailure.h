#pragma once

/// Returns the command's status code from the calling function unless it is STATUS_CODE_SUCCESS. The event-file readers'
/// data faults carry their own message, so they are passed up without a failure report block.
#define KESTOVA_PASS_ON_FAILURE(Command)                                                                                         \
    do                                                                                                                           \
    {                                                                                                                            \
        const StatusCode passedStatusCode(Command);                                                                              \
        if (STATUS_CODE_SUCCESS != passedStatusCode)                                                                             \
            return passedStatusCode;                                                                                             \
    } while (false)
