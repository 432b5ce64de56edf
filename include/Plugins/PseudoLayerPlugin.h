#pragma once

#include "Kestova/Process.h"
#include "Objects/CartesianVector.h"

namespace kestova
{

/// Maps a position to a pseudo layer; the framework gives every hit its pseudo layer through this plugin.
class PseudoLayerPlugin : public Process
{
public:
    virtual unsigned int GetPseudoLayer(const CartesianVector &positionVector) const = 0;
    virtual unsigned int GetPseudoLayerAtIp() const = 0;
};

} // namespace kestova
