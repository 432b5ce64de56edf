#pragma once

#include "Kestova/Algorithm.h"

namespace brellis
{

/// Deletes the first clusters of the current cluster list, in list order, up to a configured number per event.
class DeleteClustersAlgorithm : public kestova::Algorithm
{
public:
    /// Creates DeleteClustersAlgorithm instances; the framework owns what it returns.
    class Factory : public kestova::AlgorithmFactory
    {
    public:
        kestova::Algorithm *CreateAlgorithm() const override;
    };

    DeleteClustersAlgorithm();

private:
    /// Reads the required "NClustersToDelete".
    kestova::StatusCode ReadSettings(const kestova::TiXmlHandle xmlHandle) override;
    kestova::StatusCode Run() override;

    unsigned int m_nClustersToDelete;
};

} // namespace brellis
