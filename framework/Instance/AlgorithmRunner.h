#pragma once

#include "Instance/AlgorithmTimer.h"
#include "Kestova/Algorithm.h"

#include <memory>
#include <string>
#include <vector>

namespace kestova
{

class KestovaImpl;

/// Runs algorithms, each in a scope of its own: the temporary lists it makes, and any transaction it leaves open, go
/// when it returns, whether it succeeds, fails or throws, and the current lists it changed go back to what they were.
/// Exceptions become status codes; a std::bad_alloc ends the event after releasing its objects.
class AlgorithmRunner
{
public:
    explicit AlgorithmRunner(KestovaImpl &kestovaImpl);
    AlgorithmRunner(const AlgorithmRunner &) = delete;
    AlgorithmRunner &operator=(const AlgorithmRunner &) = delete;

    /// Runs one algorithm in a scope of its own; a failure is named in the framework's last error message.
    StatusCode RunAlgorithm(Algorithm &algorithm);
    StatusCode RunAlgorithmByName(const std::string &instanceName);

    /// Runs the algorithms of an event in order, up to the first that fails. One that runs out of memory ends the
    /// event with STATUS_CODE_FAILURE after releasing its objects, which lets the run end normally afterwards (trees
    /// saved, event file completed).
    StatusCode RunEvent(const std::vector<Algorithm *> &algorithms);

    /// Times the algorithms' runs from the next event on, or stops (KestovaApi::SetAlgorithmTiming).
    void SetTiming(const bool isEnabled);

    /// The timer while timing is on, null otherwise.
    const AlgorithmTimer *GetTimer() const { return m_pTimer.get(); }

    /// How many algorithm runs are under way, nested; 0 outside any Run.
    unsigned int GetScopeDepth() const { return m_scopeDepth; }

    /// Closes every scope still open (an event reset while algorithms were running).
    void CloseAllScopes();

    /// Records why a content call was refused, for the message of the algorithm whose failure it causes
    /// ("CaloHit::Create: the record's field m_inputEnergy is not set").
    void NoteContentRefusal(const StatusCode statusCode, const std::string &refusal)
    {
        m_contentRefusalCode = statusCode;
        m_contentRefusal = refusal;
    }

private:
    /// RunEvent's work, apart from its timing.
    StatusCode RunAlgorithms(const std::vector<Algorithm *> &algorithms);

    void OpenScope();
    void CloseScope();

    /// Ends an event that ran out of memory: releases it, then names the algorithm.
    StatusCode OutOfMemory();

    KestovaImpl &m_kestovaImpl;
    unsigned int m_scopeDepth = 0;
    Algorithm *m_pRunningAlgorithm = nullptr; ///< the innermost algorithm whose Run is under way
    std::unique_ptr<AlgorithmTimer> m_pTimer; ///< null while timing is off, so that it then costs a test of a pointer
    std::string m_contentRefusal;
    StatusCode m_contentRefusalCode = STATUS_CODE_SUCCESS;
};

} // namespace kestova
