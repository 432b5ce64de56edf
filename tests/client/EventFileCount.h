#pragma once

#include "FrameworkHarness.h"

#include "Persistency/BinaryFileReader.h"

#include <string>

namespace brellis_test
{

/// The events of an event file (binary unless the reader says otherwise), read to its clean end; -1 if it does not end
/// cleanly.
template <typename Reader = kestova::BinaryFileReader>
int CountEvents(const std::string &fileName)
{
    FrameworkHarness harness;
    Reader reader(fileName);
    int nEvents(0);

    for (kestova::StatusCode statusCode = reader.ReadEvent(harness.GetKestova()); kestova::STATUS_CODE_NOT_FOUND != statusCode;
         statusCode = reader.ReadEvent(harness.GetKestova()))
    {
        if (kestova::STATUS_CODE_SUCCESS != statusCode)
            return -1;

        ++nEvents;
        (void)harness.Reset();
    }

    return nEvents;
}

} // namespace brellis_test
