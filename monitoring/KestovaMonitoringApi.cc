/*
 * Forwards the monitoring calls to the MonitoringInstance that the registry holds for the given
 * Kestova. Pictures are drawn during the call, while changes to trees, the writing of views and
 * files, and the related messages are packed into operations that Perform runs now or queues. An
 * operation reaches its instance through its parameter, not through a capture, so CommitOutputs
 * can replay the queue of one Kestova on the instance of another. After DeferOutputs, the queued
 * work takes effect with CommitOutputs or is dropped with DiscardOutputs. Queries use Find and
 * give an empty answer where there is no instance.
 */
#include "KestovaMonitoring/KestovaMonitoringApi.h"

#include "Api/KestovaApi.h"
#include "Kestova/Kestova.h"
#include "MonitoringRegistry.h"
#include "TreeFileMerger.h"
#include "TreeFileSaver.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <new>

namespace kestova
{

namespace
{

/// Does what content asks for the instance now, or keeps it for the instance's next commit while it defers.
void Perform(const Kestova &kestova, MonitoringInstance::Operation &&operation)
{
    // The parameter has a name and so counts as an lvalue here; std::move passes the captured data
    // on instead of copying it.
    MonitoringRegistry::Get(kestova).Perform(std::move(operation));
}

// Shared path of the Visualize calls: make turns the list into a DisplayList before this function
// returns, so it may capture its caller's variables by reference. The event number is likewise
// read now and not at the commit.
template <typename LIST, typename MAKE>
void AddList(const Kestova &kestova, const LIST *const pList, const char *const pOperation, const std::string &name,
             const MAKE &make)
{
    MonitoringInstance &instance(MonitoringRegistry::Get(kestova));

    if (!pList)
    {
        // The message goes through Perform, so that it is printed in its place among the deferred
        // operations, or not at all if they are discarded. The capture copies the string behind
        // name but only the pointer pOperation, which must stay valid until the commit; the
        // callers pass string literals.
        Perform(kestova,
                [=](MonitoringInstance &)
                {
                    std::cerr << "KestovaMonitoringApi::" << pOperation << ": list \"" << name
                              << "\" handed over as null; drawn empty" << std::endl;
                });
    }

    // Pending lists belong to the instance's own display, also while it defers: its views are drawn there, on the
    // thread of the event.
    const LIST emptyList;
    // A null list is replaced by an empty one rather than skipped, so it still reaches the display
    // under its name and colour. Both branches are const lvalues of the same type, so choosing
    // between them copies no list.
    instance.GetEventDisplay().AddList(make(pList ? *pList : emptyList), kestova.GetEventNumber());
}

// Common end of the scalar and vector overloads. The names and the value are captured by copy, so
// the caller may change or destroy its own while the operation waits. An error, such as one about
// the variable's type, is found only when the operation runs; it is printed with its reason and
// does not raise the count of failed outputs.
template <typename T>
void SetVariable(const Kestova &kestova, const std::string &treeName, const std::string &variableName,
                 const TreeVariable::Type type, const T &value)
{
    Perform(kestova,
            [=](MonitoringInstance &instance)
            {
                std::string error;

                // GetTree makes the tree if there is none of that name yet, so the first variable
                // set also brings the tree into being.
                if (!instance.GetTree(treeName).SetVariable(variableName, type, value, error))
                {
                    std::cerr << "KestovaMonitoringApi::SetTreeVariable: variable \"" << variableName << "\" of tree \""
                              << treeName << "\" not set: " << error << std::endl;
                }
            });
}

// Adds the null check in front of SetVariable. With a null pointer nothing is set and no tree is
// made, whereas an empty vector is a value like any other and is passed on.
template <typename T>
void SetVectorVariable(const Kestova &kestova, const std::string &treeName, const std::string &variableName,
                       const TreeVariable::Type type, const std::vector<T> *const pVector)
{
    if (!pVector)
    {
        Perform(kestova,
                [=](MonitoringInstance &)
                {
                    std::cerr << "KestovaMonitoringApi::SetTreeVariable: variable \"" << variableName << "\" of tree \""
                              << treeName << "\" not set: the vector pointer is null" << std::endl;
                });
        return;
    }

    SetVariable(kestova, treeName, variableName, type, *pVector);
}

/// Appends the entries of each tree in the file to the tree of that name in trees (made, at the end, if there is none),
/// entry by entry as FillTree would, so that reading the files of a run's slices in slice order gives the trees of the
/// whole run.
} // namespace

void KestovaMonitoringApi::VisualizeCaloHits(const Kestova &kestova, const CaloHitList *const pCaloHitList,
                                             const std::string &name, const Color color)
{
    // Capturing by reference is enough here and in the calls below, because AddList uses the
    // lambda before it returns.
    AddList(kestova, pCaloHitList, "VisualizeCaloHits", name,
            [&](const CaloHitList &list) { return DisplayList::FromCaloHits(list, name, color); });
}

void KestovaMonitoringApi::VisualizeTracks(const Kestova &kestova, const TrackList *const pTrackList, const std::string &name,
                                           const Color color)
{
    AddList(kestova, pTrackList, "VisualizeTracks", name,
            [&](const TrackList &list) { return DisplayList::FromTracks(list, name, color); });
}

void KestovaMonitoringApi::VisualizeMCParticles(const Kestova &kestova, const MCParticleList *const pMCParticleList,
                                                const std::string &name, const Color color,
                                                const std::map<int, float> *const pParticleSuppressionMap)
{
    AddList(kestova, pMCParticleList, "VisualizeMCParticles", name,
            [&](const MCParticleList &list) { return DisplayList::FromMCParticles(list, name, color, pParticleSuppressionMap); });
}

void KestovaMonitoringApi::VisualizeClusters(const Kestova &kestova, const ClusterList *const pClusterList,
                                             const std::string &name, const Color color, const bool showAssociatedTracks)
{
    AddList(kestova, pClusterList, "VisualizeClusters", name,
            [&](const ClusterList &list) { return DisplayList::FromClusters(list, name, color, showAssociatedTracks); });
}

void KestovaMonitoringApi::VisualizeVertices(const Kestova &kestova, const VertexList *const pVertexList, const std::string &name,
                                             const Color color)
{
    AddList(kestova, pVertexList, "VisualizeVertices", name,
            [&](const VertexList &list) { return DisplayList::FromVertices(list, name, color); });
}

void KestovaMonitoringApi::VisualizeParticleFlowObjects(const Kestova &kestova, const PfoList *const pPfoList,
                                                        const std::string &name, const Color color, const bool showVertices,
                                                        const bool displayPfoHierarchy)
{
    AddList(kestova, pPfoList, "VisualizeParticleFlowObjects", name,
            [&](const PfoList &list) { return DisplayList::FromPfos(list, name, color, showVertices, displayPfoHierarchy); });
}

void KestovaMonitoringApi::ViewEvent(const Kestova &kestova)
{
    // Drawn now, on the thread of the event; written now, or, while the instance defers, when the event is committed.
    const std::string directory(kestova.GetSettings()->GetMonitoringOutputDirectory());
    // Held by a shared pointer, so that copies of the operation refer to one drawn view instead of
    // duplicating it.
    const auto pView(std::make_shared<EventDisplay::DrawnView>(
        MonitoringRegistry::Get(kestova).GetEventDisplay().Draw(kestova.GetEventNumber())));

    // The directory was read from the settings of the Kestova that drew the view, and stays so
    // when the commit goes to another instance. The writing itself uses the display of the
    // instance the operation runs on, and that instance also counts the failures.
    Perform(kestova, [=](MonitoringInstance &instance)
            { instance.AddFailedOutputs(instance.GetEventDisplay().Write(directory, *pView)); });
}

// Acts at once even while the instance defers, since the caller needs the result and the error
// text now. RecordOutputFile does the same.
bool KestovaMonitoringApi::ReserveOutputFolder(const Kestova &kestova, std::string &error)
{
    return MonitoringRegistry::Get(kestova).GetEventDisplay().Reserve(kestova.GetSettings()->GetMonitoringOutputDirectory(),
                                                                       error);
}

bool KestovaMonitoringApi::RecordOutputFile(const Kestova &kestova, const std::string &fileName,
                                            const std::string &workingFileName, std::string &error)
{
    return MonitoringRegistry::Get(kestova).GetEventDisplay().RecordFile(kestova.GetSettings()->GetMonitoringOutputDirectory(),
                                                                          fileName, workingFileName, error);
}

void KestovaMonitoringApi::EndRun(const Kestova &kestova)
{
    // Uses Find, so ending a run for a Kestova without an instance does nothing. Failures found at
    // the end are added to those counted earlier.
    if (MonitoringInstance *const pInstance = MonitoringRegistry::Find(kestova))
        pInstance->AddFailedOutputs(pInstance->GetEventDisplay().EndRun());
}

// This and the following overloads differ in the type tag they pass on; the tag must match the C++
// type of the value, since both reach Tree::SetVariable together.
void KestovaMonitoringApi::SetTreeVariable(const Kestova &kestova, const std::string &treeName, const std::string &variableName,
                                           int value)
{
    SetVariable(kestova, treeName, variableName, TreeVariable::INT, value);
}

void KestovaMonitoringApi::SetTreeVariable(const Kestova &kestova, const std::string &treeName, const std::string &variableName,
                                           float value)
{
    SetVariable(kestova, treeName, variableName, TreeVariable::FLOAT, value);
}

void KestovaMonitoringApi::SetTreeVariable(const Kestova &kestova, const std::string &treeName, const std::string &variableName,
                                           double value)
{
    SetVariable(kestova, treeName, variableName, TreeVariable::DOUBLE, value);
}

void KestovaMonitoringApi::SetTreeVariable(const Kestova &kestova, const std::string &treeName, const std::string &variableName,
                                           const std::vector<float> *const pVector)
{
    SetVectorVariable(kestova, treeName, variableName, TreeVariable::FLOAT_VECTOR, pVector);
}

void KestovaMonitoringApi::SetTreeVariable(const Kestova &kestova, const std::string &treeName, const std::string &variableName,
                                           const std::vector<double> *const pVector)
{
    SetVectorVariable(kestova, treeName, variableName, TreeVariable::DOUBLE_VECTOR, pVector);
}

void KestovaMonitoringApi::SetTreeVariable(const Kestova &kestova, const std::string &treeName, const std::string &variableName,
                                           const std::vector<int> *const pVector)
{
    SetVectorVariable(kestova, treeName, variableName, TreeVariable::INT_VECTOR, pVector);
}

void KestovaMonitoringApi::FillTree(const Kestova &kestova, const std::string &treeName)
{
    // Filling goes through the same queue as setting, which keeps their order: set 1, fill, set 2,
    // fill is replayed in just that sequence, so each fill comes after its own value.
    Perform(kestova, [=](MonitoringInstance &instance) { instance.GetTree(treeName).Fill(); });
}

// Saves the tree as it stands when the operation runs. While deferring that is at the commit,
// after the sets and fills queued before it and on the target's tree of that name, which may
// already hold entries from earlier commits.
void KestovaMonitoringApi::SaveTree(const Kestova &kestova, const std::string &treeName, const std::string &fileName,
                                    const std::string &fileOptions)
{
    Perform(kestova,
            [=](MonitoringInstance &instance)
            {
                // Captures by reference the strings that the operation itself holds. It is used
                // only while the operation runs, so they outlive it.
                const auto report(
                    [&](const std::string &reason)
                    {
                        std::cerr << "KestovaMonitoringApi::SaveTree: tree \"" << treeName << "\" not saved to file \""
                                  << fileName << "\": " << reason << std::endl;
                    });

                TreeFileSaver::Option option(TreeFileSaver::UPDATE);

                // Checked before the tree is looked up, so an unknown option counts as a failed
                // output even if the tree does not exist either.
                if (!TreeFileSaver::ParseOption(fileOptions, option))
                {
                    report("unknown file option \"" + fileOptions + "\" (expected \"UPDATE\", \"RECREATE\" or \"NEW\")");
                    instance.AddFailedOutputs(1);
                    return;
                }

                // FindTree and not GetTree: the latter would make an empty tree out of a mistyped
                // name and save it. A missing tree is reported but not counted as a failed output.
                const Tree *const pTree(instance.FindTree(treeName));

                if (!pTree)
                {
                    report("no tree of that name was filled or set");
                    return;
                }

                // Declared outside the try block because the accounting below needs both. If Save
                // throws, the assignment does not happen and isSaved remains false.
                bool isSaved(false);
                std::string keptFileName;

                try
                {
                    std::string error;
                    isSaved = TreeFileSaver::Save(*pTree, fileName, option, keptFileName, error);

                    if (!isSaved)
                        report(error);
                }
                catch (const std::bad_alloc &)
                {
                    report("out of memory");
                }

                // A successful save adds a summary line and the file name. A failed one raises the
                // count by 1 and, if Save named a file in which it kept the tree, adds a line for
                // that file too, so the entries can be found.
                if (isSaved)
                    instance.AddSavedTree(fileName, treeName, pTree->GetNEntries());
                else
                {
                    instance.AddFailedOutputs(1);

                    if (!keptFileName.empty())
                        instance.AddKeptTree(keptFileName, fileName, treeName, pTree->GetNEntries());
                }
            });
}

std::string KestovaMonitoringApi::GetTreeFileProblem(const std::string &fileName)
{
    return TreeFileSaver::GetFileProblem(fileName);
}

std::string KestovaMonitoringApi::GetTreeSaveTimeoutProblem()
{
    double seconds(0.);
    std::string problem;
    // Only the outcome of reading the setting matters here; the seconds are dropped. An empty
    // string means that it could be read.
    return TreeFileSaver::ReadStallSeconds(seconds, problem) ? std::string() : problem;
}

std::vector<std::string> KestovaMonitoringApi::GetOutputSummary(const Kestova &kestova)
{
    // Find rather than Get, as a query needs no instance of its own; without one the summary is
    // empty. The two queries below follow the same pattern, with 0 for the count.
    const MonitoringInstance *const pInstance(MonitoringRegistry::Find(kestova));
    return pInstance ? pInstance->GetOutputSummary() : std::vector<std::string>();
}

std::vector<std::string> KestovaMonitoringApi::GetSavedTreeFileNames(const Kestova &kestova)
{
    const MonitoringInstance *const pInstance(MonitoringRegistry::Find(kestova));
    return pInstance ? pInstance->GetSavedTreeFileNames() : std::vector<std::string>();
}

unsigned int KestovaMonitoringApi::GetNFailedOutputs(const Kestova &kestova)
{
    const MonitoringInstance *const pInstance(MonitoringRegistry::Find(kestova));
    return pInstance ? pInstance->GetNFailedOutputs() : 0;
}

void KestovaMonitoringApi::Release(const Kestova &kestova)
{
    MonitoringRegistry::Release(kestova);
}

// Works on files alone and touches no instance, so it is neither deferred nor counted among the
// outputs of a Kestova.
bool KestovaMonitoringApi::MergeTreeFiles(const std::vector<std::string> &sliceFileNames, const std::string &fileName,
                                          std::string &error, const std::function<bool()> &isStopped)
{
    return TreeFileMerger::Merge(sliceFileNames, fileName, error, isStopped);
}

void KestovaMonitoringApi::DeferOutputs(const Kestova &kestova)
{
    MonitoringRegistry::Get(kestova).StartDeferring();
}

void KestovaMonitoringApi::CommitOutputs(const Kestova &kestova, const Kestova &targetKestova)
{
    // The queue of kestova runs on the instance of targetKestova, which thus receives the trees,
    // summary lines and failure counts. Both may be the same Kestova. Committing does not end the
    // deferring, so later operations are queued again.
    MonitoringRegistry::Get(kestova).CommitDeferred(MonitoringRegistry::Get(targetKestova));
}

void KestovaMonitoringApi::DiscardOutputs(const Kestova &kestova)
{
    MonitoringRegistry::Get(kestova).DiscardDeferred();
}

} // namespace kestova
