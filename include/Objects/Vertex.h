#pragma once

#include "Kestova/ObjectCreation.h"
#include "Objects/CartesianVector.h"
#include "Objects/PositionIndexLink.h"

namespace kestova
{

class ObjectAccess;
template <typename T>
class PositionIndex;

/// A vertex; available while no pfo holds it.
class Vertex
{
public:
    /// Throws STATUS_CODE_NOT_INITIALIZED if the position, label or type is unset.
    explicit Vertex(const object_creation::VertexParameters &parameters);
    Vertex(const Vertex &) = delete;
    Vertex &operator=(const Vertex &) = delete;
    virtual ~Vertex() = default;

    const CartesianVector &GetPosition() const { return m_position; }
    VertexLabel GetVertexLabel() const { return m_vertexLabel; }
    VertexType GetVertexType() const { return m_vertexType; }

private:
    CartesianVector m_position;
    VertexLabel m_vertexLabel;
    VertexType m_vertexType;
    bool m_isAvailable;
    PositionIndexLink m_indexLink;

    friend class ObjectAccess;
    friend class PositionIndex<Vertex>;
};

} // namespace kestova
