#pragma once

#include "Kestova/Algorithm.h"

#include <string>

namespace brellis
{

/// Places one vertex at the inner-layer centroid of every cluster of the current cluster list (labelled VERTEX_START,
/// of type VERTEX_3D); the vertices are saved under OutputListName, which becomes the current vertex list. A cluster
/// without hits has no inner pseudo layer: its StatusCodeException leaves Run.
class CreateVerticesAlgorithm : public kestova::Algorithm
{
public:
    /// Makes a CreateVerticesAlgorithm with default settings; the framework owns it.
    class Factory : public kestova::AlgorithmFactory
    {
    public:
        kestova::Algorithm *CreateAlgorithm() const override;
    };

private:
    kestova::StatusCode ReadSettings(const kestova::TiXmlHandle xmlHandle) override;
    kestova::StatusCode Run() override;

    std::string m_outputListName; ///< name under which the new vertices are saved
};

} // namespace brellis
