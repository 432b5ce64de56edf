#pragma once

#include "Kestova/Kestova.h"

#include <string>

namespace brellis_run
{

/// Makes sure, before the first event, that the monitoring output of a run with monitoring enabled can be written, so
/// that a wrong folder stops the run at once instead of losing its pictures event after event, or its trees at the
/// end: the folder of <MonitoringOutputDirectory> is made if missing and must be writable, and the folder of each
/// WriteTree algorithm's FileName must exist and be writable. A run that draws pictures (a DisplayLists algorithm)
/// claims the folder for itself (KestovaMonitoringApi::ReserveOutputFolder): refused when another run writes there, or
/// when a file there of the pictures' names is not one that an earlier run wrote. False, with a message naming the
/// configuration file, the element and the folder, for the first that fails. Nothing is checked with monitoring off,
/// when nothing is written.
bool PrepareMonitoringOutputs(const kestova::Kestova &kestova, const std::string &configFileName, std::string &errorMessage);

} // namespace brellis_run
