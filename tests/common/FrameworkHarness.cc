/*
 * Wraps one Kestova instance and turns short calls from a test into calls on its API. A probe
 * travels as a function: RegisterProbe puts it in a factory, the factory copies it into each
 * algorithm it creates, and Run calls it with the algorithm itself. Probes must be registered
 * before Configure names their types, and input is added before the ProcessEvent that is to see
 * it.
 */
#include "FrameworkHarness.h"

#include "Brellis/ContentRegistration.h"

#include <gtest/gtest.h>

namespace brellis_test
{

using namespace kestova;

namespace
{

// Holds its own copy of the function, so the caller's may go out of scope; whatever the function
// captured by reference must still live when an event is processed.
class ProbeAlgorithm : public Algorithm
{
public:
    explicit ProbeAlgorithm(const ProbeFunction &probeFunction) : m_probeFunction(probeFunction) {}

private:
    StatusCode ReadSettings(const TiXmlHandle) override { return STATUS_CODE_SUCCESS; }
    StatusCode Run() override { return m_probeFunction(*this); }

    const ProbeFunction m_probeFunction;
};

class ProbeFactory : public AlgorithmFactory
{
public:
    explicit ProbeFactory(const ProbeFunction &probeFunction) : m_probeFunction(probeFunction) {}
    Algorithm *CreateAlgorithm() const override { return new ProbeAlgorithm(m_probeFunction); }

private:
    const ProbeFunction m_probeFunction;
};

} // namespace

FrameworkHarness::FrameworkHarness(const bool registerExampleContent) : m_pKestova(std::make_unique<Kestova>())
{
    // EXPECT rather than ASSERT, since ASSERT returns from the function and cannot be used in a
    // constructor.
    if (registerExampleContent)
    {
        EXPECT_EQ(STATUS_CODE_SUCCESS, BrellisRegisterContent(*m_pKestova));
    }
}

FrameworkHarness::~FrameworkHarness() = default;

void FrameworkHarness::RegisterProbe(const std::string &type, const ProbeFunction &probeFunction)
{
    EXPECT_EQ(STATUS_CODE_SUCCESS, KestovaApi::RegisterAlgorithmFactory(*m_pKestova, type, new ProbeFactory(probeFunction)));
}

StatusCode FrameworkHarness::Configure(const std::string &algorithmElements, const std::string &frameworkSettings, const bool expectSuccess)
{
    // Settings come before algorithms under one root element: an algorithm element alone gives
    // <kestova><algorithm .../></kestova>.
    const std::string xml("<kestova>" + frameworkSettings + algorithmElements + "</kestova>");
    const StatusCode statusCode(KestovaApi::ReadSettingsFromString(*m_pKestova, xml, "test-configuration.xml"));

    if (expectSuccess)
    {
        EXPECT_EQ(STATUS_CODE_SUCCESS, statusCode) << KestovaApi::GetLastErrorMessage(*m_pKestova);
    }

    return statusCode;
}

StatusCode FrameworkHarness::AddCaloHit(const float x, const float y, const float z, const unsigned int layer, const float energy)
{
    object_creation::CaloHitParameters parameters;
    FillCaloHitParameters(parameters, x, y, z, layer, energy);
    return KestovaApi::CreateCaloHit(*m_pKestova, parameters);
}

StatusCode FrameworkHarness::AddTrack(const int particleId)
{
    // Apart from the particle id, tracks are identical: 100 long along x from the origin, with
    // charge 1.
    object_creation::TrackParameters parameters;
    parameters.m_d0 = 0.f;
    parameters.m_z0 = 0.f;
    parameters.m_particleId = particleId;
    parameters.m_charge = 1;
    parameters.m_mass = 0.14f;
    parameters.m_momentumAtDca = CartesianVector(1.f, 0.f, 0.f);
    parameters.m_positionAtStart = CartesianVector(0.f, 0.f, 0.f);
    parameters.m_positionAtEnd = CartesianVector(100.f, 0.f, 0.f);
    parameters.m_pParentAddress = static_cast<const void *>(nullptr);
    return KestovaApi::CreateTrack(*m_pKestova, parameters);
}

StatusCode FrameworkHarness::AddMCParticle(const int particleId)
{
    object_creation::MCParticleParameters parameters;
    // Energy equals momentum (10 along z), so the particle is massless whatever id is given.
    parameters.m_energy = 10.f;
    parameters.m_momentum = CartesianVector(0.f, 0.f, 10.f);
    parameters.m_vertex = CartesianVector(0.f, 0.f, 0.f);
    parameters.m_endpoint = CartesianVector(0.f, 0.f, 1000.f);
    parameters.m_particleId = particleId;
    parameters.m_pParentAddress = static_cast<const void *>(nullptr);
    return KestovaApi::CreateMCParticle(*m_pKestova, parameters);
}

StatusCode FrameworkHarness::ProcessEvent()
{
    return KestovaApi::ProcessEvent(*m_pKestova);
}

StatusCode FrameworkHarness::Reset()
{
    return KestovaApi::Reset(*m_pKestova);
}

std::string CaptureStdout(const std::function<void()> &function)
{
    // GoogleTest allows one capture of standard output at a time, so the function must not start
    // another.
    testing::internal::CaptureStdout();
    function();
    return testing::internal::GetCapturedStdout();
}

} // namespace brellis_test
