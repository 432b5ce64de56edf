#pragma once

#include "StopwatchAlgorithm.h"

#include "Kestova/Kestova.h"
#include "Kestova/KestovaTypes.h"
#include "Kestova/StatusCodes.h"

#include <memory>
#include <string>

namespace brellis_bench
{

/// A framework instance with the example content and the "Stopwatch" algorithm registered, configured from the
/// algorithm elements given. Any refusal ends the benchmark program: a benchmark of a broken run measures nothing.
class FrameworkInstance
{
public:
    explicit FrameworkInstance(const std::string &algorithmElements, const std::string &frameworkSettings = std::string());
    ~FrameworkInstance();

    const kestova::Kestova &GetKestova() const { return *m_pKestova; }

    /// The times at which the stopwatches of the configuration ran, in order, since the last clear.
    StopwatchAlgorithm::TimeList &GetStopwatchTimes() { return m_stopwatchTimes; }

    /// Ends the program with the framework's message when the status is not success.
    void Require(const kestova::StatusCode statusCode, const std::string &what) const;

    kestova::StatusCode ProcessEvent() const;
    kestova::StatusCode Reset() const;

    /// The event's "Input" hit list.
    const kestova::CaloHitList &GetInputCaloHitList() const;

    /// A saved cluster list of the current event, read from the framework's own lists (an empty list if there is none).
    const kestova::ClusterList &GetSavedClusterList(const std::string &listName) const;

    /// Prints the message to standard error and ends the program with a failure code.
    [[noreturn]] static void Abort(const std::string &message);

private:
    StopwatchAlgorithm::TimeList m_stopwatchTimes;
    std::unique_ptr<kestova::Kestova> m_pKestova;
};

} // namespace brellis_bench
