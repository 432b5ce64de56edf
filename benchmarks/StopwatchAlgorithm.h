#pragma once

#include "Kestova/Algorithm.h"

#include <chrono>
#include <vector>

namespace brellis_bench
{

/// Records the time at which the framework runs it, so that a configuration can time the algorithms between two
/// stopwatches without the ones around them.
class StopwatchAlgorithm : public kestova::Algorithm
{
public:
    typedef std::vector<std::chrono::steady_clock::time_point> TimeList;

    /// Makes stopwatches that append to one list, which the caller owns and clears as it likes.
    class Factory : public kestova::AlgorithmFactory
    {
    public:
        explicit Factory(TimeList &timeList) : m_timeList(timeList) {}
        kestova::Algorithm *CreateAlgorithm() const override;

    private:
        TimeList &m_timeList;
    };

    explicit StopwatchAlgorithm(TimeList &timeList) : m_timeList(timeList) {}

private:
    kestova::StatusCode ReadSettings(const kestova::TiXmlHandle) override { return kestova::STATUS_CODE_SUCCESS; }
    kestova::StatusCode Run() override;

    TimeList &m_timeList;
};

} // namespace brellis_bench
