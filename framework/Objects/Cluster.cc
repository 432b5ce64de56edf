/*
 * Keeps a cluster's hits together with figures derived from them: energy sums, position sums for
 * each pseudo layer, the inner and outer layer, and the centroid of the inner layer. Adding or
 * removing a hit updates these in place instead of going over all hits again. Isolated hits count
 * towards the energies but not towards layers or centroids.
 */
#include "Objects/Cluster.h"
#include "Objects/CaloHit.h"

#include <algorithm>

namespace kestova
{

// Counts the calls of Mean on this thread; as it is thread_local, each thread sees its own count.
thread_local unsigned long long g_nClusterCentroidComputations = 0;

Cluster::Cluster(const object_creation::ClusterParameters &parameters)
{
    m_caloHitList.reserve(parameters.m_caloHitList.size());

    for (const CaloHit *const pCaloHit : parameters.m_caloHitList)
        this->AddCaloHit(pCaloHit);

    for (const CaloHit *const pCaloHit : parameters.m_isolatedCaloHitList)
        this->AddIsolatedCaloHit(pCaloHit);

    if (parameters.m_pTrack.IsInitialized())
        m_pTrackSeed = parameters.m_pTrack.Get();
}

// Divides by the number of hits, so the sums passed in must hold at least one.
CartesianVector Cluster::Mean(const LayerSums &layerSums)
{
    ++g_nClusterCentroidComputations;
    const double nHits(static_cast<double>(layerSums.m_nHits));
    return CartesianVector(static_cast<float>(layerSums.m_x / nHits), static_cast<float>(layerSums.m_y / nHits),
        static_cast<float>(layerSums.m_z / nHits));
}

Cluster::LayerSums &Cluster::GetLayerSums(const unsigned int pseudoLayer)
{
    // Inserting at the lower bound keeps the entries in ascending layer order, so
    // UpdateLayerBounds can take the inner and outer layers from the two ends.
    const auto iter(std::lower_bound(m_layerSums.begin(), m_layerSums.end(), pseudoLayer,
        [](const std::pair<unsigned int, LayerSums> &entry, const unsigned int layer) { return entry.first < layer; }));

    if ((m_layerSums.end() != iter) && (iter->first == pseudoLayer))
        return iter->second;

    return m_layerSums.insert(iter, std::make_pair(pseudoLayer, LayerSums()))->second;
}

void Cluster::AddCaloHit(const CaloHit *const pCaloHit)
{
    const unsigned int pseudoLayer(pCaloHit->GetPseudoLayer());
    const CartesianVector &position(pCaloHit->GetPositionVector());
    LayerSums &layerSums(this->GetLayerSums(pseudoLayer));
    layerSums.m_x += position.GetX();
    layerSums.m_y += position.GetY();
    layerSums.m_z += position.GetZ();
    ++layerSums.m_nHits;

    m_caloHitList.push_back(pCaloHit);
    m_electromagneticEnergy += pCaloHit->GetElectromagneticEnergy();
    m_hadronicEnergy += pCaloHit->GetHadronicEnergy();
    m_inputEnergy += pCaloHit->GetInputEnergy();

    // The first test is needed because an emptied cluster has m_innerLayer 0: a first hit in layer
    // 7 would fail 7 < 0.
    if (!m_innerPseudoLayer.IsInitialized() || (pseudoLayer < m_innerLayer))
    {
        m_innerPseudoLayer = pseudoLayer;
        m_innerLayer = pseudoLayer;
    }

    if (!m_outerPseudoLayer.IsInitialized() || (pseudoLayer > m_outerPseudoLayer.Get()))
        m_outerPseudoLayer = pseudoLayer;

    // A hit that opens a new inner layer also gets here. With hits at x = 1 and 3 in layer 5 the
    // centroid has x = 2; a hit at x = 10 in layer 3 makes it 10.
    if (pseudoLayer == m_innerLayer)
        m_innerCentroid = Mean(layerSums);
}

void Cluster::AddIsolatedCaloHit(const CaloHit *const pCaloHit)
{
    m_isolatedCaloHitList.push_back(pCaloHit);
    m_electromagneticEnergy += pCaloHit->GetElectromagneticEnergy();
    m_hadronicEnergy += pCaloHit->GetHadronicEnergy();
    m_inputEnergy += pCaloHit->GetInputEnergy();
}

// Does nothing for a hit that is not in the main list, isolated hits included. The hit must still
// have the pseudo layer it was added under, since its sums are found by it.
void Cluster::RemoveCaloHit(const CaloHit *const pCaloHit)
{
    const auto hitIter(std::find(m_caloHitList.begin(), m_caloHitList.end(), pCaloHit));

    if (m_caloHitList.end() == hitIter)
        return;

    m_caloHitList.erase(hitIter);
    m_electromagneticEnergy -= pCaloHit->GetElectromagneticEnergy();
    m_hadronicEnergy -= pCaloHit->GetHadronicEnergy();
    m_inputEnergy -= pCaloHit->GetInputEnergy();

    const unsigned int pseudoLayer(pCaloHit->GetPseudoLayer());
    const CartesianVector &position(pCaloHit->GetPositionVector());
    LayerSums &layerSums(this->GetLayerSums(pseudoLayer));
    layerSums.m_x -= position.GetX();
    layerSums.m_y -= position.GetY();
    layerSums.m_z -= position.GetZ();

    // Dropping an emptied layer keeps Mean from dividing by zero and discards any rounding residue
    // in its sums.
    if (0 == --layerSums.m_nHits)
    {
        m_layerSums.erase(std::find_if(m_layerSums.begin(), m_layerSums.end(),
            [pseudoLayer](const std::pair<unsigned int, LayerSums> &entry) { return entry.first == pseudoLayer; }));
    }

    this->UpdateLayerBounds();
}

void Cluster::UpdateLayerBounds()
{
    if (m_layerSums.empty())
    {
        m_innerPseudoLayer.Reset();
        m_outerPseudoLayer.Reset();
        m_innerLayer = 0;
        m_innerCentroid = CartesianVector(0.f, 0.f, 0.f);
        return;
    }

    m_innerLayer = m_layerSums.front().first;
    m_innerPseudoLayer = m_innerLayer;
    m_outerPseudoLayer = m_layerSums.back().first;
    m_innerCentroid = Mean(m_layerSums.front().second);
}

// Computes the mean at each call and throws if no hit of the main list lies in the layer.
CartesianVector Cluster::GetCentroidOfOtherLayer(const unsigned int pseudoLayer) const
{
    for (const auto &entry : m_layerSums)
    {
        if (entry.first == pseudoLayer)
            return Mean(entry.second);
    }

    throw StatusCodeException(STATUS_CODE_NOT_FOUND);
}

} // namespace kestova
