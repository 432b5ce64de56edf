#pragma once

#include "Kestova/Algorithm.h"

#include <string>

namespace brellis
{

/// Adds, per event, the number of current clusters ("nClusters") and their hadronic energies ("clusterEnergies") as one
/// entry of a monitoring tree, while the run has monitoring enabled. When the framework deletes the algorithm, the tree
/// is saved to the file with the option "UPDATE" (the file's other trees stay). An algorithm that no framework instance
/// ever adopted saves nothing.
class WriteTreeAlgorithm : public kestova::Algorithm
{
public:
    class Factory : public kestova::AlgorithmFactory
    {
    public:
        kestova::Algorithm *CreateAlgorithm() const override;
    };

    ~WriteTreeAlgorithm() override;

private:
    kestova::StatusCode ReadSettings(const kestova::TiXmlHandle xmlHandle) override;
    kestova::StatusCode Run() override;

    std::string m_fileName; ///< name of the file that receives the tree
    std::string m_treeName; ///< name of the tree in the monitoring library and in the file
};

} // namespace brellis
