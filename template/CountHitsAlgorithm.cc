#include "CountHitsAlgorithm.h"

#include "Api/KestovaContentApi.h"
#include "Helpers/XmlHelper.h"
#include "Objects/CaloHit.h"

#include <iostream>

namespace my_content
{

using namespace kestova;

Algorithm *CountHitsAlgorithm::Factory::CreateAlgorithm() const
{
    return new CountHitsAlgorithm;
}

// The constructor gives every setting its default.
CountHitsAlgorithm::CountHitsAlgorithm() : m_minHitEnergy(0.f) {}

StatusCode CountHitsAlgorithm::ReadSettings(const TiXmlHandle xmlHandle)
{
    // An optional setting: absent, it keeps its default. A required one would stand inside RETURN_ON_FAILURE instead.
    RETURN_ON_FAILURE_EXCEPT_NOT_FOUND(XmlHelper::ReadValue(xmlHandle, "MinHitEnergy", m_minHitEnergy));

    return STATUS_CODE_SUCCESS;
}

StatusCode CountHitsAlgorithm::Run()
{
    const CaloHitList *pCaloHitList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pCaloHitList));

    unsigned int nCountedHits(0);

    for (const CaloHit *const pCaloHit : *pCaloHitList)
    {
        if (pCaloHit->GetInputEnergy() >= m_minHitEnergy)
            ++nCountedHits;
    }

    std::cout << "--- " << this->GetInstanceName() << ": " << nCountedHits << " of " << pCaloHitList->size()
              << " hits have at least " << m_minHitEnergy << " GeV" << std::endl;

    return STATUS_CODE_SUCCESS;
}

} // namespace my_content
