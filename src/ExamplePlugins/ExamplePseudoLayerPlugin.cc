#include "ExamplePlugins/ExamplePseudoLayerPlugin.h"

#include "Helpers/XmlHelper.h"

#include <limits>

namespace brellis
{

using namespace kestova;

ExamplePseudoLayerPlugin::ExamplePseudoLayerPlugin() : m_zPitch(1.f), m_zOffset(500.f) {}

unsigned int ExamplePseudoLayerPlugin::GetPseudoLayer(const CartesianVector &positionVector) const
{
    const float shiftedZ(positionVector.GetZ() + m_zOffset);
    const float quotient(shiftedZ / m_zPitch);

    // A float outside (-1, 2^32) has no unsigned int value: its conversion would be undefined, so clamp instead.
    // The comparison is also false for NaN.
    if (!(quotient > -1.f))
        return 0;

    // The largest unsigned int rounds up to 2^32 as a float, so every smaller float converts exactly.
    if (quotient >= static_cast<float>(std::numeric_limits<unsigned int>::max()))
        return std::numeric_limits<unsigned int>::max();

    return static_cast<unsigned int>(quotient);
}

unsigned int ExamplePseudoLayerPlugin::GetPseudoLayerAtIp() const
{
    return 0;
}

StatusCode ExamplePseudoLayerPlugin::ReadSettings(const TiXmlHandle xmlHandle)
{
    RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "ZPitch", m_zPitch));

    if (m_zPitch < std::numeric_limits<float>::epsilon())
        return STATUS_CODE_INVALID_PARAMETER;

    RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "ZOffset", m_zOffset));

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis
