#pragma once

#include "Kestova/Kestova.h"
#include "Kestova/StatusCodes.h"

#include <vector>

namespace brellis_bench
{

/// The hits of one benchmark event on flat arrays, made from a fixed seed so that the framework and the bare kernel
/// see the same positions and layers.
///
/// Dense: every hit in one cube of side 40 mm at the origin, all in pseudo layer 0, which the clustering covers with
/// 9 clusters whatever the number of hits.
/// Sparse: each hit in one of 2000 cubes of side 10 mm, drawn at random in a world of side 10 m, in pseudo layers 4 mm
/// thick in z, so that an event of many hits gives about 2000 clusters.
///
/// The dense group has one layer because the centroid that the clustering compares is that of a cluster's inner
/// layer: with layers 4 mm thick, every hit that opens a lower layer moves its cluster's centroid onto itself, the
/// cube never stays covered, and the cluster count keeps growing with the hits (23, 71, 167 and 268 clusters for 10^3
/// to 10^6 hits in a cube of side 30 mm), so the cost per hit would grow with it.
class HitSample
{
public:
    enum class Layout
    {
        Dense,
        Sparse
    };

    static const char *GetLayoutName(const Layout layout);

    HitSample(const Layout layout, const unsigned int nHits);

    unsigned int GetNHits() const { return static_cast<unsigned int>(m_x.size()); }
    const std::vector<float> &GetX() const { return m_x; }
    const std::vector<float> &GetY() const { return m_y; }
    const std::vector<float> &GetZ() const { return m_z; }
    const std::vector<unsigned int> &GetLayers() const { return m_layers; }

    /// Adds the hits, in order, to the current event of the instance through KestovaApi::CreateCaloHit.
    kestova::StatusCode AddToEvent(const kestova::Kestova &kestova) const;

private:
    std::vector<float> m_x;
    std::vector<float> m_y;
    std::vector<float> m_z;
    std::vector<unsigned int> m_layers;
};

} // namespace brellis_bench
