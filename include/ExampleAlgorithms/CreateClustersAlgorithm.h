#pragma once

#include "Kestova/Algorithm.h"

#include <string>

namespace brellis
{

/// Groups the available hits of the current hit list into clusters in one greedy pass, each hit joining the nearest
/// cluster made so far when it lies strictly closer than MaxClusterHitDistance to its centroid and starting a new
/// cluster otherwise. The clusters are saved under OutputListName, which becomes the current cluster list.
class CreateClustersAlgorithm : public kestova::Algorithm
{
public:
    /// Makes a CreateClustersAlgorithm with default settings; the framework owns it.
    class Factory : public kestova::AlgorithmFactory
    {
    public:
        kestova::Algorithm *CreateAlgorithm() const override;
    };

    CreateClustersAlgorithm();

private:
    kestova::StatusCode ReadSettings(const kestova::TiXmlHandle xmlHandle) override;
    kestova::StatusCode Run() override;

    float m_maxClusterHitDistance; ///< distance below which a hit joins an existing cluster
    std::string m_outputListName;  ///< name under which the new clusters are saved
};

} // namespace brellis
