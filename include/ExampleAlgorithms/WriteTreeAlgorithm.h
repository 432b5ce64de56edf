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

    /// STATUS_CODE_INVALID_PARAMETER for a name that cannot name a tree in the file, where "/" separates names and
    /// "." is the file's own top: such a tree would be refused at the end of the run, with every entry lost.
    static kestova::StatusCode CheckTreeName(const std::string &treeName);

    std::string m_fileName; ///< name of the file that receives the tree
    std::string m_treeName; ///< name of the tree in the monitoring library and in the file
};

} // namespace brellis
