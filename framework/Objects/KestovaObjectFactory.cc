/*
 * Supplies the default factory behaviour, plain heap allocation of records and objects with no
 * extra fields in the event files, for the six pairs of record and object type instantiated at the
 * end.
 */
#include "Kestova/ObjectFactory.h"
#include "Objects/CaloHit.h"
#include "Objects/Cluster.h"
#include "Objects/MCParticle.h"
#include "Objects/ParticleFlowObject.h"
#include "Objects/Track.h"
#include "Objects/Vertex.h"

namespace kestova
{

template <typename PARAMETERS, typename OBJECT>
PARAMETERS *KestovaObjectFactory<PARAMETERS, OBJECT>::NewParameters() const
{
    return new PARAMETERS;
}

// The standard fields are read and written by the event files themselves; the default factory adds none.
template <typename PARAMETERS, typename OBJECT>
StatusCode KestovaObjectFactory<PARAMETERS, OBJECT>::Read(PARAMETERS &, FileReader &) const
{
    return STATUS_CODE_SUCCESS;
}

template <typename PARAMETERS, typename OBJECT>
StatusCode KestovaObjectFactory<PARAMETERS, OBJECT>::Write(const OBJECT *const, FileWriter &) const
{
    return STATUS_CODE_SUCCESS;
}

template <typename PARAMETERS, typename OBJECT>
StatusCode KestovaObjectFactory<PARAMETERS, OBJECT>::Create(const PARAMETERS &parameters, const OBJECT *&pObject) const
{
    // If the constructor throws, pObject keeps its old value and the exception leaves the factory;
    // ObjectCreator turns a StatusCodeException into a returned status.
    pObject = new OBJECT(parameters);
    return STATUS_CODE_SUCCESS;
}

// The template bodies are defined in this source, not in a header, so a further object type needs
// its own line here or its factory will not link.
template class KestovaObjectFactory<object_creation::CaloHitParameters, CaloHit>;
template class KestovaObjectFactory<object_creation::TrackParameters, Track>;
template class KestovaObjectFactory<object_creation::MCParticleParameters, MCParticle>;
template class KestovaObjectFactory<object_creation::ClusterParameters, Cluster>;
template class KestovaObjectFactory<object_creation::VertexParameters, Vertex>;
template class KestovaObjectFactory<object_creation::ParticleFlowObjectCreation, ParticleFlowObject>;

} // namespace kestova
