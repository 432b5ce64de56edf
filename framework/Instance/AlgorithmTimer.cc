/*
 * Keeps a tree of run times in one flat vector, whose entries name their parent and children by
 * index and whose entry 0 is the whole event. Enter moves m_current down to a child, and Leave
 * adds the elapsed time and moves it back up, so the two must pair. StartEvent zeroes the figures
 * but not the tree.
 */
#include "Instance/AlgorithmTimer.h"

namespace kestova
{

AlgorithmTimer::AlgorithmTimer() : m_places(1) {}

void AlgorithmTimer::StartEvent()
{
    for (Place &place : m_places)
    {
        place.m_nCalls = 0;
        place.m_time = Clock::duration::zero();
    }

    m_current = 0;
}

void AlgorithmTimer::EndEvent(const Clock::time_point start)
{
    m_places.front().m_nCalls = 1;
    m_places.front().m_time = Clock::now() - start;
    // A run ended by std::bad_alloc never reaches Leave, so the current place may still be deep in
    // the tree.
    m_current = 0;
}

unsigned int AlgorithmTimer::Enter(const Algorithm &algorithm)
{
    // A parent runs few daughters, so a look along its children finds the place quicker than any index would.
    for (const unsigned int child : m_places[m_current].m_children)
    {
        if (m_places[child].m_pAlgorithm == &algorithm)
            return m_current = child;
    }

    const unsigned int parent(m_current);
    const unsigned int place(static_cast<unsigned int>(m_places.size()));
    Place newPlace;
    newPlace.m_pAlgorithm = &algorithm;
    newPlace.m_parent = parent;
    // An algorithm run directly by the event has depth 0; a daughter B of A has depth 1 and the
    // name "A/B".
    newPlace.m_depth = (0 == parent) ? 0 : m_places[parent].m_depth + 1;
    newPlace.m_name = ((0 == parent) ? std::string() : m_places[parent].m_name + "/") + algorithm.GetInstanceName();
    m_places.push_back(std::move(newPlace));
    // The parent is looked up again by index, as push_back may have moved the entries.
    m_places[parent].m_children.push_back(place);
    return m_current = place;
}

void AlgorithmTimer::Leave(const unsigned int place, const Clock::time_point start)
{
    Place &left(m_places[place]);
    ++left.m_nCalls;
    left.m_time += Clock::now() - start;
    m_current = left.m_parent;
}

void AlgorithmTimer::GetEventTimes(std::vector<AlgorithmTime> &algorithmTimes, double &eventSeconds) const
{
    algorithmTimes.resize(m_places.size() - 1);

    for (std::size_t iPlace = 1; iPlace < m_places.size(); ++iPlace)
    {
        const Place &place(m_places[iPlace]);
        AlgorithmTime &algorithmTime(algorithmTimes[iPlace - 1]);
        algorithmTime.m_name = place.m_name;
        algorithmTime.m_type = place.m_pAlgorithm->GetType();
        algorithmTime.m_depth = place.m_depth;
        algorithmTime.m_nCalls = place.m_nCalls;
        algorithmTime.m_seconds = std::chrono::duration<double>(place.m_time).count();
    }

    eventSeconds = std::chrono::duration<double>(m_places.front().m_time).count();
}

} // namespace kestova
