#pragma once

#include "Kestova/Algorithm.h"
#include "Kestova/AlgorithmTool.h"
#include "Kestova/EventToEventState.h"
#include "Kestova/Kestova.h"
#include "Kestova/ObjectCreation.h"
#include "Xml/tinyxml.h"

#include <string>
#include <vector>

namespace kestova
{

class EnergyCorrectionPlugin;
class ParticleIdPlugin;
class PseudoLayerPlugin;

/// A registered algorithm type, tool type or plugin, as its content registered it (KestovaApi::GetRegisteredContent).
struct RegisteredContent
{
    std::string m_kind;        ///< "algorithm", "algorithm tool", "pseudo-layer plugin", "energy-correction plugin" or "particle-id plugin"
    std::string m_name;        ///< the name that run configurations use
    std::string m_description; ///< one line of what it does, as given at registration; empty when none was
};

/// A setting that a type's ReadSettings reads (KestovaApi::DescribeSettings).
struct SettingDescription
{
    std::string m_name;    ///< the child element's name
    std::string m_kind;    ///< the text it takes: "a number", "true, false, 1 or 0", "a list of <tool type="..."> elements"
    bool m_isRequired;     ///< whether ReadSettings fails without it
    bool m_hasDefault;     ///< whether m_default holds the value kept without it (not for a required one or a list)
    std::string m_default; ///< that value, as a setting's text would give it
};

/// The time that one algorithm instance took in an event (KestovaApi::GetEventAlgorithmTimes).
struct AlgorithmTime
{
    std::string m_name;        ///< the instance name after those of the algorithms it ran inside: "Recluster_1/CreateClusters_3"
    std::string m_type;        ///< its registered type
    unsigned int m_depth = 0;  ///< 0 for a top-level algorithm, 1 for a daughter of one, and so on
    unsigned int m_nCalls = 0; ///< its runs in the event; 0 for one that ran in an earlier event only
    double m_seconds = 0.;     ///< the time of those runs, its daughters' included
};

/// What a client program asks of a framework instance: registration, the run configuration, the input of each
/// event, event processing and reset. Registration hands ownership to the framework, also when it is refused.
class KestovaApi
{
public:
    /// Registers the factory of an algorithm type, with what its algorithms carry from event to event and one line of
    /// what they do (brellis-run --list; may be empty). The form without eventToEventState declares nothing
    /// (EventToEventState::UNDECLARED) and describes nothing.
    static StatusCode RegisterAlgorithmFactory(const Kestova &kestova, const std::string &algorithmType,
        AlgorithmFactory *const pAlgorithmFactory, const EventToEventState eventToEventState,
        const std::string &description = std::string());
    static StatusCode RegisterAlgorithmFactory(const Kestova &kestova, const std::string &algorithmType,
        AlgorithmFactory *const pAlgorithmFactory);

    /// The same for an algorithm tool type.
    static StatusCode RegisterAlgorithmToolFactory(const Kestova &kestova, const std::string &algorithmToolType,
        AlgorithmToolFactory *const pAlgorithmToolFactory, const EventToEventState eventToEventState,
        const std::string &description = std::string());
    static StatusCode RegisterAlgorithmToolFactory(const Kestova &kestova, const std::string &algorithmToolType,
        AlgorithmToolFactory *const pAlgorithmToolFactory);

    /// Registers a plugin under its name, with one line of what it does (may be empty).
    static StatusCode RegisterPseudoLayerPlugin(const Kestova &kestova, const std::string &pluginName,
        PseudoLayerPlugin *const pPseudoLayerPlugin, const std::string &description = std::string());

    static StatusCode RegisterEnergyCorrectionPlugin(const Kestova &kestova, const std::string &pluginName,
        EnergyCorrectionPlugin *const pEnergyCorrectionPlugin, const std::string &description = std::string());

    static StatusCode RegisterParticleIdPlugin(const Kestova &kestova, const std::string &pluginName,
        ParticleIdPlugin *const pParticleIdPlugin, const std::string &description = std::string());

    /// What is registered, in the order of registration.
    static std::vector<RegisteredContent> GetRegisteredContent(const Kestova &kestova);

    /// The settings that the registered type's ReadSettings reads, in the order it reads them, found by running it: on
    /// an empty element first, then again with a value ("1", or an empty list) for each required setting that it stopped
    /// at (STATUS_CODE_NOT_FOUND), until it succeeds. A default is the value the reader's target holds when it finds no
    /// element. What this cannot see: settings read only after a value that no pass gives (a switch left at its
    /// default), those after a required setting that refuses the value "1" (stopReason then says where ReadSettings
    /// stopped), and settings read other than through XmlHelper. An algorithm or tool is made for it through its
    /// factory and deleted; a plugin's ReadSettings runs on the registered plugin itself, so describe in an instance
    /// that runs nothing after. STATUS_CODE_NOT_FOUND, with GetLastErrorMessage naming the nearest registered name, for
    /// an unregistered type.
    static StatusCode DescribeSettings(const Kestova &kestova, const std::string &type, std::vector<SettingDescription> &settings,
        std::string &stopReason);

    /// One line for each list that an algorithm asks for by name before an earlier algorithm saves it, or that no
    /// algorithm saves and that is not an input list, in the configuration read (brellis-run --check): "run.xml: line 4:
    /// <RequestedCaloHitListName>: algorithm "AccessLists_1" (type AccessLists) asks for the list "Clusterz", which no
    /// algorithm saves and which is not an input list (did you mean "Clusters"?)". The lists are found in the settings
    /// read: a key ending in "OutputListName" names a list that its algorithm saves, any other ending in "ListName" one
    /// that it asks for; an algorithm's daughters and tools count as the algorithm, and names are compared whatever the
    /// list's type.
    static std::vector<std::string> CheckListNames(const Kestova &kestova);

    /// The factory through which event-file readers make calorimeter hits (the framework's default otherwise);
    /// the framework takes ownership.
    static StatusCode SetCaloHitFactory(const Kestova &kestova,
        ObjectFactory<object_creation::CaloHitParameters, CaloHit> *const pCaloHitFactory);

    /// Reads the run configuration file: framework settings, plugin choices, then the top-level algorithms, each
    /// created, configured and initialised. May be called once per instance. On failure GetLastErrorMessage names
    /// the file and the element.
    static StatusCode ReadSettings(const Kestova &kestova, const std::string &xmlFileName);

    /// The same from a configuration held in memory; fileName is used in messages only.
    static StatusCode ReadSettingsFromString(const Kestova &kestova, const std::string &xmlText,
        const std::string &fileName = "<string>");

    /// The text of the run configuration that ReadSettings read (empty before), so that further instances of the same
    /// run can be configured alike (ReadSettingsFromString) without reading the file again.
    static const std::string &GetRunConfigurationText(const Kestova &kestova);

    /// Parses that text into the document, as every parse of the framework is made (under its parse lock, so that an
    /// event file's reader on another thread never changes TinyXML's white-space switch during it).
    static void ParseRunConfiguration(const Kestova &kestova, TiXmlDocument &document);

    /// The warnings of the run configuration read so far, one line each, with the line and the owner: a child element
    /// of an algorithm, tool or plugin that no setting of its ReadSettings read (through XmlHelper, also from a
    /// sub-element), with the setting it most likely means ("run.xml: line 7: <MinHitEnergi>: no setting of algorithm
    /// "CountHits_1" (type CountHits) reads it (did you mean <MinHitEnergy>?)"), and a setting whose text holds more
    /// than the value read ("run.xml: line 9: <FileName>: algorithm "WriteTree_1" (type WriteTree) reads only "my" of
    /// "my trees.h5", not "trees.h5""). Daughter-list and tool-list elements count as read. The run goes on; the
    /// client decides, and says what follows.
    static const std::vector<std::string> &GetConfigurationWarnings(const Kestova &kestova);

    /// The algorithms and tools made from the run configuration, daughters and tools at any depth, in the order made,
    /// whose type was registered with anything but EventToEventState::NONE. Empty before the configuration is read.
    static const std::vector<EventToEventStateHolder> &GetEventToEventStateHolders(const Kestova &kestova);

    /// Input of the current event: hits, tracks and MC particles join the "Input" lists.
    static StatusCode CreateCaloHit(const Kestova &kestova, const object_creation::CaloHitParameters &parameters,
        const ObjectFactory<object_creation::CaloHitParameters, CaloHit> &factory =
            KestovaObjectFactory<object_creation::CaloHitParameters, CaloHit>());
    static StatusCode CreateTrack(const Kestova &kestova, const object_creation::TrackParameters &parameters);
    static StatusCode CreateMCParticle(const Kestova &kestova, const object_creation::MCParticleParameters &parameters);

    /// The event's "Input" lists as they stand; after processing they also hold the hits that content made.
    static StatusCode GetInputLists(const Kestova &kestova, const CaloHitList *&pCaloHitList, const TrackList *&pTrackList,
        const MCParticleList *&pMCParticleList);

    /// Runs the top-level algorithms in order on the current event. The first algorithm whose Run fails or throws
    /// ends the event; its status is returned and GetLastErrorMessage names it.
    static StatusCode ProcessEvent(const Kestova &kestova);

    /// Deletes everything of the event (objects, lists, open transactions) and prepares empty input lists.
    static StatusCode Reset(const Kestova &kestova);

    /// Ends the run: deletes the algorithms, tools and plugins (through their virtual destructors) and the event.
    /// Further calls on the instance are refused with STATUS_CODE_NOT_ALLOWED.
    static StatusCode EndRun(const Kestova &kestova);

    /// Times each algorithm's runs, daughters inside their parents, from the next event on (or stops timing). Off by
    /// default; while it is off, running an algorithm costs one test more.
    static StatusCode SetAlgorithmTiming(const Kestova &kestova, const bool isEnabled);

    /// The times of the last event processed: every algorithm instance timed so far in the run, in the order each first
    /// ran, a daughter after its parent, and the whole event's time (every algorithm, with the framework's work between
    /// them). Each call of one instance from another parent is an entry of its own. STATUS_CODE_NOT_ALLOWED while
    /// timing is off.
    static StatusCode GetEventAlgorithmTimes(const Kestova &kestova, std::vector<AlgorithmTime> &algorithmTimes,
        double &eventSeconds);

    /// What went wrong in the last refused registration, failing ReadSettings or ProcessEvent, in one line.
    static const std::string &GetLastErrorMessage(const Kestova &kestova);

    /// The number of events processed so far.
    static unsigned int GetNEventsProcessed(const Kestova &kestova);

    /// Numbers the next event processed (Kestova::GetEventNumber); the events after it follow on from it. Without this
    /// call the events are numbered from 0 in the order processed.
    static StatusCode SetEventNumber(const Kestova &kestova, const unsigned int eventNumber);

    /// For tests: makes a named content call fail with the given code, once, after nCallsToLetPass further calls of
    /// that name have succeeded. Names are the operations of KestovaContentApi as they are written in code, with the
    /// object type where there is one: "GetCurrentList<Track>", "SaveList<Cluster>", "Cluster::Create",
    /// "AddToCluster", "MakeEnergyCorrections" and so on (docs/design.md lists them). STATUS_CODE_INVALID_PARAMETER for
    /// an unknown name, for STATUS_CODE_SUCCESS, and for the calls that answer a bool ("IsAvailable<...>", "IsMuon").
    static StatusCode FailContentCall(const Kestova &kestova, const std::string &callName, const StatusCode statusCode,
        const unsigned int nCallsToLetPass = 0);

    /// For tests and benchmarks: how many cluster centroids this thread has computed from position sums. A centroid is
    /// computed when a hit joins a cluster's inner layer and when another layer's centroid is asked for; reading the
    /// inner layer's centroid, as the nearest-cluster searches do, computes nothing.
    static unsigned long long GetNClusterCentroidComputations();

    /// For tests: how many times a named content call has been made since the instance was made.
    static unsigned int GetContentCallCount(const Kestova &kestova, const std::string &callName);
};

} // namespace kestova
