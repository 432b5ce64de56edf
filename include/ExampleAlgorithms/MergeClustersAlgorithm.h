#pragma once

#include "Kestova/Algorithm.h"

namespace brellis
{

/// Merges into each cluster of the current cluster list, taken in list order as parent, the nearest other cluster
/// lying strictly closer than MaxClusterDistance, and deletes that daughter; at most NClusterMergesToMake merges per
/// event. A parent deleted as the daughter of an earlier merge has no turn.
class MergeClustersAlgorithm : public kestova::Algorithm
{
public:
    /// Makes a MergeClustersAlgorithm with default settings; the framework owns it.
    class Factory : public kestova::AlgorithmFactory
    {
    public:
        kestova::Algorithm *CreateAlgorithm() const override;
    };

    MergeClustersAlgorithm();

private:
    kestova::StatusCode ReadSettings(const kestova::TiXmlHandle xmlHandle) override;
    kestova::StatusCode Run() override;

    unsigned int m_nClusterMergesToMake; ///< largest number of merges in one event
    float m_maxClusterDistance;          ///< distance limit of the daughter search
};

} // namespace brellis
