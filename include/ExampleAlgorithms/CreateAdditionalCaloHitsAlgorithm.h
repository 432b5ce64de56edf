#pragma once

#include "ExampleHelpers/ExampleRandomEngine.h"
#include "Kestova/Algorithm.h"

namespace brellis
{

/// Adds a configured number of ExampleCaloHits to every event: one group centre is drawn uniformly inside a cube of
/// side WorldSideLength centred on the origin, and each hit uniformly inside a cube of side GroupSideLength centred on
/// it. The engine is seeded once, at construction, so that one instance gives one reproducible sequence of events; a run
/// that seeds random engines per event (KestovaSettings::ShouldSeedRandomEnginesPerEvent) restarts it for each event.
class CreateAdditionalCaloHitsAlgorithm : public kestova::Algorithm
{
public:
    /// Makes CreateAdditionalCaloHitsAlgorithms.
    class Factory : public kestova::AlgorithmFactory
    {
    public:
        kestova::Algorithm *CreateAlgorithm() const override;
    };

    CreateAdditionalCaloHitsAlgorithm();

private:
    kestova::StatusCode ReadSettings(const kestova::TiXmlHandle xmlHandle) override;
    kestova::StatusCode Run() override;

    unsigned int m_nCaloHitsToMake;
    bool m_setCurrentListToInputList;
    float m_worldSideLength;
    float m_groupSideLength;
    ExampleRandomEngine m_randomEngine;
};

} // namespace brellis
