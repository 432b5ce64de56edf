/*
 * Assigns each hit, in sample order, to the closest cluster centroid under the distance limit, or
 * to a new cluster, by scanning every centroid made so far. Run first empties the shared arrays
 * through StartRun, then alternates one search with one Join. Join may move the centroid that the
 * next search reads, so the outcome depends on the order of the hits.
 */
#include "BareClusteringKernel.h"

namespace brellis_bench
{

BareClusteringKernel::BareClusteringKernel(const float maxClusterHitDistance) : m_maxClusterHitDistance(maxClusterHitDistance) {}

void BareClusteringKernel::Run(const HitSample &hitSample)
{
    const unsigned int nHits(hitSample.GetNHits());
    const float *const pX(hitSample.GetX().data());
    const float *const pY(hitSample.GetY().data());
    const float *const pZ(hitSample.GetZ().data());
    const unsigned int *const pLayers(hitSample.GetLayers().data());
    const float maxDistanceSquared(m_maxClusterHitDistance * m_maxClusterHitDistance);

    this->StartRun(nHits);

    for (unsigned int iHit = 0; iHit < nHits; ++iHit)
    {
        const float x(pX[iHit]), y(pY[iHit]), z(pZ[iHit]);
        const unsigned int nClusters(static_cast<unsigned int>(m_centroidX.size()));
        // The pointers are taken again for each hit because Join may append a cluster and
        // reallocate the vectors.
        const float *const pCentroidX(m_centroidX.data());
        const float *const pCentroidY(m_centroidY.data());
        const float *const pCentroidZ(m_centroidZ.data());
        float closestDistanceSquared(maxDistanceSquared);
        // The cluster count stands for "none found": Join reads that number as a request for a new
        // cluster. With a limit of 5, a hit at distance exactly 5 fails 25 < 25 and starts its own
        // cluster.
        unsigned int closestCluster(nClusters);

        for (unsigned int iCluster = 0; iCluster < nClusters; ++iCluster)
        {
            const float dx(x - pCentroidX[iCluster]), dy(y - pCentroidY[iCluster]), dz(z - pCentroidZ[iCluster]);
            const float distanceSquared(((dx * dx) + (dy * dy)) + (dz * dz));

            if (distanceSquared < closestDistanceSquared)
            {
                closestDistanceSquared = distanceSquared;
                closestCluster = iCluster;
            }
        }

        m_nDistanceComputations += nClusters;
        m_clusterOfHit[iHit] = closestCluster;
        this->Join(closestCluster, pLayers[iHit], x, y, z);
    }
}

void BareClusteringKernel::StartRun(const unsigned int nHits)
{
    for (std::vector<float> *const pVector : {&m_centroidX, &m_centroidY, &m_centroidZ})
        pVector->clear();

    for (std::vector<double> *const pVector : {&m_sumX, &m_sumY, &m_sumZ})
        pVector->clear();

    m_innerLayer.clear();
    m_nInnerLayerHits.clear();
    // Values from the last run may survive the resize; Run overwrites each entry.
    m_clusterOfHit.resize(nHits);
    m_nDistanceComputations = 0;
}

void BareClusteringKernel::StartLayer(const unsigned int cluster, const unsigned int layer, const float x, const float y,
                                      const float z)
{
    // Positions summed for the former inner layer are dropped. If layer 4 hits at x = 10 and 12
    // gave a centroid of 11, a layer 3 hit at x = 20 moves it to 20.
    m_innerLayer[cluster] = layer;
    m_sumX[cluster] = 0.;
    m_sumY[cluster] = 0.;
    m_sumZ[cluster] = 0.;
    m_sumX[cluster] += x;
    m_sumY[cluster] += y;
    m_sumZ[cluster] += z;
    m_nInnerLayerHits[cluster] = 1;
    this->UpdateCentroid(cluster);
}

void BareClusteringKernel::UpdateCentroid(const unsigned int cluster)
{
    // The count is at least 1 here, since StartLayer sets it to 1 and Join increments it before
    // calling.
    const double nHits(static_cast<double>(m_nInnerLayerHits[cluster]));
    m_centroidX[cluster] = static_cast<float>(m_sumX[cluster] / nHits);
    m_centroidY[cluster] = static_cast<float>(m_sumY[cluster] / nHits);
    m_centroidZ[cluster] = static_cast<float>(m_sumZ[cluster] / nHits);
}

} // namespace brellis_bench
