/*
 * Generates reproducible hit positions and pseudo layers and feeds them to a framework event. The
 * constructor fills four parallel arrays, in which one index means the same hit; dense and sparse
 * hits come from its own loop, blobs from MakeBlobs. AddToEvent then creates the hits in index
 * order and can be called again for each new event, as it leaves the sample unchanged. Random
 * numbers are taken straight from std::mt19937, whose sequence the standard fixes, so the order of
 * the draws is part of the result.
 */
#include "HitSample.h"

#include "Api/KestovaApi.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

namespace brellis_bench
{

using namespace kestova;

namespace
{

const float g_denseSideLength(40.f);
const float g_sparseWorldSideLength(10000.f);
const float g_sparseGroupSideLength(10.f);
const unsigned int g_nSparseGroups(2000);
// Used twice: as the pseudo layer depth of the sparse layout and as the cell thickness of the hits
// in every layout.
const float g_layerThickness(4.f);
const unsigned int g_nBlobLayers(100);
const float g_blobLayerPitch(10.f);
const float g_blobSquareSide(400.f);
const float g_blobSigma(2.f);
const unsigned int g_nHitsPerBlob(50);

/// A float in [-0.5, 0.5) from the top 24 bits of one draw; std::uniform_real_distribution is not the same everywhere.
float Centred(std::mt19937 &generator)
{
    // 24 bits fit a float exactly, so nothing rounds up to 0.5: a draw of 0 gives -0.5, and a draw
    // of 2^31 gives 8388608 / 16777216 - 0.5 = 0.
    return static_cast<float>(generator() >> 8) * (1.f / 16777216.f) - 0.5f;
}

} // namespace

const char *HitSample::GetLayoutName(const Layout layout)
{
    return (Layout::Dense == layout) ? "dense" : ((Layout::Sparse == layout) ? "sparse" : "blobs");
}

HitSample::HitSample(const Layout layout, const unsigned int nHits)
{
    if (Layout::Blobs == layout)
    {
        this->MakeBlobs(nHits);
        return;
    }

    std::mt19937 generator(12345);
    std::vector<float> centres;

    if (Layout::Sparse == layout)
    {
        for (unsigned int iCoordinate = 0; iCoordinate < 3 * g_nSparseGroups; ++iCoordinate)
            centres.push_back(Centred(generator) * g_sparseWorldSideLength);
    }

    m_x.reserve(nHits);
    m_y.reserve(nHits);
    m_z.reserve(nHits);
    m_layers.reserve(nHits);
    // Adding 5005 brings the lowest z, -5000 - 5, to zero, so the cast to unsigned below gets no
    // negative value. A hit at z = 0 lands in layer floor(5005 / 4) = 1251.
    const float halfWorld(0.5f * (g_sparseWorldSideLength + g_sparseGroupSideLength));

    for (unsigned int iHit = 0; iHit < nHits; ++iHit)
    {
        float x(0.f), y(0.f), z(0.f), side(g_denseSideLength);

        if (Layout::Sparse == layout)
        {
            const unsigned int group(generator() % g_nSparseGroups);
            x = centres[3 * group];
            y = centres[3 * group + 1];
            z = centres[3 * group + 2];
            side = g_sparseGroupSideLength;
        }

        x += Centred(generator) * side;
        y += Centred(generator) * side;
        z += Centred(generator) * side;
        m_x.push_back(x);
        m_y.push_back(y);
        m_z.push_back(z);
        m_layers.push_back((Layout::Dense == layout) ? 0u
                                                     : static_cast<unsigned int>(std::floor((z + halfWorld) / g_layerThickness)));
    }
}

StatusCode HitSample::AddToEvent(const Kestova &kestova) const
{
    object_creation::CaloHitParameters parameters;
    parameters.m_expectedDirection = CartesianVector(0.f, 0.f, 1.f);
    parameters.m_cellNormalVector = CartesianVector(0.f, 0.f, 1.f);
    parameters.m_cellGeometry = RECTANGULAR;
    parameters.m_cellSize0 = 1.f;
    parameters.m_cellSize1 = 1.f;
    parameters.m_cellThickness = g_layerThickness;
    parameters.m_nCellRadiationLengths = 1.f;
    parameters.m_nCellInteractionLengths = 1.f;
    parameters.m_time = 0.f;
    parameters.m_inputEnergy = 1.f;
    parameters.m_mipEquivalentEnergy = 1.f;
    parameters.m_electromagneticEnergy = 1.f;
    parameters.m_hadronicEnergy = 1.f;
    parameters.m_isDigital = false;
    parameters.m_hitType = ECAL;
    parameters.m_hitRegion = BARREL;
    parameters.m_isInOuterSamplingLayer = false;
    parameters.m_pParentAddress = static_cast<const void *>(nullptr);

    for (unsigned int iHit = 0; iHit < this->GetNHits(); ++iHit)
    {
        parameters.m_positionVector = CartesianVector(m_x[iHit], m_y[iHit], m_z[iHit]);
        parameters.m_layer = m_layers[iHit];
        // A refused hit ends the loop, with the hits before it already handed over.
        RETURN_ON_FAILURE(KestovaApi::CreateCaloHit(kestova, parameters));
    }

    return STATUS_CODE_SUCCESS;
}

void HitSample::MakeBlobs(const unsigned int nHits)
{
    std::mt19937 generator(12345);
    // Adding 0.5 before the cast rounds to the nearest whole blob: 1000 hits give 18.5, hence 18
    // blobs with 900 hits, which leaves 100 noise hits.
    const unsigned int nBlobs(static_cast<unsigned int>(0.9 * nHits / g_nHitsPerBlob + 0.5));
    const unsigned int nNoiseHits(nHits - nBlobs * g_nHitsPerBlob);

    const auto add = [&](const float x, const float y, const unsigned int layer)
    {
        m_x.push_back(x);
        m_y.push_back(y);
        m_z.push_back(g_blobLayerPitch * static_cast<float>(layer));
        m_layers.push_back(layer);
    };

    for (unsigned int iBlob = 0; iBlob < nBlobs; ++iBlob)
    {
        const unsigned int layer(generator() % g_nBlobLayers);
        const float centreX(Centred(generator) * g_blobSquareSide), centreY(Centred(generator) * g_blobSquareSide);

        // Box-Muller, on draws of our own: the standard normal distribution is not the same everywhere.
        for (unsigned int iHit = 0; iHit < g_nHitsPerBlob; ++iHit)
        {
            // Centred + 0.5 lies in [0, 1), so the logarithm gets a value in (0, 1] and stays
            // finite.
            const double radius(g_blobSigma * std::sqrt(-2. * std::log(1. - (Centred(generator) + 0.5))));
            const double angle(2. * 3.14159265358979323846 * (Centred(generator) + 0.5));
            add(centreX + static_cast<float>(radius * std::cos(angle)), centreY + static_cast<float>(radius * std::sin(angle)),
                layer);
        }
    }

    for (unsigned int iHit = 0; iHit < nNoiseHits; ++iHit)
    {
        const unsigned int layer(generator() % g_nBlobLayers);
        // Drawn into variables first: the order in which function arguments are evaluated is
        // unspecified, so draws inside the call could swap x and y between compilers.
        const float x(Centred(generator) * g_blobSquareSide), y(Centred(generator) * g_blobSquareSide);
        add(x, y, layer);
    }

    // Listed layer by layer, as a readout lists them, in a random order within each layer.
    std::vector<unsigned int> order(nHits);

    for (unsigned int iHit = 0; iHit < nHits; ++iHit)
        order[iHit] = iHit;

    // A Fisher-Yates shuffle written out, because std::shuffle may use the generator differently
    // in each library.
    for (unsigned int iHit = nHits; iHit > 1; --iHit)
        std::swap(order[iHit - 1], order[generator() % iHit]);

    // The sort must be stable, or hits of the same layer would lose their shuffled order.
    std::stable_sort(order.begin(), order.end(),
                     [this](const unsigned int lhs, const unsigned int rhs) { return m_layers[lhs] < m_layers[rhs]; });
    // order[i] is the old index of the hit that moves to place i. The loop reads from copies, as
    // it would otherwise overwrite values that a later place still needs.
    const std::vector<float> x(m_x), y(m_y), z(m_z);
    const std::vector<unsigned int> layers(m_layers);

    for (unsigned int iHit = 0; iHit < nHits; ++iHit)
    {
        m_x[iHit] = x[order[iHit]];
        m_y[iHit] = y[order[iHit]];
        m_z[iHit] = z[order[iHit]];
        m_layers[iHit] = layers[order[iHit]];
    }
}

} // namespace brellis_bench
