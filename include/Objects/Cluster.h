#pragma once

#include "Kestova/ObjectCreation.h"
#include "Objects/CartesianVector.h"
#include "Objects/PositionIndexLink.h"

#include <utility>
#include <vector>

namespace kestova
{

class ObjectAccess;
template <typename T>
class PositionIndex;

/// A cluster of calorimeter hits; available while no pfo holds it. It keeps, per pseudo layer, the running sums of
/// its hits' positions, and the centroid of its inner pseudo layer up to date as hits join or leave, so that reading
/// that centroid costs nothing.
class Cluster
{
public:
    Cluster(const Cluster &) = delete;
    Cluster &operator=(const Cluster &) = delete;
    virtual ~Cluster() = default;

    unsigned int GetNCaloHits() const { return static_cast<unsigned int>(m_caloHitList.size()); }
    unsigned int GetNIsolatedCaloHits() const { return static_cast<unsigned int>(m_isolatedCaloHitList.size()); }

    /// The hits, in the order in which they joined.
    const CaloHitList &GetCaloHitList() const { return m_caloHitList; }
    const CaloHitList &GetIsolatedCaloHitList() const { return m_isolatedCaloHitList; }

    /// Throw STATUS_CODE_NOT_INITIALIZED while the cluster holds no hit.
    unsigned int GetInnerPseudoLayer() const
    {
        // The searches read this for every candidate: the plain copy spares a load through the input value's pointer.
        if (!m_innerPseudoLayer.IsInitialized())
            throw StatusCodeException(STATUS_CODE_NOT_INITIALIZED);

        return m_innerLayer;
    }

    unsigned int GetOuterPseudoLayer() const { return m_outerPseudoLayer.Get(); }

    /// Mean position of the cluster's hits in a pseudo layer; throws STATUS_CODE_NOT_FOUND for a layer without hits.
    CartesianVector GetCentroid(const unsigned int pseudoLayer) const
    {
        if (m_innerPseudoLayer.IsInitialized() && (pseudoLayer == m_innerLayer))
            return m_innerCentroid;

        return this->GetCentroidOfOtherLayer(pseudoLayer);
    }

    /// Sums of the hits' energies, kept in double precision and given in single precision.
    float GetElectromagneticEnergy() const { return static_cast<float>(m_electromagneticEnergy); }
    float GetHadronicEnergy() const { return static_cast<float>(m_hadronicEnergy); }
    float GetInputEnergy() const { return static_cast<float>(m_inputEnergy); }

    /// The cluster's particle code (PDG numbering); 0 until changed through its metadata.
    int GetParticleId() const { return m_particleId; }

    /// The track that seeded the cluster, or null.
    const Track *GetTrackSeed() const { return m_pTrackSeed; }

    /// Energies after the framework's electromagnetic or hadronic chain of energy-correction plugins. When a plugin of
    /// the chain fails, the uncorrected energy is given; EnergyCorrections::MakeEnergyCorrections reports the failure.
    float GetCorrectedElectromagneticEnergy(const Kestova &kestova) const;
    float GetCorrectedHadronicEnergy(const Kestova &kestova) const;

private:
    struct LayerSums
    {
        double m_x = 0.;
        double m_y = 0.;
        double m_z = 0.;
        unsigned int m_nHits = 0;
    };

    explicit Cluster(const object_creation::ClusterParameters &parameters);

    void AddCaloHit(const CaloHit *const pCaloHit);
    void RemoveCaloHit(const CaloHit *const pCaloHit);
    void AddIsolatedCaloHit(const CaloHit *const pCaloHit);
    void UpdateLayerBounds();
    CartesianVector GetCentroidOfOtherLayer(const unsigned int pseudoLayer) const;
    static CartesianVector Mean(const LayerSums &layerSums);
    LayerSums &GetLayerSums(const unsigned int pseudoLayer);

    // What a nearest-cluster search reads of each candidate comes first, so that it shares a cache line with the
    // object's start.
    InputUInt m_innerPseudoLayer;
    unsigned int m_innerLayer = 0; ///< the inner pseudo layer's value, kept equal to it while it is set
    CartesianVector m_innerCentroid{0.f, 0.f, 0.f};
    CaloHitList m_caloHitList;
    CaloHitList m_isolatedCaloHitList;
    std::vector<std::pair<unsigned int, LayerSums>> m_layerSums; ///< sorted by pseudo layer
    InputUInt m_outerPseudoLayer;
    double m_electromagneticEnergy = 0.;
    double m_hadronicEnergy = 0.;
    double m_inputEnergy = 0.;
    int m_particleId = 0;
    const Track *m_pTrackSeed = nullptr;
    bool m_isAvailable = true;
    PositionIndexLink m_indexLink;

    friend class ObjectAccess;
    friend class PositionIndex<Cluster>;
    friend class KestovaObjectFactory<object_creation::ClusterParameters, Cluster>;
};

} // namespace kestova
