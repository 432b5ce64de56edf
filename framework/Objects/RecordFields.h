#pragma once

#include "Kestova/ObjectCreation.h"

namespace kestova
{

/// The name of the first field of the record that the object built from it needs and that is not set
/// ("m_inputEnergy"); null when every such field is set.
const char *FindUnsetField(const object_creation::CaloHitParameters &parameters);
const char *FindUnsetField(const object_creation::TrackParameters &parameters);
const char *FindUnsetField(const object_creation::MCParticleParameters &parameters);
const char *FindUnsetField(const object_creation::VertexParameters &parameters);
const char *FindUnsetField(const object_creation::ParticleFlowObjectCreation &parameters);

} // namespace kestova
