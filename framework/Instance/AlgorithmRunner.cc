/*
 * Brackets each algorithm run with matching scope pushes and pops on the six object managers, and
 * boils down whatever the run returns or throws to one status code and one error message. RunEvent
 * puts the timer around RunAlgorithms, which calls RunAlgorithm for each algorithm until one
 * fails. Runs may nest, so the scope depth, the running algorithm and the timer's place are each
 * put back when an inner run ends. Only std::bad_alloc is passed on by RunAlgorithm's handlers,
 * skipping those closing steps; RunAlgorithms then leaves the clearing up to OutOfMemory.
 */
#include "Instance/AlgorithmRunner.h"

#include "Instance/KestovaImpl.h"

#include <exception>
#include <new>

namespace kestova
{

AlgorithmRunner::AlgorithmRunner(KestovaImpl &kestovaImpl) : m_kestovaImpl(kestovaImpl) {}

void AlgorithmRunner::OpenScope()
{
    ++m_scopeDepth;
    m_kestovaImpl.GetManager<CaloHit>().PushScope();
    m_kestovaImpl.GetManager<Track>().PushScope();
    m_kestovaImpl.GetManager<MCParticle>().PushScope();
    m_kestovaImpl.GetManager<Cluster>().PushScope();
    m_kestovaImpl.GetManager<Vertex>().PushScope();
    m_kestovaImpl.GetManager<ParticleFlowObject>().PushScope();
}

void AlgorithmRunner::CloseScope()
{
    // Pfos first: their deletion releases the clusters and vertices they hold.
    m_kestovaImpl.GetManager<ParticleFlowObject>().PopScope();
    // The managers are popped in exactly the reverse of OpenScope's order, and the depth falls
    // last.
    m_kestovaImpl.GetManager<Vertex>().PopScope();
    m_kestovaImpl.GetManager<Cluster>().PopScope();
    m_kestovaImpl.GetManager<MCParticle>().PopScope();
    m_kestovaImpl.GetManager<Track>().PopScope();
    m_kestovaImpl.GetManager<CaloHit>().PopScope();
    --m_scopeDepth;
}

StatusCode AlgorithmRunner::RunAlgorithm(Algorithm &algorithm)
{
    // Refusals from earlier algorithms are not this one's; a daughter's is its parent's to tell too.
    if (0 == m_scopeDepth)
        m_contentRefusal.clear();

    // The clock is read before the scope opens and Leave comes after it closes, so an algorithm's
    // time includes its scope handling and any rollback. Without a timer the start is a mere
    // default value.
    const AlgorithmTimer::Clock::time_point start(m_pTimer ? AlgorithmTimer::Clock::now() : AlgorithmTimer::Clock::time_point());
    const unsigned int timerPlace(m_pTimer ? m_pTimer->Enter(algorithm) : 0);
    this->OpenScope();
    // Kept so that a nested run can hand the role back to its parent. When std::bad_alloc escapes,
    // the member is not put back, which is how OutOfMemory learns which algorithm was running.
    Algorithm *const pOuterAlgorithm(m_pRunningAlgorithm);
    m_pRunningAlgorithm = &algorithm;
    StatusCode statusCode(STATUS_CODE_SUCCESS);
    std::string failure;

    try
    {
        statusCode = algorithm.Run();
    }
    catch (const StatusCodeException &exception)
    {
        statusCode = exception.GetStatusCode();
        failure = "threw StatusCodeException " + exception.ToString();

        // An exception that carries the success code still means that Run was cut short, so it
        // must not count as success.
        if (STATUS_CODE_SUCCESS == statusCode)
            statusCode = STATUS_CODE_FAILURE;
    }
    catch (const std::bad_alloc &)
    {
        // Nothing here can be done without memory: ProcessEvent releases the event first (OutOfMemory).
        throw;
    }
    catch (const std::exception &exception)
    {
        // std::bad_alloc derives from std::exception, so its rethrowing handler has to stand
        // before this one.
        statusCode = STATUS_CODE_FAILURE;
        failure = std::string("threw ") + exception.what();
    }
    catch (...)
    {
        statusCode = STATUS_CODE_FAILURE;
        failure = "threw an unknown exception";
    }

    // Before the scope closes: the transaction's lists belong to it, and the originals may go back into one of them.
    const std::string rolledBackKind(m_kestovaImpl.GetTransactionManager().RollBackLeftOpen(m_scopeDepth));

    if (!rolledBackKind.empty())
    {
        if (STATUS_CODE_SUCCESS == statusCode)
        {
            // An algorithm that returns success with a transaction open has failed all the same.
            // For a kind K the message becomes "left a K open; its open K was rolled back".
            statusCode = STATUS_CODE_NOT_ALLOWED;
            failure = "left a " + rolledBackKind + " open";
        }

        failure = (failure.empty() ? "returned " + StatusCodeToString(statusCode) : failure) + "; its open " + rolledBackKind +
                  " was rolled back";
    }

    this->CloseScope();
    m_pRunningAlgorithm = pOuterAlgorithm;

    if (m_pTimer)
        m_pTimer->Leave(timerPlace, start);

    if (STATUS_CODE_SUCCESS != statusCode)
    {
        // The noted refusal is added only if its code is the one the run ends with, so a refusal
        // that the algorithm coped with is not blamed for a later failure with another code.
        m_kestovaImpl.SetLastErrorMessage(
            "algorithm \"" + algorithm.GetInstanceName() + "\" (type " + algorithm.GetType() + ") " +
            (failure.empty() ? "returned " + StatusCodeToString(statusCode) : failure) +
            ((!m_contentRefusal.empty() && (m_contentRefusalCode == statusCode)) ? " (" + m_contentRefusal + ")" : ""));
    }

    return statusCode;
}

StatusCode AlgorithmRunner::RunAlgorithmByName(const std::string &instanceName)
{
    Algorithm *const pAlgorithm(m_kestovaImpl.FindAlgorithm(instanceName));

    if (!pAlgorithm)
        return STATUS_CODE_NOT_FOUND;

    return this->RunAlgorithm(*pAlgorithm);
}

void AlgorithmRunner::SetTiming(const bool isEnabled)
{
    if (!isEnabled)
    {
        m_pTimer.reset();
    }
    else if (!m_pTimer)
    {
        // Switching on a timer that is already on keeps it, along with its places and times;
        // switching off discards them.
        m_pTimer = std::make_unique<AlgorithmTimer>();
    }
}

StatusCode AlgorithmRunner::RunEvent(const std::vector<Algorithm *> &algorithms)
{
    const AlgorithmTimer::Clock::time_point start(m_pTimer ? AlgorithmTimer::Clock::now() : AlgorithmTimer::Clock::time_point());

    if (m_pTimer)
        m_pTimer->StartEvent();

    const StatusCode statusCode(this->RunAlgorithms(algorithms));

    if (m_pTimer)
        m_pTimer->EndEvent(start);

    return statusCode;
}

StatusCode AlgorithmRunner::RunAlgorithms(const std::vector<Algorithm *> &algorithms)
{
    // An event without algorithms succeeds.
    StatusCode statusCode(STATUS_CODE_SUCCESS);

    try
    {
        for (Algorithm *const pAlgorithm : algorithms)
        {
            statusCode = this->RunAlgorithm(*pAlgorithm);

            if (STATUS_CODE_SUCCESS != statusCode)
                break;
        }
    }
    catch (const std::bad_alloc &)
    {
        return this->OutOfMemory();
    }

    return statusCode;
}

StatusCode AlgorithmRunner::OutOfMemory()
{
    // The event's objects are what filled the memory; once they are gone the run can be ended in the normal way.
    // No algorithm is named when the framework's own bookkeeping after a Run ran out.
    const Algorithm *const pAlgorithm(m_pRunningAlgorithm);
    // The runs that std::bad_alloc cut short did not restore this pointer, and a stale one would
    // be taken as the outer algorithm of the next run. The message is put together after the reset
    // because its strings need memory too.
    m_pRunningAlgorithm = nullptr;
    (void)m_kestovaImpl.ResetEvent();
    m_kestovaImpl.SetLastErrorMessage(
        (pAlgorithm ? "algorithm \"" + pAlgorithm->GetInstanceName() + "\" (type " + pAlgorithm->GetType() + ")"
                    : std::string("the event")) +
        " ran out of memory (std::bad_alloc); the event's objects have been released");
    return STATUS_CODE_FAILURE;
}

void AlgorithmRunner::CloseAllScopes()
{
    // CloseScope lowers the depth by one each time, which ends the loop; at depth 0 nothing
    // happens.
    while (m_scopeDepth > 0)
        this->CloseScope();
}

} // namespace kestova
