/*
 * Appends the steady-clock time of each run to the list that the factory passed on by reference.
 */
#include "StopwatchAlgorithm.h"

namespace brellis_bench
{

kestova::Algorithm *StopwatchAlgorithm::Factory::CreateAlgorithm() const
{
    return new StopwatchAlgorithm(m_timeList);
}

kestova::StatusCode StopwatchAlgorithm::Run()
{
    m_timeList.push_back(std::chrono::steady_clock::now());
    return kestova::STATUS_CODE_SUCCESS;
}

} // namespace brellis_bench
