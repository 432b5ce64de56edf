#pragma once

#include "Kestova/KestovaInputTypes.h"
#include "Kestova/ObjectFactory.h"

namespace kestova
{
class Algorithm;
}

namespace object_creation
{

using namespace kestova;

/// Base of every creation record.
class ObjectParameters
{
public:
    virtual ~ObjectParameters() = default;
};

/// Base of every record of changeable properties.
class ObjectMetadata
{
public:
    virtual ~ObjectMetadata() = default;
};

class CaloHitMetadata : public ObjectMetadata
{
};

class CaloHitParameters : public ObjectParameters
{
public:
    InputCartesianVector m_positionVector;
    InputCartesianVector m_expectedDirection;
    InputCartesianVector m_cellNormalVector;
    InputCellGeometry m_cellGeometry;
    InputFloat m_cellSize0;
    InputFloat m_cellSize1;
    InputFloat m_cellThickness;
    InputFloat m_nCellRadiationLengths;
    InputFloat m_nCellInteractionLengths;
    InputFloat m_time;
    InputFloat m_inputEnergy;
    InputFloat m_mipEquivalentEnergy;
    InputFloat m_electromagneticEnergy;
    InputFloat m_hadronicEnergy;
    InputBool m_isDigital;
    InputHitType m_hitType;
    InputHitRegion m_hitRegion;
    InputUInt m_layer;
    InputBool m_isInOuterSamplingLayer;
    InputAddress m_pParentAddress;
};

class TrackMetadata : public ObjectMetadata
{
};

/// Creation record of an input track; every field is required.
class TrackParameters : public ObjectParameters
{
public:
    InputFloat m_d0;
    InputFloat m_z0;
    InputInt m_particleId;
    InputInt m_charge;
    InputFloat m_mass;
    InputCartesianVector m_momentumAtDca;
    InputCartesianVector m_positionAtStart;
    InputCartesianVector m_positionAtEnd;
    InputAddress m_pParentAddress;
};

class MCParticleMetadata : public ObjectMetadata
{
};

/// Creation record of an input MC particle; every field is required.
class MCParticleParameters : public ObjectParameters
{
public:
    InputFloat m_energy;
    InputCartesianVector m_momentum;
    InputCartesianVector m_vertex;
    InputCartesianVector m_endpoint;
    InputInt m_particleId;
    InputAddress m_pParentAddress;
};

/// The changeable properties of a cluster; unset fields are left as they are.
class ClusterMetadata : public ObjectMetadata
{
public:
    InputInt m_particleId;
};

class ClusterParameters : public ObjectParameters
{
public:
    CaloHitList m_caloHitList;
    CaloHitList m_isolatedCaloHitList;
    InputTrackAddress m_pTrack;
};

class VertexMetadata : public ObjectMetadata
{
public:
    InputVertexLabel m_vertexLabel;
    InputVertexType m_vertexType;
};

class VertexParameters : public VertexMetadata, public ObjectParameters
{
public:
    InputCartesianVector m_position;
};

class ParticleFlowObjectMetadata : public ObjectMetadata
{
public:
    InputInt m_particleId;
    InputInt m_charge;
    InputFloat m_mass;
    InputFloat m_energy;
    InputCartesianVector m_momentum;
};

class ParticleFlowObjectCreation : public ParticleFlowObjectMetadata, public ObjectParameters
{
public:
    ClusterList m_clusterList;
    TrackList m_trackList;
    VertexList m_vertexList;
};

/// Creation of one kind of framework object from its record. The object is built by the factory given (the
/// framework's default when none is named), takes its place in the framework (hits in the "Input" list, tracks and MC
/// particles likewise, clusters, vertices and pfos in the current list of their type) and is owned by the framework.
/// Missing required fields give STATUS_CODE_NOT_INITIALIZED; a record the framework refuses gives the refusal's code.
template <typename PARAMETERS, typename METADATA, typename OBJECT>
class ObjectCreationHelper
{
public:
    typedef PARAMETERS Parameters;
    typedef METADATA Metadata;
    typedef OBJECT Object;

    static StatusCode Create(const Algorithm &algorithm, const Parameters &parameters, const Object *&pObject,
        const ObjectFactory<Parameters, Object> &factory = KestovaObjectFactory<Parameters, Object>());

    /// Changes the set fields of the metadata on an object that the framework holds.
    static StatusCode AlterMetadata(const Algorithm &algorithm, const Object *const pObject, const Metadata &metadata);
};

typedef ObjectCreationHelper<CaloHitParameters, CaloHitMetadata, kestova::CaloHit> CaloHit;
typedef ObjectCreationHelper<TrackParameters, TrackMetadata, kestova::Track> Track;
typedef ObjectCreationHelper<MCParticleParameters, MCParticleMetadata, kestova::MCParticle> MCParticle;
typedef ObjectCreationHelper<ClusterParameters, ClusterMetadata, kestova::Cluster> Cluster;
typedef ObjectCreationHelper<VertexParameters, VertexMetadata, kestova::Vertex> Vertex;
typedef ObjectCreationHelper<ParticleFlowObjectCreation, ParticleFlowObjectMetadata, kestova::ParticleFlowObject>
    ParticleFlowObject;

// The framework defines the operations for these six kinds of object.
#define KESTOVA_DECLARE_OBJECT_CREATION(HELPER)                                                                               \
    template <>                                                                                                               \
    StatusCode HELPER::Create(const Algorithm &algorithm, const Parameters &parameters, const Object *&pObject,              \
        const ObjectFactory<Parameters, Object> &factory);                                                                    \
    template <>                                                                                                               \
    StatusCode HELPER::AlterMetadata(const Algorithm &algorithm, const Object *const pObject, const Metadata &metadata)

KESTOVA_DECLARE_OBJECT_CREATION(CaloHit);
KESTOVA_DECLARE_OBJECT_CREATION(Track);
KESTOVA_DECLARE_OBJECT_CREATION(MCParticle);
KESTOVA_DECLARE_OBJECT_CREATION(Cluster);
KESTOVA_DECLARE_OBJECT_CREATION(Vertex);
KESTOVA_DECLARE_OBJECT_CREATION(ParticleFlowObject);

#undef KESTOVA_DECLARE_OBJECT_CREATION

} // namespace object_creation
