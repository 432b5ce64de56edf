/*
 * Holds one framework instance, configured from XML text built in memory, and wraps the calls the
 * benchmarks make on it. An instance serves many events: each is processed, its lists are read,
 * and a reset prepares for the next. Failures passed to Require end the program, so no figures
 * come from a broken run.
 */
#include "FrameworkInstance.h"

#include "Api/KestovaApi.h"
#include "Brellis/ContentRegistration.h"

#include "Instance/KestovaImpl.h"

#include <cstdlib>
#include <iostream>

namespace brellis_bench
{

using namespace kestova;

FrameworkInstance::FrameworkInstance(const std::string &algorithmElements, const std::string &frameworkSettings) :
    m_pKestova(std::make_unique<Kestova>())
{
    // Content and stopwatch are registered before the settings are read, because the settings name
    // algorithm types that must be known by then.
    this->Require(BrellisRegisterContent(*m_pKestova), "registering the example content");
    this->Require(KestovaApi::RegisterAlgorithmFactory(*m_pKestova, "Stopwatch", new StopwatchAlgorithm::Factory(m_stopwatchTimes)),
        "registering the stopwatch");
    const std::string xml("<kestova><IsMonitoringEnabled>false</IsMonitoringEnabled>" + frameworkSettings + algorithmElements + "</kestova>");
    this->Require(KestovaApi::ReadSettingsFromString(*m_pKestova, xml, "benchmark-configuration.xml"), "reading the configuration");
}

FrameworkInstance::~FrameworkInstance() = default;

void FrameworkInstance::Require(const StatusCode statusCode, const std::string &what) const
{
    if (STATUS_CODE_SUCCESS != statusCode)
        Abort(what + " failed with " + StatusCodeToString(statusCode) + ": " + KestovaApi::GetLastErrorMessage(*m_pKestova));
}

// Returns the status unchecked, so that a caller can stop its clock before passing it to Require.
StatusCode FrameworkInstance::ProcessEvent() const
{
    return KestovaApi::ProcessEvent(*m_pKestova);
}

StatusCode FrameworkInstance::Reset() const
{
    return KestovaApi::Reset(*m_pKestova);
}

const CaloHitList &FrameworkInstance::GetInputCaloHitList() const
{
    const CaloHitList *pCaloHitList(nullptr);
    const TrackList *pTrackList(nullptr);
    const MCParticleList *pMCParticleList(nullptr);
    this->Require(KestovaApi::GetInputLists(*m_pKestova, pCaloHitList, pTrackList, pMCParticleList), "reading the input lists");
    return *pCaloHitList;
}

const ClusterList &FrameworkInstance::GetSavedClusterList(const std::string &listName) const
{
    // Static, so that the returned reference stays valid; a name without a list reads as zero
    // clusters.
    static const ClusterList emptyList;
    const ClusterList *const pClusterList(KestovaImpl::Of(*m_pKestova).GetManager<Cluster>().GetList(listName));
    return pClusterList ? *pClusterList : emptyList;
}

void FrameworkInstance::Abort(const std::string &message)
{
    std::cerr << "\n*** BENCHMARK ABORTED: " << message << std::endl;
    std::exit(EXIT_FAILURE);
}

} // namespace brellis_bench
