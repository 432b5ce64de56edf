#pragma once

#include "Kestova/Algorithm.h"

namespace brellis
{

/// Splits the first clusters of the current cluster list, one fragmentation transaction each: the first available
/// hits of a cluster each seed a fragment, every later hit joins the nearest fragment, and the fragments replace
/// the original.
class FragmentClustersAlgorithm : public kestova::Algorithm
{
public:
    /// Creates FragmentClustersAlgorithm instances; the framework owns what it returns.
    class Factory : public kestova::AlgorithmFactory
    {
    public:
        kestova::Algorithm *CreateAlgorithm() const override;
    };

    FragmentClustersAlgorithm();

private:
    /// Reads the required "NClustersToFragment" and "NFragmentsPerCluster", in that order.
    kestova::StatusCode ReadSettings(const kestova::TiXmlHandle xmlHandle) override;
    kestova::StatusCode Run() override;

    /// Builds the fragments in the current cluster list of the open fragmentation. STATUS_CODE_NOT_ALLOWED, without
    /// a report, when that list is not empty; throws STATUS_CODE_NOT_FOUND when no fragment may be seeded
    /// (m_nFragmentsPerCluster of 0) and a hit is available.
    kestova::StatusCode PerformFragmentation() const;

    unsigned int m_nClustersToFragment;
    unsigned int m_nFragmentsPerCluster;
};

} // namespace brellis
