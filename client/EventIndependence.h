#pragma once

#include "Kestova/Kestova.h"

#include <string>

namespace brellis_run
{

/// Whether a configured instance may process any events of a run in any order: a run that starts at a later event
/// (--skip) or shares its events among instances (--threads above 1) must give each event the draws that a whole run
/// in one instance gives it. An algorithm or tool whose type declares at registration that it carries random engines
/// from event to event (EventToEventState::RANDOM_ENGINES), or declares nothing (taken as carrying one), cannot, unless
/// the run seeds random engines per event (<SeedRandomEnginesPerEvent>). False, with a message naming the configuration
/// file, the first such algorithm or tool (at any depth), why and what to do, when the run cannot be split; splitOption
/// says what splits it ("--skip 4").
bool CheckEventsCanBeSplit(const kestova::Kestova &kestova, const std::string &configFileName, const std::string &splitOption,
                           std::string &errorMessage);

} // namespace brellis_run
