#include "EventIndependence.h"

#include "Api/KestovaApi.h"
#include "Xml/tinyxml.h"

namespace brellis_run
{

using namespace kestova;

namespace
{

/// Whether the registered algorithm type carries a random engine from event to event unless the run seeds random
/// engines per event ("CreateAdditionalCaloHits", "SelectHitSubset"): its draws for an event then depend on every
/// event that the same instance processed before, so its events cannot be split among instances or slices.
bool CarriesRandomEngineAcrossEvents(const std::string &algorithmType)
{
    return ("CreateAdditionalCaloHits" == algorithmType) || ("SelectHitSubset" == algorithmType);
}

/// The first <algorithm> element, at any depth, of a type that carries a random engine across events; null if none.
const TiXmlElement *FindEventToEventState(const TiXmlElement *const pXmlElement)
{
    for (const TiXmlElement *pChild = pXmlElement->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
    {
        const char *const pType(pChild->Attribute("type"));

        if (("algorithm" == pChild->ValueStr()) && pType && CarriesRandomEngineAcrossEvents(pType))
            return pChild;

        if (const TiXmlElement *const pFound = FindEventToEventState(pChild))
            return pFound;
    }

    return nullptr;
}

} // namespace

bool CheckEventsCanBeSplit(const Kestova &kestova, const std::string &configFileName, const std::string &splitOption,
                           std::string &errorMessage)
{
    if (kestova.GetSettings()->ShouldSeedRandomEnginesPerEvent())
        return true;

    TiXmlDocument document;
    document.Parse(KestovaApi::GetRunConfigurationText(kestova).c_str());
    const TiXmlElement *const pRootElement(document.RootElement());
    const TiXmlElement *const pFound(pRootElement ? FindEventToEventState(pRootElement) : nullptr);

    if (!pFound)
        return true;

    errorMessage = configFileName + ": line " + std::to_string(pFound->Row()) + ": <algorithm type=\"" +
                   pFound->Attribute("type") + "\">: its random engine runs on from event to event, so with " + splitOption +
                   " its draws would not be those of the whole run; set <SeedRandomEnginesPerEvent>true"
                   "</SeedRandomEnginesPerEvent> in the run configuration to seed each event's draws from its number";
    return false;
}

} // namespace brellis_run
