#pragma once

#include "Plugins/PseudoLayerPlugin.h"

namespace brellis
{

/// Pseudo layers as equal slices along z: layer 0 begins at z = -"ZOffset" (default 500) and each layer is "ZPitch"
/// (default 1) thick; x and y are ignored.
class ExamplePseudoLayerPlugin : public kestova::PseudoLayerPlugin
{
public:
    ExamplePseudoLayerPlugin();

    /// The quotient q = (z + offset) / pitch, in single precision, truncated toward zero. Positions with q at or below
    /// -1 (before the first layer) or with a NaN quotient give 0; quotients beyond the largest unsigned int give
    /// that largest value.
    unsigned int GetPseudoLayer(const kestova::CartesianVector &positionVector) const override;

    /// Always 0.
    unsigned int GetPseudoLayerAtIp() const override;

private:
    /// STATUS_CODE_INVALID_PARAMETER, unreported, for a pitch below the float epsilon (given or not); "ZOffset" is
    /// then not read.
    kestova::StatusCode ReadSettings(const kestova::TiXmlHandle xmlHandle) override;

    float m_zPitch;
    float m_zOffset;
};

} // namespace brellis
