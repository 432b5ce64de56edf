/*
 * Flattens lists of event objects into plain points, segments and coloured elements for display.
 * Each From... function opens an element with BeginElement, fills in its energy, particle code and
 * counts where the object has them, adds its geometry, and calls AssignColors once at the end. The
 * hits, segments and vertices of all elements lie in three shared arrays, and an element knows its
 * share only as a first index and a count. Elements must therefore be built one after the other,
 * each finished before the next begins. Colours come last because AUTOENERGY needs the largest
 * energy of the whole list.
 */
#include "DisplayList.h"

#include "ColorPalette.h"
#include "Objects/CaloHit.h"
#include "Objects/Cluster.h"
#include "Objects/MCParticle.h"
#include "Objects/ParticleFlowObject.h"
#include "Objects/Track.h"
#include "Objects/Vertex.h"

#include <algorithm>
#include <cmath>

namespace kestova
{

namespace
{

DisplayList::Point ToPoint(const CartesianVector &vector)
{
    return DisplayList::Point{vector.GetX(), vector.GetY(), vector.GetZ()};
}

// The relativistic energy, the root of p squared plus m squared, with the momentum taken at the
// Dca: a momentum of 3 and a mass of 4 give 5.
float GetTrackEnergy(const Track &track)
{
    const float mass(track.GetMass());
    return std::sqrt(track.GetMomentumAtDca().GetMagnitudeSquared() + mass * mass);
}

} // namespace

// nListElements is the size of the source list, which exceeds the number of elements when
// FromMCParticles leaves particles out.
DisplayList::DisplayList(const Kind kind, const std::string &name, const Color color, const std::size_t nListElements) :
    m_kind(kind), m_name(name), m_color(color), m_nListElements(nListElements)
{
}

DisplayList DisplayList::FromCaloHits(const CaloHitList &caloHitList, const std::string &name, const Color color)
{
    DisplayList displayList(CALO_HITS, name, color, caloHitList.size());
    // Each hit becomes one element with one point, so both arrays reach exactly the size of the
    // list and never reallocate while it is filled.
    displayList.m_elements.reserve(caloHitList.size());
    displayList.m_hits.reserve(caloHitList.size());

    for (const CaloHit *const pCaloHit : caloHitList)
    {
        Element &element(displayList.BeginElement());
        element.m_energy = pCaloHit->GetInputEnergy();
        element.m_hasEnergy = true;
        element.m_nCaloHits = 1;
        displayList.AddHit(element, ToPoint(pCaloHit->GetPositionVector()));
    }

    displayList.AssignColors();
    return displayList;
}

DisplayList DisplayList::FromTracks(const TrackList &trackList, const std::string &name, const Color color)
{
    DisplayList displayList(TRACKS, name, color, trackList.size());

    for (const Track *const pTrack : trackList)
    {
        Element &element(displayList.BeginElement());
        element.m_energy = GetTrackEnergy(*pTrack);
        element.m_hasEnergy = true;
        element.m_particleId = pTrack->GetParticleId();
        element.m_hasParticleId = true;
        displayList.AddSegment(element, ToPoint(pTrack->GetPositionAtStart()), ToPoint(pTrack->GetPositionAtEnd()));
    }

    displayList.AssignColors();
    return displayList;
}

DisplayList DisplayList::FromMCParticles(const MCParticleList &mcParticleList, const std::string &name, const Color color,
                                         const std::map<int, float> *const pParticleSuppressionMap)
{
    DisplayList displayList(MC_PARTICLES, name, color, mcParticleList.size());

    for (const MCParticle *const pMCParticle : mcParticleList)
    {
        // A null map suppresses nothing. The lookup uses the signed particle code, so an entry for
        // 11 leaves -11 alone, and a code without an entry is always kept. The comparison is
        // strict: with 22 mapped to 0.5, a particle of energy 0.25 is dropped and one of exactly
        // 0.5 stays.
        if (pParticleSuppressionMap)
        {
            const auto iter(pParticleSuppressionMap->find(pMCParticle->GetParticleId()));

            if ((iter != pParticleSuppressionMap->end()) && (pMCParticle->GetEnergy() < iter->second))
                continue;
        }

        // Begun only after the suppression test, so a dropped particle leaves no empty element and
        // uses up no colour of the cycle.
        Element &element(displayList.BeginElement());
        element.m_energy = pMCParticle->GetEnergy();
        element.m_hasEnergy = true;
        element.m_particleId = pMCParticle->GetParticleId();
        element.m_hasParticleId = true;
        displayList.AddSegment(element, ToPoint(pMCParticle->GetVertex()), ToPoint(pMCParticle->GetEndpoint()));
    }

    displayList.AssignColors();
    return displayList;
}

DisplayList DisplayList::FromClusters(const ClusterList &clusterList, const std::string &name, const Color color,
                                      const bool showAssociatedTracks)
{
    DisplayList displayList(CLUSTERS, name, color, clusterList.size());

    for (const Cluster *const pCluster : clusterList)
    {
        Element &element(displayList.BeginElement());
        element.m_energy = pCluster->GetInputEnergy();
        element.m_hasEnergy = true;
        element.m_particleId = pCluster->GetParticleId();
        element.m_hasParticleId = true;
        element.m_nCaloHits = pCluster->GetNCaloHits();

        for (const CaloHit *const pCaloHit : pCluster->GetCaloHitList())
            displayList.AddHit(element, ToPoint(pCaloHit->GetPositionVector()));

        // Isolated hits join the same element directly after the others, so that its hits remain
        // one unbroken range.
        for (const CaloHit *const pCaloHit : pCluster->GetIsolatedCaloHitList())
            displayList.AddHit(element, ToPoint(pCaloHit->GetPositionVector()));

        // A cluster without a track seed gives null here and gets no segment. The track is added
        // to the cluster's element, not as an element of its own, so it does not shift the colours
        // of later clusters.
        const Track *const pTrack(pCluster->GetTrackSeed());

        if (showAssociatedTracks && pTrack)
            displayList.AddSegment(element, ToPoint(pTrack->GetPositionAtStart()), ToPoint(pTrack->GetPositionAtEnd()));
    }

    displayList.AssignColors();
    return displayList;
}

DisplayList DisplayList::FromVertices(const VertexList &vertexList, const std::string &name, const Color color)
{
    DisplayList displayList(VERTICES, name, color, vertexList.size());

    for (const Vertex *const pVertex : vertexList)
    {
        // No energy or particle code is set, so AUTOID and AUTOENERGY both fall back to the cycle
        // of colours for vertices.
        Element &element(displayList.BeginElement());
        displayList.AddVertex(element, ToPoint(pVertex->GetPosition()));
    }

    displayList.AssignColors();
    return displayList;
}

DisplayList DisplayList::FromPfos(const PfoList &pfoList, const std::string &name, const Color color, const bool showVertices,
                                  const bool displayPfoHierarchy)
{
    DisplayList displayList(PFOS, name, color, pfoList.size());

    for (const ParticleFlowObject *const pPfo : pfoList)
    {
        Element &element(displayList.BeginElement());
        element.m_energy = pPfo->GetEnergy();
        element.m_hasEnergy = true;
        element.m_particleId = pPfo->GetParticleId();
        element.m_hasParticleId = true;
        element.m_nClusters = static_cast<unsigned int>(pPfo->GetClusterList().size());

        const VertexList &vertexList(pPfo->GetVertexList());
        // Start of the hierarchy segments: the pfo's first vertex, or the coordinate origin when
        // it has none. It is used even when showVertices is false.
        const Point origin(vertexList.empty() ? Point{0.f, 0.f, 0.f} : ToPoint(vertexList.front()->GetPosition()));

        for (const Cluster *const pCluster : pPfo->GetClusterList())
        {
            // Summed over the pfo's clusters, whereas m_nHits counts the points actually added
            // through AddHit.
            element.m_nCaloHits += pCluster->GetNCaloHits();
            double sumX(0.), sumY(0.), sumZ(0.);

            for (const CaloHit *const pCaloHit : pCluster->GetCaloHitList())
            {
                const Point point(ToPoint(pCaloHit->GetPositionVector()));
                displayList.AddHit(element, point);
                sumX += point.m_x;
                sumY += point.m_y;
                sumZ += point.m_z;
            }

            // The centroid is the plain mean of the hit positions, not weighted by energy: hits at
            // x = 1, 2 and 6 give 3. A cluster that reports no hits is skipped below, which avoids
            // dividing by zero.
            const double nHits(static_cast<double>(pCluster->GetNCaloHits()));

            if (displayPfoHierarchy && (nHits > 0.))
            {
                const Point centroid{static_cast<float>(sumX / nHits), static_cast<float>(sumY / nHits),
                                     static_cast<float>(sumZ / nHits)};
                displayList.AddSegment(element, origin, centroid);
            }
        }

        // Track segments follow the centroid segments in the same range of the element, so nothing
        // stored here tells the two apart.
        for (const Track *const pTrack : pPfo->GetTrackList())
            displayList.AddSegment(element, ToPoint(pTrack->GetPositionAtStart()), ToPoint(pTrack->GetPositionAtEnd()));

        if (showVertices)
        {
            for (const Vertex *const pVertex : vertexList)
                displayList.AddVertex(element, ToPoint(pVertex->GetPosition()));
        }
    }

    displayList.AssignColors();
    return displayList;
}

// Goes by the requested colour alone: true means that AssignColors chose a colour per element,
// false that they all share one.
bool DisplayList::HasElementColors() const
{
    return ColorPalette::IsAutomatic(m_color);
}

const char *DisplayList::GetKindNoun() const
{
    switch (m_kind)
    {
    case CALO_HITS:
        return "calo hits";
    case TRACKS:
        return "tracks";
    case MC_PARTICLES:
        return "mc particles";
    case CLUSTERS:
        return "clusters";
    case VERTICES:
        return "vertices";
    case PFOS:
        return "pfos";
    }

    // Reached only by a value outside the cases above; the caller then gets an empty string, never
    // null.
    return "";
}

const char *DisplayList::GetElementNoun() const
{
    switch (m_kind)
    {
    case CALO_HITS:
        return "hit";
    case TRACKS:
        return "track";
    case MC_PARTICLES:
        return "mc particle";
    case CLUSTERS:
        return "cluster";
    case VERTICES:
        return "vertex";
    case PFOS:
        return "pfo";
    }

    return "";
}

// Records the present array sizes as the start of the new element's ranges. If the first element
// took 3 hits, the second starts at hit 3, and with 2 hits of its own covers 3 and 4. The returned
// reference points into m_elements and is good only until the next call, which may reallocate the
// array.
DisplayList::Element &DisplayList::BeginElement()
{
    Element element;
    element.m_firstHit = m_hits.size();
    element.m_firstSegment = m_segments.size();
    element.m_firstVertex = m_vertices.size();
    m_elements.push_back(element);
    return m_elements.back();
}

// The element must be the one begun last; a point added for an earlier one would land in the range
// of the last. The same holds for AddSegment and AddVertex.
void DisplayList::AddHit(Element &element, const Point &point)
{
    m_hits.push_back(point);
    ++element.m_nHits;
}

void DisplayList::AddSegment(Element &element, const Point &start, const Point &end)
{
    m_segments.push_back(Segment{start, end});
    ++element.m_nSegments;
}

void DisplayList::AddVertex(Element &element, const Point &point)
{
    m_vertices.push_back(point);
    ++element.m_nVertices;
}

void DisplayList::AssignColors()
{
    if (!ColorPalette::IsAutomatic(m_color))
    {
        const std::uint32_t rgb(ColorPalette::GetFixedColor(m_color));

        for (Element &element : m_elements)
            element.m_color = rgb;

        return;
    }

    // Starting from zero means that a list with no positive energy keeps a maximum of 0, for which
    // GetEnergyColor answers blue. A NaN energy leaves the maximum as it was, since std::max keeps
    // its first argument when the comparison is false.
    float maxEnergy(0.f);

    for (const Element &element : m_elements)
        maxEnergy = std::max(maxEnergy, element.m_energy);

    for (std::size_t index = 0; index < m_elements.size(); ++index)
    {
        Element &element(m_elements[index]);

        if ((m_color == AUTOID) && element.m_hasParticleId)
        {
            element.m_color = ColorPalette::GetParticleIdColor(element.m_particleId);
        }
        else if ((m_color == AUTOENERGY) && element.m_hasEnergy)
        {
            // With energies 2 and 4 the maximum is 4, so the elements get the fractions 0.5 and 1,
            // that is 0x80A07F and 0xFF0000.
            element.m_color = ColorPalette::GetEnergyColor(element.m_energy, maxEnergy);
        }
        else
        {
            // Takes AUTO and AUTOITER, and also elements that lack the code or energy their mode
            // needs. The pick depends on the position in m_elements, so the element at index 18
            // repeats the colour of the first.
            element.m_color = ColorPalette::GetIteratedColor(static_cast<unsigned int>(index));
        }
    }
}

} // namespace kestova
