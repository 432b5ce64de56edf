/*
 * Gives the framework's headers a shared vocabulary of object names, list types and enumerations,
 * using forward declarations so that none of the object classes' own headers is needed here.
 */
#pragma once

#include <string>
#include <vector>

namespace kestova
{

class CaloHit;
class Track;
class MCParticle;
class Cluster;
class Vertex;
class ParticleFlowObject;
typedef ParticleFlowObject Pfo;

class Algorithm;
class AlgorithmTool;
class Kestova;

/// Lists hold const pointers to framework-owned objects; their order is meaningful wherever content iterates.
typedef std::vector<const CaloHit *> CaloHitList;
typedef std::vector<const Track *> TrackList;
typedef std::vector<const MCParticle *> MCParticleList;
typedef std::vector<const Cluster *> ClusterList;
typedef std::vector<const Vertex *> VertexList;
typedef std::vector<const ParticleFlowObject *> PfoList;

typedef std::vector<std::string> StringVector;
typedef std::vector<float> FloatVector;

// Values count up from 0 in order of declaration (TRACKER is 0, HIT_CUSTOM 8), so an entry
// inserted midway renumbers those after it.
enum HitType
{
    TRACKER,
    ECAL,
    HCAL,
    MUON,
    TPC_VIEW_U,
    TPC_VIEW_V,
    TPC_VIEW_W,
    TPC_3D,
    HIT_CUSTOM
};

enum HitRegion
{
    BARREL,
    ENDCAP,
    SINGLE_REGION
};

enum CellGeometry
{
    RECTANGULAR,
    POINTING
};

enum VertexLabel
{
    VERTEX_UNKNOWN,
    VERTEX_START,
    VERTEX_INTERACTION,
    VERTEX_END
};

// Unscoped enumerators share the namespace, so the unknown value here needs a different name from
// VERTEX_UNKNOWN in VertexLabel.
enum VertexType
{
    VERTEX_UNKNOWN_TYPE,
    VERTEX_2D,
    VERTEX_TPC_VIEW_W,
    VERTEX_3D
};

/// Particle codes follow the PDG numbering.
enum ParticleType
{
    PHOTON = 22,
    // The sign separates particle from antiparticle and is not the charge: E_MINUS is 11, yet
    // PI_PLUS is 211.
    E_MINUS = 11,
    E_PLUS = -11,
    MU_MINUS = 13,
    MU_PLUS = -13,
    PI_PLUS = 211,
    PI_MINUS = -211,
    NEUTRON = 2112,
    PROTON = 2212
};

enum EnergyCorrectionType
{
    HADRONIC,
    ELECTROMAGNETIC
};

} // namespace kestova
