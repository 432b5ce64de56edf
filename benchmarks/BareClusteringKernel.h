#pragma once

#include "HitSample.h"

#include <vector>

namespace brellis_bench
{

/// The greedy clustering of CreateClustersAlgorithm on flat arrays, without the framework: the lower bound against
/// which the library's cost is judged.
///
/// It repeats the library's arithmetic exactly: squared distances in single precision as ((dx*dx + dy*dy) + dz*dz)
/// from the hit to each cluster's inner-layer centroid, the limit squared once in single precision, a strict
/// comparison so that the first cluster in creation order wins a tie, and centroids from double-precision position
/// sums whose mean is cast to float, as the framework's clusters keep them. Hits are only ever added during the pass,
/// so only the sums of each cluster's inner layer can move its centroid: a hit in a lower layer starts that layer's
/// sums afresh, a hit in a higher layer leaves the centroid as it is.
class BareClusteringKernel
{
public:
    explicit BareClusteringKernel(const float maxClusterHitDistance);

    /// Clusters every hit of the sample, in order; the buffers are kept from run to run.
    void Run(const HitSample &hitSample);

    unsigned int GetNClusters() const { return static_cast<unsigned int>(m_centroidX.size()); }

    /// The cluster, in creation order, that each hit of the last run joined.
    const std::vector<unsigned int> &GetClusterOfHit() const { return m_clusterOfHit; }

    const std::vector<float> &GetCentroidX() const { return m_centroidX; }
    const std::vector<float> &GetCentroidY() const { return m_centroidY; }
    const std::vector<float> &GetCentroidZ() const { return m_centroidZ; }

    /// Distances computed by the last run: for each hit, the number of clusters that existed when it was searched.
    unsigned long long GetNDistanceComputations() const { return m_nDistanceComputations; }

protected:
    /// Clears the results of the last run for a run over nHits.
    void StartRun(const unsigned int nHits);

    /// Makes the hit join the cluster (a new one when the cluster number is the cluster count), as the library does.
    void Join(const unsigned int cluster, const unsigned int layer, const float x, const float y, const float z);

    void StartLayer(const unsigned int cluster, const unsigned int layer, const float x, const float y, const float z);
    void UpdateCentroid(const unsigned int cluster);

    float m_maxClusterHitDistance;
    std::vector<float> m_centroidX;
    std::vector<float> m_centroidY;
    std::vector<float> m_centroidZ;
    std::vector<unsigned int> m_innerLayer;
    std::vector<double> m_sumX;
    std::vector<double> m_sumY;
    std::vector<double> m_sumZ;
    std::vector<unsigned int> m_nInnerLayerHits;
    std::vector<unsigned int> m_clusterOfHit;
    unsigned long long m_nDistanceComputations = 0;
};

// In the header, so that both kernels' loops inline it.
inline void BareClusteringKernel::Join(const unsigned int cluster, const unsigned int layer, const float x, const float y,
                                       const float z)
{
    if (m_centroidX.size() == cluster)
    {
        for (std::vector<float> *const pVector : {&m_centroidX, &m_centroidY, &m_centroidZ})
            pVector->push_back(0.f);

        for (std::vector<double> *const pVector : {&m_sumX, &m_sumY, &m_sumZ})
            pVector->push_back(0.);

        m_innerLayer.push_back(layer);
        m_nInnerLayerHits.push_back(0);
        this->StartLayer(cluster, layer, x, y, z);
    }
    else if (layer < m_innerLayer[cluster])
    {
        this->StartLayer(cluster, layer, x, y, z);
    }
    else if (layer == m_innerLayer[cluster])
    {
        m_sumX[cluster] += x;
        m_sumY[cluster] += y;
        m_sumZ[cluster] += z;
        ++m_nInnerLayerHits[cluster];
        this->UpdateCentroid(cluster);
    }
}

} // namespace brellis_bench
