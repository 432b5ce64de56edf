#pragma once

#include "Kestova/Algorithm.h"

namespace brellis
{

/// Reclusters the first clusters of the current cluster list, one reclustering transaction each: every configured
/// daughter clustering algorithm is run on the cluster's hits, and the last non-empty result takes the place of the
/// original; when no daughter makes a cluster, the original stays.
class ReconfigureClustersAlgorithm : public kestova::Algorithm
{
public:
    /// Creates ReconfigureClustersAlgorithm instances; the framework owns what it returns.
    class Factory : public kestova::AlgorithmFactory
    {
    public:
        kestova::Algorithm *CreateAlgorithm() const override;
    };

    ReconfigureClustersAlgorithm();

private:
    /// Reads the required "NClustersToReconfigure", then has the framework create the daughters listed under
    /// "ReclusteringAlgorithms".
    kestova::StatusCode ReadSettings(const kestova::TiXmlHandle xmlHandle) override;
    kestova::StatusCode Run() override;

    unsigned int m_nClustersToReconfigure;
    kestova::StringVector m_clusteringAlgorithms;
};

} // namespace brellis
