#pragma once

#include "KestovaMonitoring/KestovaMonitoringApi.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kestova
{

/// A list handed over for display, copied out of the framework's objects so that it outlives the algorithm's Run:
/// its name, its kind, and for each of its elements the marks that draw it (hits, line segments, vertex crosses),
/// with the element's colour already chosen.
class DisplayList
{
public:
    enum Kind
    {
        CALO_HITS,
        TRACKS,
        MC_PARTICLES,
        CLUSTERS,
        VERTICES,
        PFOS
    };

    struct Point
    {
        float m_x;
        float m_y;
        float m_z;
    };

    struct Segment
    {
        Point m_start;
        Point m_end;
    };

    /// One hit, track, MC particle, cluster, vertex or pfo of the list, and the ranges of its marks.
    struct Element
    {
        std::uint32_t m_color = 0;
        float m_energy = 0.f;
        bool m_hasEnergy = false;
        int m_particleId = 0;
        bool m_hasParticleId = false;
        unsigned int m_nCaloHits = 0;
        unsigned int m_nClusters = 0;
        std::size_t m_firstHit = 0;
        std::size_t m_nHits = 0;
        std::size_t m_firstSegment = 0;
        std::size_t m_nSegments = 0;
        std::size_t m_firstVertex = 0;
        std::size_t m_nVertices = 0;
    };

    /// Each hit is one element in the list's colour (AUTO and AUTOITER: a colour per hit, AUTOENERGY: by energy).
    static DisplayList FromCaloHits(const CaloHitList &caloHitList, const std::string &name, const Color color);

    /// Each track is a segment from its start to its end position.
    static DisplayList FromTracks(const TrackList &trackList, const std::string &name, const Color color);

    /// Each MC particle is a segment from its vertex to its endpoint. A particle whose code is a key of the
    /// suppression map (if given) is left out when its energy is below the mapped value.
    static DisplayList FromMCParticles(const MCParticleList &mcParticleList, const std::string &name, const Color color,
                                       const std::map<int, float> *const pParticleSuppressionMap);

    /// Each cluster is its hits, in a colour per cluster under an automatic colour; with showAssociatedTracks its seed
    /// track is drawn too.
    static DisplayList FromClusters(const ClusterList &clusterList, const std::string &name, const Color color,
                                    const bool showAssociatedTracks);

    /// Each vertex is a cross.
    static DisplayList FromVertices(const VertexList &vertexList, const std::string &name, const Color color);

    /// Each pfo is the hits of its clusters and its tracks; with showVertices its vertices are drawn as crosses, and
    /// with displayPfoHierarchy a line joins its first vertex (or, without one, the origin) to each cluster's centroid.
    static DisplayList FromPfos(const PfoList &pfoList, const std::string &name, const Color color, const bool showVertices,
                                const bool displayPfoHierarchy);

    Kind GetKind() const { return m_kind; }
    const std::string &GetName() const { return m_name; }
    Color GetColor() const { return m_color; }

    /// The number of elements of the list handed over; MC particles left out by suppression count here too.
    std::size_t GetNListElements() const { return m_nListElements; }

    const std::vector<Element> &GetElements() const { return m_elements; }
    const std::vector<Point> &GetHits() const { return m_hits; }
    const std::vector<Segment> &GetSegments() const { return m_segments; }
    const std::vector<Point> &GetVertices() const { return m_vertices; }

    /// Whether the list's elements are drawn in colours of their own rather than all in the list's colour.
    bool HasElementColors() const;

    /// "calo hits", "tracks", "mc particles", "clusters", "vertices" or "pfos".
    const char *GetKindNoun() const;

    /// "hit", "track", "mc particle", "cluster", "vertex" or "pfo".
    const char *GetElementNoun() const;

private:
    DisplayList(const Kind kind, const std::string &name, const Color color, const std::size_t nListElements);

    Element &BeginElement();
    void AddHit(Element &element, const Point &point);
    void AddSegment(Element &element, const Point &start, const Point &end);
    void AddVertex(Element &element, const Point &point);
    void AssignColors();

    Kind m_kind;
    std::string m_name;
    Color m_color;
    std::size_t m_nListElements;
    std::vector<Element> m_elements;
    std::vector<Point> m_hits;
    std::vector<Segment> m_segments;
    std::vector<Point> m_vertices;
};

} // namespace kestova
