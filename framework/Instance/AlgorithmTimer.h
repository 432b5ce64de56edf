#pragma once

#include "Api/KestovaApi.h"
#include "Kestova/Algorithm.h"

#include <chrono>
#include <vector>

namespace kestova
{

/// The times of the algorithms' runs in each event, kept as a tree of the instances as they ran inside one another:
/// an instance run from two parents has a place under each. Only made while timing is on (AlgorithmRunner).
class AlgorithmTimer
{
public:
    typedef std::chrono::steady_clock Clock;

    AlgorithmTimer();

    /// Starts an event: the times of the last one are forgotten, the places of the instances kept.
    void StartEvent();

    /// Ends the event, which took the time from start on.
    void EndEvent(const Clock::time_point start);

    /// Enters the algorithm's place inside the one under way (made on its first run there); gives the place.
    unsigned int Enter(const Algorithm &algorithm);

    /// Leaves the place entered, whose run started at start.
    void Leave(const unsigned int place, const Clock::time_point start);

    /// The times of the last event, in the order of the places (AlgorithmTime).
    void GetEventTimes(std::vector<AlgorithmTime> &algorithmTimes, double &eventSeconds) const;

private:
    struct Place
    {
        const Algorithm *m_pAlgorithm = nullptr;
        unsigned int m_parent = 0;
        unsigned int m_depth = 0;
        std::string m_name;
        std::vector<unsigned int> m_children;
        unsigned int m_nCalls = 0;
        Clock::duration m_time = Clock::duration::zero();
    };

    std::vector<Place> m_places; ///< the event as a whole first, then the algorithms, each after its parent
    unsigned int m_current = 0;  ///< the place of the algorithm under way, 0 between them
};

} // namespace kestova
