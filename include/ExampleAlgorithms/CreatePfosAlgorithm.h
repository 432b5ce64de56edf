#pragma once

#include "Kestova/Algorithm.h"

#include <string>

namespace brellis
{

/// Makes one pfo of every available cluster of the current cluster list, with no track and all quantities zero; the
/// vertex of the current vertex list nearest to the cluster joins the pfo when it is still available. The pfos are
/// saved under OutputListName, which becomes the current pfo list.
class CreatePfosAlgorithm : public kestova::Algorithm
{
public:
    /// Makes a CreatePfosAlgorithm with default settings; the framework owns it.
    class Factory : public kestova::AlgorithmFactory
    {
    public:
        kestova::Algorithm *CreateAlgorithm() const override;
    };

private:
    kestova::StatusCode ReadSettings(const kestova::TiXmlHandle xmlHandle) override;
    kestova::StatusCode Run() override;

    std::string m_outputListName; ///< name under which the new pfos are saved
};

} // namespace brellis
