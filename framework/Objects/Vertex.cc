/*
 * Builds a vertex from its record's position, label and type, and marks it available.
 */
#include "Objects/Vertex.h"

namespace kestova
{

Vertex::Vertex(const object_creation::VertexParameters &parameters) :
    m_position(parameters.m_position.Get()),
    m_vertexLabel(parameters.m_vertexLabel.Get()),
    m_vertexType(parameters.m_vertexType.Get()),
    m_isAvailable(true)
{
}

} // namespace kestova
