#pragma once

#include "ExampleHelpers/ExampleRandomEngine.h"
#include "Kestova/Algorithm.h"

#include <string>

namespace brellis
{

/// Keeps each hit of the current calorimeter-hit list with probability HitSelectionFraction, one draw per hit in list
/// order, saves the kept hits (the same hits, in the same order) as the list OutputListName and makes it current. The
/// engine is seeded at construction and carried from event to event, unless the run seeds random engines per event.
class SelectHitSubsetAlgorithm : public kestova::Algorithm
{
public:
    /// Makes SelectHitSubsetAlgorithms.
    class Factory : public kestova::AlgorithmFactory
    {
    public:
        kestova::Algorithm *CreateAlgorithm() const override;
    };

    SelectHitSubsetAlgorithm();

private:
    /// Refuses, with a message line and STATUS_CODE_INVALID_PARAMETER, a fraction below the float epsilon or more than
    /// the epsilon above 1.
    kestova::StatusCode ReadSettings(const kestova::TiXmlHandle xmlHandle) override;
    kestova::StatusCode Run() override;

    float m_hitSelectionFraction;
    std::string m_outputListName;
    ExampleRandomEngine m_randomEngine;
};

} // namespace brellis
