#pragma once

#include "Api/KestovaApi.h"
#include "Api/KestovaContentApi.h"
#include "Objects/CaloHit.h"
#include "Objects/Cluster.h"
#include "Objects/MCParticle.h"
#include "Objects/ParticleFlowObject.h"
#include "Objects/Track.h"
#include "Objects/Vertex.h"

#include "CaloHitRecords.h"

#include <functional>
#include <memory>
#include <string>

namespace brellis_test
{

/// What a probe algorithm does when the framework runs it.
typedef std::function<kestova::StatusCode(const kestova::Algorithm &)> ProbeFunction;

/// A framework instance for tests, with the example content registered as brellis-run registers it.
///
/// Typical use: register probes (algorithms whose Run is a lambda of the test, to set up or inspect lists), configure
/// with the algorithm elements of a run, add input hits, process an event, look at what the probes saw.
class FrameworkHarness
{
public:
    /// registerExampleContent false gives a bare framework, for tests of the framework alone.
    explicit FrameworkHarness(const bool registerExampleContent = true);
    ~FrameworkHarness();

    const kestova::Kestova &GetKestova() const { return *m_pKestova; }

    /// Registers an algorithm type whose Run calls the function (ReadSettings accepts anything).
    void RegisterProbe(const std::string &type, const ProbeFunction &probeFunction);

    /// Reads a run configuration made of the framework settings and the algorithm elements given; fails the test
    /// with the framework's message when the framework refuses it, and returns the status either way.
    kestova::StatusCode Configure(const std::string &algorithmElements, const std::string &frameworkSettings = std::string(),
        const bool expectSuccess = true);

    /// Input of the current event.
    kestova::StatusCode AddCaloHit(const float x, const float y, const float z, const unsigned int layer = 0,
        const float energy = 1.f);
    kestova::StatusCode AddTrack(const int particleId = 211);
    kestova::StatusCode AddMCParticle(const int particleId = 13);

    kestova::StatusCode ProcessEvent();
    kestova::StatusCode Reset();


private:
    std::unique_ptr<kestova::Kestova> m_pKestova;
};

/// Runs the function while capturing standard output, and returns what was printed.
std::string CaptureStdout(const std::function<void()> &function);

} // namespace brellis_test
