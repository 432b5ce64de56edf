/*
 * Makes a configured number of calo hits scattered in a cube around one random centre per run,
 * then can make the "Input" hit list current. ReadSettings supplies the hit count and the cube
 * sizes, and Run turns draws from the random engine member into positions. The engine outlives a
 * single run, so without per-event seeding its sequence carries on from one event to the next.
 */
#include "ExampleAlgorithms/CreateAdditionalCaloHitsAlgorithm.h"

#include "Api/KestovaContentApi.h"
#include "ExampleObjects/ExampleCaloHit.h"
#include "Helpers/XmlHelper.h"
#include "Kestova/Kestova.h"

#include <cstdint>

namespace brellis
{

using namespace kestova;

Algorithm *CreateAdditionalCaloHitsAlgorithm::Factory::CreateAlgorithm() const
{
    return new CreateAdditionalCaloHitsAlgorithm;
}

// Only the two side lengths and the seed matter as defaults, because ReadSettings insists on a
// value for the hit count and the list switch.
CreateAdditionalCaloHitsAlgorithm::CreateAdditionalCaloHitsAlgorithm() :
    m_nCaloHitsToMake(0),
    m_setCurrentListToInputList(false),
    m_worldSideLength(1000.f),
    m_groupSideLength(10.f),
    m_randomEngine(ExampleRandomEngine::DEFAULT_SEED)
{
}

StatusCode CreateAdditionalCaloHitsAlgorithm::Run()
{
    const ExampleCaloHitFactory exampleCaloHitFactory;

    // A run that seeds per event makes this event's draws independent of the events before it (docs/design.md).
    if (this->GetKestova().GetSettings()->ShouldSeedRandomEnginesPerEvent())
        m_randomEngine.SeedForEvent(this->GetKestova().GetEventNumber());

    // Drawn z first, then y, then x.
    const float zCentre((m_randomEngine.DrawUniform() - 0.5f) * m_worldSideLength);
    // Subtracting 0.5 centres the range on zero: with a side of 1000, a draw of 0.75 gives 250 and
    // a draw of 0.25 gives -250.
    const float yCentre((m_randomEngine.DrawUniform() - 0.5f) * m_worldSideLength);
    const float xCentre((m_randomEngine.DrawUniform() - 0.5f) * m_worldSideLength);
    const CartesianVector centrePosition(xCentre, yCentre, zCentre);

    for (unsigned int iHit = 0; iHit < m_nCaloHitsToMake; ++iHit)
    {
        // Separate statements fix the order of the draws. As arguments of one constructor call
        // their order would be unspecified in C++, and the same seed could give other positions. A
        // run uses three draws for the centre and three per hit, so four hits take fifteen.
        const float zLocal((m_randomEngine.DrawUniform() - 0.5f) * m_groupSideLength);
        const float yLocal((m_randomEngine.DrawUniform() - 0.5f) * m_groupSideLength);
        const float xLocal((m_randomEngine.DrawUniform() - 0.5f) * m_groupSideLength);
        const CartesianVector localPosition(xLocal, yLocal, zLocal);

        ExampleCaloHitParameters parameters;
        parameters.m_additionalProperty = "ExampleAdditionalProperty";
        // The local offset is added to the shared centre: an x offset of 2.5 around a centre of
        // 250 puts the hit at 252.5.
        parameters.m_positionVector = localPosition + centrePosition;
        parameters.m_expectedDirection = CartesianVector(0.f, 0.f, 1.f);
        parameters.m_cellNormalVector = CartesianVector(0.f, 0.f, 1.f);
        parameters.m_cellGeometry = RECTANGULAR;
        parameters.m_cellSize0 = 1.f;
        parameters.m_cellSize1 = 1.f;
        parameters.m_cellThickness = 1.f;
        parameters.m_nCellRadiationLengths = 1.f;
        parameters.m_nCellInteractionLengths = 1.f;
        parameters.m_time = 0.f;
        parameters.m_inputEnergy = 1.f;
        parameters.m_mipEquivalentEnergy = 1.f;
        parameters.m_electromagneticEnergy = 1.f;
        parameters.m_hadronicEnergy = 1.f;
        parameters.m_isDigital = false;
        parameters.m_hitType = HIT_CUSTOM;
        parameters.m_hitRegion = SINGLE_REGION;
        parameters.m_layer = 0;
        parameters.m_isInOuterSamplingLayer = false;
        // The loop index serves as the parent address, so the values run from 0 to one less than
        // the hit count. They point at no object and must not be dereferenced.
        parameters.m_pParentAddress = reinterpret_cast<const void *>(static_cast<std::uintptr_t>(iHit));

        const CaloHit *pCaloHit(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::CaloHit::Create(*this, parameters, pCaloHit, exampleCaloHitFactory));
    }

    if (m_setCurrentListToInputList)
        RETURN_ON_FAILURE(KestovaContentApi::ReplaceCurrentList<CaloHit>(*this, "Input"));

    return STATUS_CODE_SUCCESS;
}

StatusCode CreateAdditionalCaloHitsAlgorithm::ReadSettings(const TiXmlHandle xmlHandle)
{
    RETURN_ON_FAILURE(XmlHelper::ReadValue(xmlHandle, "NCaloHitsToMake", m_nCaloHitsToMake));
    RETURN_ON_FAILURE(XmlHelper::ReadValue(xmlHandle, "SetCurrentListToInputList", m_setCurrentListToInputList));
    RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "WorldSideLength", m_worldSideLength));
    RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "GroupSideLength", m_groupSideLength));

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis
