/*
 * Gives client code its calls on a framework instance, nearly all of them by finding the
 * KestovaImpl behind the Kestova handle and passing the request on. What is decided here is mostly
 * at the edges: factories and plugins arrive as raw pointers and are taken into ownership, a run
 * configuration file is read within a size limit before its text goes the same way as one given as
 * a string, and the event number and timing can be changed only between events of a run that has
 * not ended.
 */
#include "Api/KestovaApi.h"

#include "Configuration/XmlParsing.h"
#include "Instance/KestovaImpl.h"
#include "Objects/ObjectAccess.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace kestova
{

// Ownership passes with the call: the pointer goes straight into a unique_ptr, so it must come
// from new, and the caller must not delete it afterwards, whatever status comes back.
StatusCode KestovaApi::RegisterAlgorithmFactory(const Kestova &kestova, const std::string &algorithmType,
    AlgorithmFactory *const pAlgorithmFactory, const EventToEventState eventToEventState, const std::string &description)
{
    return KestovaImpl::Of(kestova).RegisterAlgorithmFactory(
        algorithmType, std::unique_ptr<AlgorithmFactory>(pAlgorithmFactory), eventToEventState, description);
}

StatusCode KestovaApi::RegisterAlgorithmFactory(const Kestova &kestova, const std::string &algorithmType,
    AlgorithmFactory *const pAlgorithmFactory)
{
    // A type registered without a word on its state between events is recorded as UNDECLARED, not
    // as one that keeps none. The description takes its default.
    return RegisterAlgorithmFactory(kestova, algorithmType, pAlgorithmFactory, EventToEventState::UNDECLARED);
}

StatusCode KestovaApi::RegisterAlgorithmToolFactory(const Kestova &kestova, const std::string &algorithmToolType,
    AlgorithmToolFactory *const pAlgorithmToolFactory, const EventToEventState eventToEventState,
    const std::string &description)
{
    return KestovaImpl::Of(kestova).RegisterAlgorithmToolFactory(
        algorithmToolType, std::unique_ptr<AlgorithmToolFactory>(pAlgorithmToolFactory), eventToEventState, description);
}

StatusCode KestovaApi::RegisterAlgorithmToolFactory(const Kestova &kestova, const std::string &algorithmToolType,
    AlgorithmToolFactory *const pAlgorithmToolFactory)
{
    return RegisterAlgorithmToolFactory(kestova, algorithmToolType, pAlgorithmToolFactory, EventToEventState::UNDECLARED);
}

// As with the factories, the plugin belongs to the framework from the call on, even when the
// registration is refused. The same holds for the two other kinds of plugin below.
StatusCode KestovaApi::RegisterPseudoLayerPlugin(const Kestova &kestova, const std::string &pluginName,
    PseudoLayerPlugin *const pPseudoLayerPlugin, const std::string &description)
{
    return KestovaImpl::Of(kestova).RegisterPseudoLayerPlugin(
        pluginName, std::unique_ptr<PseudoLayerPlugin>(pPseudoLayerPlugin), description);
}

StatusCode KestovaApi::RegisterEnergyCorrectionPlugin(const Kestova &kestova, const std::string &pluginName,
    EnergyCorrectionPlugin *const pEnergyCorrectionPlugin, const std::string &description)
{
    return KestovaImpl::Of(kestova).RegisterEnergyCorrectionPlugin(
        pluginName, std::unique_ptr<EnergyCorrectionPlugin>(pEnergyCorrectionPlugin), description);
}

StatusCode KestovaApi::RegisterParticleIdPlugin(const Kestova &kestova, const std::string &pluginName,
    ParticleIdPlugin *const pParticleIdPlugin, const std::string &description)
{
    return KestovaImpl::Of(kestova).RegisterParticleIdPlugin(
        pluginName, std::unique_ptr<ParticleIdPlugin>(pParticleIdPlugin), description);
}

std::vector<RegisteredContent> KestovaApi::GetRegisteredContent(const Kestova &kestova)
{
    return KestovaImpl::Of(kestova).GetContentRegistry().GetCatalogue();
}

StatusCode KestovaApi::DescribeSettings(const Kestova &kestova, const std::string &type, std::vector<SettingDescription> &settings,
    std::string &stopReason)
{
    return KestovaImpl::Of(kestova).DescribeSettings(type, settings, stopReason);
}

std::vector<std::string> KestovaApi::CheckListNames(const Kestova &kestova)
{
    return KestovaImpl::Of(kestova).CheckListNames();
}

StatusCode KestovaApi::SetCaloHitFactory(const Kestova &kestova,
    ObjectFactory<object_creation::CaloHitParameters, CaloHit> *const pCaloHitFactory)
{
    // Null is refused before anything is handed over, so the factory in use stays. Any other
    // pointer is owned by the instance from here on.
    if (!pCaloHitFactory)
        return STATUS_CODE_INVALID_PARAMETER;

    KestovaImpl::Of(kestova).SetCaloHitFactory(std::unique_ptr<ObjectFactory<object_creation::CaloHitParameters, CaloHit>>(pCaloHitFactory));
    return STATUS_CODE_SUCCESS;
}

namespace
{

/// The largest run configuration that is read: far more than any needs.
constexpr std::size_t MAX_RUN_CONFIGURATION_SIZE(std::size_t(16) << 20);

/// The text of a run configuration file; a file that cannot be read, an empty one or one beyond the limit is refused
/// with a message.
StatusCode ReadRunConfigurationFile(KestovaImpl &kestovaImpl, const std::string &xmlFileName, std::string &xmlText)
{
    std::error_code errorCode;

    // On Linux a folder can be opened like a file and fails only when it is read, so it is told
    // apart first to give a clear message. With the error code argument a failed check does not
    // throw; it counts as no folder, and the open below reports the trouble.
    if (std::filesystem::is_directory(xmlFileName, errorCode))
        return kestovaImpl.FileError(xmlFileName, "the run configuration cannot be read: it is a folder", STATUS_CODE_NOT_FOUND);

    std::ifstream file(xmlFileName, std::ios::binary);

    if (!file)
    {
        return kestovaImpl.FileError(xmlFileName, std::string("the run configuration cannot be read: ") + std::strerror(errno),
            STATUS_CODE_NOT_FOUND);
    }

    // Read in pieces up to the limit, so that a file without end (a device, a pipe) or larger than memory is refused
    // rather than read until memory runs out.
    xmlText.clear();
    std::vector<char> buffer(65536);

    // A short last piece sets the fail state but still has bytes to keep, hence the test of
    // gcount: 100000 bytes come as 65536, then 34464 from a read that fails, then nothing, which
    // ends the loop.
    while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || (file.gcount() > 0))
    {
        // The size is tested before the piece is added, so the text never grows past the limit. A
        // file of exactly 16 MiB (16777216 bytes, 256 full pieces) passes, and one byte more is
        // refused. The text is cleared so that no cut-off configuration is left with the caller.
        if (xmlText.size() + static_cast<std::size_t>(file.gcount()) > MAX_RUN_CONFIGURATION_SIZE)
        {
            xmlText.clear();
            return kestovaImpl.FileError(xmlFileName,
                "not a usable XML file: it is larger than " + std::to_string(MAX_RUN_CONFIGURATION_SIZE >> 20) + " MiB",
                STATUS_CODE_FAILURE);
        }

        xmlText.append(buffer.data(), static_cast<std::size_t>(file.gcount()));
    }

    if (file.bad())
        return kestovaImpl.FileError(xmlFileName, "the run configuration cannot be read", STATUS_CODE_NOT_FOUND);

    // The status tells the two kinds of trouble apart: NOT_FOUND when the file cannot be read,
    // FAILURE when it was read but is empty or too large.
    if (xmlText.empty())
        return kestovaImpl.FileError(xmlFileName, "not a readable XML file: it is empty", STATUS_CODE_FAILURE);

    return STATUS_CODE_SUCCESS;
}

} // namespace

// A file that is refused never reaches the instance's ReadSettings, so its settings are not
// touched by it. The file name goes along with the text.
StatusCode KestovaApi::ReadSettings(const Kestova &kestova, const std::string &xmlFileName)
{
    std::string xmlText;
    const StatusCode statusCode(ReadRunConfigurationFile(KestovaImpl::Of(kestova), xmlFileName, xmlText));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    return KestovaImpl::Of(kestova).ReadSettings(xmlText, xmlFileName);
}

// The file name is passed on only as a name for the text; no file is opened here. The limit on
// size and the refusal of empty text belong to the reading of files and are not applied to a
// string.
StatusCode KestovaApi::ReadSettingsFromString(const Kestova &kestova, const std::string &xmlText, const std::string &fileName)
{
    return KestovaImpl::Of(kestova).ReadSettings(xmlText, fileName);
}

const std::string &KestovaApi::GetRunConfigurationText(const Kestova &kestova)
{
    return KestovaImpl::Of(kestova).GetConfigurationText();
}

// The mutex is not taken from the instance, so threads working on different instances also parse
// one at a time here. Nothing is returned: a caller learns of a parse error from the document
// itself, through its Error().
void KestovaApi::ParseRunConfiguration(const Kestova &kestova, TiXmlDocument &document)
{
    const std::lock_guard<std::mutex> parseLock(GetXmlParseMutex());
    document.Parse(KestovaImpl::Of(kestova).GetConfigurationText().c_str());
}

const std::vector<std::string> &KestovaApi::GetConfigurationWarnings(const Kestova &kestova)
{
    return KestovaImpl::Of(kestova).GetConfigurationWarnings();
}

const std::vector<EventToEventStateHolder> &KestovaApi::GetEventToEventStateHolders(const Kestova &kestova)
{
    return KestovaImpl::Of(kestova).GetEventToEventStateHolders();
}

StatusCode KestovaApi::CreateCaloHit(const Kestova &kestova, const object_creation::CaloHitParameters &parameters,
    const ObjectFactory<object_creation::CaloHitParameters, CaloHit> &factory)
{
    // The creator hands the new object back through this pointer, which is dropped here: the
    // caller gets only the status. The factory is the caller's, whereas CreateTrack and
    // CreateMCParticle below use the framework's default ones.
    const CaloHit *pCaloHit(nullptr);
    return KestovaImpl::Of(kestova).GetObjectCreator().CreateCaloHit(parameters, pCaloHit, factory);
}

StatusCode KestovaApi::CreateTrack(const Kestova &kestova, const object_creation::TrackParameters &parameters)
{
    const Track *pTrack(nullptr);
    return KestovaImpl::Of(kestova).GetObjectCreator().CreateTrack(parameters, pTrack, KestovaObjectFactory<object_creation::TrackParameters, Track>());
}

StatusCode KestovaApi::CreateMCParticle(const Kestova &kestova, const object_creation::MCParticleParameters &parameters)
{
    const MCParticle *pMCParticle(nullptr);
    return KestovaImpl::Of(kestova).GetObjectCreator().CreateMCParticle(
        parameters, pMCParticle, KestovaObjectFactory<object_creation::MCParticleParameters, MCParticle>());
}

// Each list is looked up by its manager's input list name, so an algorithm's choice of another
// current list makes no difference to the name asked for. The status is success in every case and
// says nothing about the lists.
StatusCode KestovaApi::GetInputLists(const Kestova &kestova, const CaloHitList *&pCaloHitList, const TrackList *&pTrackList,
    const MCParticleList *&pMCParticleList)
{
    KestovaImpl &impl(KestovaImpl::Of(kestova));
    pCaloHitList = impl.GetManager<CaloHit>().GetList(ObjectManager<CaloHit>::InputListName());
    pTrackList = impl.GetManager<Track>().GetList(ObjectManager<Track>::InputListName());
    pMCParticleList = impl.GetManager<MCParticle>().GetList(ObjectManager<MCParticle>::InputListName());
    return STATUS_CODE_SUCCESS;
}

StatusCode KestovaApi::ProcessEvent(const Kestova &kestova)
{
    return KestovaImpl::Of(kestova).ProcessEvent();
}

StatusCode KestovaApi::Reset(const Kestova &kestova)
{
    return KestovaImpl::Of(kestova).ResetEvent();
}

StatusCode KestovaApi::EndRun(const Kestova &kestova)
{
    return KestovaImpl::Of(kestova).EndRun();
}

StatusCode KestovaApi::SetAlgorithmTiming(const Kestova &kestova, const bool isEnabled)
{
    KestovaImpl &impl(KestovaImpl::Of(kestova));

    // Inside an event, the algorithms under way would leave places they never entered.
    if (impl.IsRunEnded() || (impl.GetScopeDepth() > 0))
        return STATUS_CODE_NOT_ALLOWED;

    impl.GetAlgorithmRunner().SetTiming(isEnabled);
    return STATUS_CODE_SUCCESS;
}

StatusCode KestovaApi::GetEventAlgorithmTimes(const Kestova &kestova, std::vector<AlgorithmTime> &algorithmTimes,
    double &eventSeconds)
{
    // Without a timer the call is refused rather than answered with zeros, and both outputs stay
    // as they were.
    const AlgorithmTimer *const pTimer(KestovaImpl::Of(kestova).GetAlgorithmRunner().GetTimer());

    if (!pTimer)
        return STATUS_CODE_NOT_ALLOWED;

    pTimer->GetEventTimes(algorithmTimes, eventSeconds);
    return STATUS_CODE_SUCCESS;
}

const std::string &KestovaApi::GetLastErrorMessage(const Kestova &kestova)
{
    return KestovaImpl::Of(kestova).GetLastErrorMessage();
}

unsigned int KestovaApi::GetNEventsProcessed(const Kestova &kestova)
{
    return KestovaImpl::Of(kestova).GetNEventsProcessed();
}

StatusCode KestovaApi::SetEventNumber(const Kestova &kestova, const unsigned int eventNumber)
{
    KestovaImpl &impl(KestovaImpl::Of(kestova));

    // Inside an event, its objects would change their number under them.
    if (impl.IsRunEnded() || (impl.GetScopeDepth() > 0))
        return STATUS_CODE_NOT_ALLOWED;

    // Reached only between events and before the end of the run; otherwise the caller gets
    // NOT_ALLOWED and the number stays as it was.
    impl.SetEventNumber(eventNumber);
    return STATUS_CODE_SUCCESS;
}

StatusCode KestovaApi::FailContentCall(const Kestova &kestova, const std::string &callName, const StatusCode statusCode,
    const unsigned int nCallsToLetPass)
{
    ContentCall call;

    // The order matters: FromName fills in the call, which has no value before, and CanFail may
    // read it only once the name was found. Success is refused as a status because a call armed
    // with it would not fail.
    if (!ContentCalls::FromName(callName, call) || !ContentCalls::CanFail(call) || (STATUS_CODE_SUCCESS == statusCode))
        return STATUS_CODE_INVALID_PARAMETER;

    KestovaImpl::Of(kestova).GetContentCalls().Arm(call, statusCode, nCallsToLetPass);
    return STATUS_CODE_SUCCESS;
}

unsigned int KestovaApi::GetContentCallCount(const Kestova &kestova, const std::string &callName)
{
    ContentCall call;
    // An unknown name gives 0, the same answer as a known call with a count of 0, so a misspelt
    // name does not show in the result.
    return ContentCalls::FromName(callName, call) ? KestovaImpl::Of(kestova).GetContentCalls().GetCount(call) : 0;
}

} // namespace kestova

namespace kestova
{

// It takes no instance, so it cannot tell the work of one instance from another's. To measure one
// piece of work, take the difference between the values before and after it.
unsigned long long KestovaApi::GetNClusterCentroidComputations()
{
    return g_nClusterCentroidComputations;
}

} // namespace kestova
