/*
 * Carries content's calls to create objects or alter their metadata to the instance that the
 * calling algorithm belongs to. Each call first enters the instance's content call record, and a
 * status other than success from there is returned before anything is created or changed. Creation
 * then goes to the ObjectCreator, and for five of the six types a refusal over an unset field is
 * noted with the field's name. Alteration checks that the manager holds the object and writes
 * through ObjectAccess, while for hits, tracks and MC particles it just tests the pointer.
 */
#include "Kestova/ObjectCreation.h"
#include "Objects/CaloHit.h"
#include "Objects/Cluster.h"
#include "Objects/MCParticle.h"
#include "Objects/ParticleFlowObject.h"
#include "Objects/Track.h"
#include "Objects/Vertex.h"

// Up to the instance: content calls Create with a process, whose instance does the work and counts the call.
#include "Instance/KestovaImpl.h"
#include "Objects/ObjectAccess.h"
#include "Objects/RecordFields.h"

namespace object_creation
{

namespace
{

/// A creation refused for an unset field of the record names the field, for the message of the algorithm that fails.
template <typename PARAMETERS>
StatusCode NameUnsetField(KestovaImpl &kestova, const char *const pCallName, const PARAMETERS &parameters, const StatusCode statusCode)
{
    // Other statuses, success included, pass through with no note, since an unset field does not
    // explain them.
    if (STATUS_CODE_NOT_INITIALIZED == statusCode)
    {
        // The variable kestova does not hide the namespace here, because lookup of a name before
        // :: ignores variables. A null result means that no particular field was identified, and
        // the note then says just that the record is incomplete.
        const char *const pFieldName(kestova::FindUnsetField(parameters));
        kestova.NoteContentRefusal(statusCode, std::string(pCallName) + ": " +
            (pFieldName ? std::string("the record's field ") + pFieldName + " is not set" : std::string("the record is incomplete")));
    }

    // The status is handed back unchanged, so wrapping a creator call in this function adds a note
    // without altering what the caller sees.
    return statusCode;
}

} // namespace

// The creator call is an argument of NameUnsetField, so the object is made, or refused, before the
// status is examined. When Enter refuses, the conditional skips that whole branch and pObject
// keeps the caller's value.
template <>
StatusCode CaloHit::Create(const Algorithm &algorithm, const Parameters &parameters, const Object *&pObject,
    const ObjectFactory<Parameters, Object> &factory)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(ContentCall::CreateCaloHit));
    return (STATUS_CODE_SUCCESS == statusCode)
        ? NameUnsetField(kestova, "CaloHit::Create", parameters, kestova.GetObjectCreator().CreateCaloHit(parameters, pObject, factory))
        : statusCode;
}

template <>
StatusCode Track::Create(const Algorithm &algorithm, const Parameters &parameters, const Object *&pObject,
    const ObjectFactory<Parameters, Object> &factory)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(ContentCall::CreateTrack));
    return (STATUS_CODE_SUCCESS == statusCode)
        ? NameUnsetField(kestova, "Track::Create", parameters, kestova.GetObjectCreator().CreateTrack(parameters, pObject, factory))
        : statusCode;
}

template <>
StatusCode MCParticle::Create(const Algorithm &algorithm, const Parameters &parameters, const Object *&pObject,
    const ObjectFactory<Parameters, Object> &factory)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(ContentCall::CreateMCParticle));
    return (STATUS_CODE_SUCCESS == statusCode)
        ? NameUnsetField(kestova, "MCParticle::Create", parameters, kestova.GetObjectCreator().CreateMCParticle(parameters, pObject, factory))
        : statusCode;
}

// Unlike the other five creations, this one returns the creator's status directly, so
// STATUS_CODE_NOT_INITIALIZED from here leaves no note naming a field.
template <>
StatusCode Cluster::Create(const Algorithm &algorithm, const Parameters &parameters, const Object *&pObject,
    const ObjectFactory<Parameters, Object> &factory)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(ContentCall::CreateCluster));
    return (STATUS_CODE_SUCCESS == statusCode) ? kestova.GetObjectCreator().CreateCluster(parameters, pObject, factory) : statusCode;
}

template <>
StatusCode Vertex::Create(const Algorithm &algorithm, const Parameters &parameters, const Object *&pObject,
    const ObjectFactory<Parameters, Object> &factory)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(ContentCall::CreateVertex));
    return (STATUS_CODE_SUCCESS == statusCode)
        ? NameUnsetField(kestova, "Vertex::Create", parameters, kestova.GetObjectCreator().CreateVertex(parameters, pObject, factory))
        : statusCode;
}

template <>
StatusCode ParticleFlowObject::Create(const Algorithm &algorithm, const Parameters &parameters, const Object *&pObject,
    const ObjectFactory<Parameters, Object> &factory)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(ContentCall::CreatePfo));
    return (STATUS_CODE_SUCCESS == statusCode)
        ? NameUnsetField(kestova, "ParticleFlowObject::Create", parameters, kestova.GetObjectCreator().CreatePfo(parameters, pObject, factory))
        : statusCode;
}

// Hits, tracks and MC particles have no metadata that can change.
template <>
StatusCode CaloHit::AlterMetadata(const Algorithm &algorithm, const Object *const pObject, const Metadata &)
{
    // The call is entered before the pointer is tested, so a null object still goes through Enter,
    // and a refusal from Enter takes precedence over STATUS_CODE_INVALID_PARAMETER.
    const StatusCode statusCode(KestovaImpl::Of(algorithm).GetContentCalls().Enter(ContentCall::AlterMetadataCaloHit));
    return (STATUS_CODE_SUCCESS != statusCode) ? statusCode : (pObject ? STATUS_CODE_SUCCESS : STATUS_CODE_INVALID_PARAMETER);
}

template <>
StatusCode Track::AlterMetadata(const Algorithm &algorithm, const Object *const pObject, const Metadata &)
{
    const StatusCode statusCode(KestovaImpl::Of(algorithm).GetContentCalls().Enter(ContentCall::AlterMetadataTrack));
    return (STATUS_CODE_SUCCESS != statusCode) ? statusCode : (pObject ? STATUS_CODE_SUCCESS : STATUS_CODE_INVALID_PARAMETER);
}

// A non-null pointer is enough for success: the object is neither read nor looked up in its
// manager, and the metadata argument is ignored.
template <>
StatusCode MCParticle::AlterMetadata(const Algorithm &algorithm, const Object *const pObject, const Metadata &)
{
    const StatusCode statusCode(KestovaImpl::Of(algorithm).GetContentCalls().Enter(ContentCall::AlterMetadataMCParticle));
    return (STATUS_CODE_SUCCESS != statusCode) ? statusCode : (pObject ? STATUS_CODE_SUCCESS : STATUS_CODE_INVALID_PARAMETER);
}

template <>
StatusCode Cluster::AlterMetadata(const Algorithm &algorithm, const Object *const pObject, const Metadata &metadata)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(ContentCall::AlterMetadataCluster));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    // The kestova:: prefix is needed because plain Cluster means the creation type of this
    // namespace, not the event object. Holds looks up the address without reading the object, so
    // this test must come before the write below.
    if (!kestova.GetManager<kestova::Cluster>().Holds(pObject))
        return STATUS_CODE_NOT_FOUND;

    // With no particle id set, the call changes nothing and still succeeds.
    if (metadata.m_particleId.IsInitialized())
        ObjectAccess::SetParticleId(pObject, metadata.m_particleId.Get());

    return STATUS_CODE_SUCCESS;
}

template <>
StatusCode Vertex::AlterMetadata(const Algorithm &algorithm, const Object *const pObject, const Metadata &metadata)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(ContentCall::AlterMetadataVertex));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    // The lookup covers saved and temporary lists alike, so a vertex can be altered whether or not
    // its list has been saved.
    if (!kestova.GetManager<kestova::Vertex>().Holds(pObject))
        return STATUS_CODE_NOT_FOUND;

    // SetVertexMetadata has no failure to report: label and type are each written if set, and an
    // empty record leaves the vertex as it was.
    ObjectAccess::SetVertexMetadata(pObject, metadata);
    return STATUS_CODE_SUCCESS;
}

template <>
StatusCode ParticleFlowObject::AlterMetadata(const Algorithm &algorithm, const Object *const pObject, const Metadata &metadata)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(ContentCall::AlterMetadataPfo));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    // The current list plays no part: a pfo in another list of this manager is accepted, and one
    // the manager has no entry for gives STATUS_CODE_NOT_FOUND.
    if (!kestova.GetManager<kestova::ParticleFlowObject>().Holds(pObject))
        return STATUS_CODE_NOT_FOUND;

    ObjectAccess::SetPfoMetadata(pObject, metadata);
    return STATUS_CODE_SUCCESS;
}

} // namespace object_creation
