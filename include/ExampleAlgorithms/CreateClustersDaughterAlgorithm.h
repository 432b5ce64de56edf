#pragma once

#include "Kestova/Algorithm.h"

#include <string>

namespace brellis
{

/// A daughter clustering algorithm, run by a parent through the framework's clustering run: the first available
/// hits of the current hit list each seed a cluster, up to a configured number, and every later available hit joins
/// the nearest cluster. It neither saves nor replaces a list; the parent decides what becomes of the clusters.
class CreateClustersDaughterAlgorithm : public kestova::Algorithm
{
public:
    /// Creates CreateClustersDaughterAlgorithm instances; the framework owns what it returns.
    class Factory : public kestova::AlgorithmFactory
    {
    public:
        kestova::Algorithm *CreateAlgorithm() const override;
    };

    CreateClustersDaughterAlgorithm();

private:
    /// Reads the required "NClustersToMake".
    kestova::StatusCode ReadSettings(const kestova::TiXmlHandle xmlHandle) override;

    /// STATUS_CODE_NOT_ALLOWED, without a report, when the current cluster list is not empty; throws
    /// STATUS_CODE_NOT_FOUND when no cluster may be seeded (m_nClustersToMake of 0) and a hit is available.
    kestova::StatusCode Run() override;

    unsigned int m_nClustersToMake;
    std::string m_outputListName;
};

} // namespace brellis
