/*
 * Picks a random subset of the current hit list, saves it under the configured name and makes it
 * current for what runs next. The hits themselves are not copied or changed; the new list holds
 * the same pointers in the same order.
 */
#include "ExampleAlgorithms/SelectHitSubsetAlgorithm.h"

#include "Api/KestovaContentApi.h"
#include "Helpers/XmlHelper.h"
#include "Kestova/Kestova.h"

#include <iostream>
#include <limits>

namespace brellis
{

using namespace kestova;

Algorithm *SelectHitSubsetAlgorithm::Factory::CreateAlgorithm() const
{
    return new SelectHitSubsetAlgorithm;
}

SelectHitSubsetAlgorithm::SelectHitSubsetAlgorithm() :
    m_hitSelectionFraction(1.f), m_randomEngine(ExampleRandomEngine::DEFAULT_SEED)
{
}

StatusCode SelectHitSubsetAlgorithm::Run()
{
    // A run that seeds per event makes this event's draws independent of the events before it (docs/design.md).
    if (this->GetKestova().GetSettings()->ShouldSeedRandomEnginesPerEvent())
        m_randomEngine.SeedForEvent(this->GetKestova().GetEventNumber());

    const CaloHitList *pCaloHitList(nullptr);
    RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pCaloHitList));

    CaloHitList selectedCaloHitList;

    for (const CaloHit *const pCaloHit : *pCaloHitList)
    {
        // One draw is made per hit, kept or not. With a fraction of 0.3, a draw of 0.2 keeps the
        // hit and 0.5 leaves it out, so the size of the subset varies around that share.
        if (m_randomEngine.DrawUniform() < m_hitSelectionFraction)
            selectedCaloHitList.push_back(pCaloHit);
    }

    RETURN_ON_FAILURE(KestovaContentApi::SaveList(*this, selectedCaloHitList, m_outputListName));
    // Needs the save before it, because the list is looked up by the name it was saved under.
    RETURN_ON_FAILURE(KestovaContentApi::ReplaceCurrentList<CaloHit>(*this, m_outputListName));

    return STATUS_CODE_SUCCESS;
}

StatusCode SelectHitSubsetAlgorithm::ReadSettings(const TiXmlHandle xmlHandle)
{
    RETURN_ON_FAILURE(XmlHelper::ReadValue(xmlHandle, "HitSelectionFraction", m_hitSelectionFraction));

    const float epsilon(std::numeric_limits<float>::epsilon());

    // Accepts fractions from epsilon up to 1 plus epsilon, which allows for rounding at the top: 1
    // passes, while 0, -0.2 and 1.5 are refused.
    if ((m_hitSelectionFraction < epsilon) || (m_hitSelectionFraction - 1.f > epsilon))
    {
        std::cout << "SelectHitSubsetAlgorithm: invalid hit selection fraction specified " << m_hitSelectionFraction << std::endl;
        return STATUS_CODE_INVALID_PARAMETER;
    }

    RETURN_ON_FAILURE(XmlHelper::ReadValue(xmlHandle, "OutputListName", m_outputListName));

    return STATUS_CODE_SUCCESS;
}

} // namespace brellis
