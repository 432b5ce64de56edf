#pragma once

#include "Kestova/Algorithm.h"

namespace my_content
{

/// Counts the current calorimeter hits that have at least a given energy, and prints the count once per event.
class CountHitsAlgorithm : public kestova::Algorithm
{
public:
    /// The framework makes every configured instance of the algorithm through the factory registered for its type.
    class Factory : public kestova::AlgorithmFactory
    {
    public:
        kestova::Algorithm *CreateAlgorithm() const override;
    };

    CountHitsAlgorithm();

private:
    /// Called once, before the first event, with the algorithm's element of the run configuration.
    kestova::StatusCode ReadSettings(const kestova::TiXmlHandle xmlHandle) override;

    /// Called once per event.
    kestova::StatusCode Run() override;

    float m_minHitEnergy; ///< the least energy of a counted hit, in GeV ("MinHitEnergy"; 0 unless configured)
};

} // namespace my_content
