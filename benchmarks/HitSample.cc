#include "HitSample.h"

#include "Api/KestovaApi.h"

#include <cmath>
#include <random>

namespace brellis_bench
{

using namespace kestova;

namespace
{

const float g_denseSideLength(40.f);
const float g_sparseWorldSideLength(10000.f);
const float g_sparseGroupSideLength(10.f);
const unsigned int g_nSparseGroups(2000);
const float g_layerThickness(4.f);

/// A float in [-0.5, 0.5) from the top 24 bits of one draw; std::uniform_real_distribution is not the same everywhere.
float Centred(std::mt19937 &generator)
{
    return static_cast<float>(generator() >> 8) * (1.f / 16777216.f) - 0.5f;
}

} // namespace

const char *HitSample::GetLayoutName(const Layout layout)
{
    return (Layout::Dense == layout) ? "dense" : "sparse";
}

HitSample::HitSample(const Layout layout, const unsigned int nHits)
{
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
        m_layers.push_back((Layout::Dense == layout) ? 0u : static_cast<unsigned int>(std::floor((z + halfWorld) / g_layerThickness)));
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
        RETURN_ON_FAILURE(KestovaApi::CreateCaloHit(kestova, parameters));
    }

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis_bench
