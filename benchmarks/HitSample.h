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
/// Blobs: calorimeter-like events of 100 layers 10 mm apart in z, each hit's layer its pseudo layer. 90 % of the
/// hits come in Gaussian blobs of 50 hits (sigma 2 mm in x and y) centred anywhere in a square of side 400 mm of a
/// layer drawn at random, 10 % are noise spread uniformly over the layers' squares, and the hits are listed layer by
/// layer, as a readout lists them, in a random order within each layer: about 11 000 clusters at 10^5 hits, with the
/// clustering limit of 8 mm.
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
        Sparse,
        Blobs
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
    void MakeBlobs(const unsigned int nHits);

    std::vector<float> m_x;
    std::vector<float> m_y;
    std::vector<float> m_z;
    std::vector<unsigned int> m_layers;
};

} // namespace brellis_bench
