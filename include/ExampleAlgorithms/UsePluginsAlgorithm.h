#pragma once

#include "Kestova/Algorithm.h"

namespace brellis
{

/// Exercises the framework's plugins on the current clusters: first the muon test for every cluster whose particle
/// code is not already a muon's, then for every cluster the corrected energies through the cluster and through the
/// framework's energy corrections. Creates and prints nothing on success; has no settings.
class UsePluginsAlgorithm : public kestova::Algorithm
{
public:
    class Factory : public kestova::AlgorithmFactory
    {
    public:
        kestova::Algorithm *CreateAlgorithm() const override;
    };

private:
    kestova::StatusCode ReadSettings(const kestova::TiXmlHandle xmlHandle) override;

    /// The first cluster whose energy corrections fail ends the event with that status; later clusters are not visited.
    kestova::StatusCode Run() override;
};

} // namespace brellis
