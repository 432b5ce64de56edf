#pragma once

#include "Kestova/Algorithm.h"

namespace brellis
{

/// Fetches every kind of current list and, on request, one saved hit list; changes and prints nothing.
class AccessListsAlgorithm : public kestova::Algorithm
{
public:
    class Factory : public kestova::AlgorithmFactory
    {
    public:
        kestova::Algorithm *CreateAlgorithm() const override;
    };

private:
    kestova::StatusCode ReadSettings(const kestova::TiXmlHandle xmlHandle) override;
    kestova::StatusCode Run() override;

    std::string m_requestedCaloHitListName; ///< name of a saved hit list to fetch; none when empty
};

} // namespace brellis
