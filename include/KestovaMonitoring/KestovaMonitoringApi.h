#pragma once

#include "Kestova/KestovaTypes.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

enum Color
{
    WHITE,
    BLACK,
    RED,
    GREEN,
    BLUE,
    MAGENTA,
    CYAN,
    VIOLET,
    PINK,
    ORANGE,
    YELLOW,
    SPRING,
    TEAL,
    AZURE,
    GRAY,
    DARKRED,
    DARKGREEN,
    DARKBLUE,
    DARKMAGENTA,
    DARKCYAN,
    DARKVIOLET,
    DARKPINK,
    DARKORANGE,
    DARKYELLOW,
    LIGHTRED,
    LIGHTGREEN,
    LIGHTBLUE,
    LIGHTMAGENTA,
    LIGHTCYAN,
    LIGHTVIOLET,
    LIGHTPINK,
    LIGHTORANGE,
    LIGHTYELLOW,
    AUTO,
    AUTOID,
    AUTOITER,
    AUTOENERGY
};

namespace kestova
{

/// The monitoring library: event displays of lists, and trees of per-event variables saved to files. Everything is
/// kept per framework instance. Failures are told in one line on standard error; no operation reports a status.
class KestovaMonitoringApi
{
public:
    /// Each Visualize operation copies the list (the pointer need not outlive the call) into the pending display under
    /// its name, in its colour: one colour for the whole list, or with AUTO and AUTOITER a colour per element (per hit,
    /// cluster, pfo...), with AUTOID a colour per particle code and with AUTOENERGY a colour from blue to red by energy.
    static void VisualizeCaloHits(const Kestova &kestova, const CaloHitList *const pCaloHitList, const std::string &name,
                                  const Color color);

    /// Tracks are drawn from their start to their end position.
    static void VisualizeTracks(const Kestova &kestova, const TrackList *const pTrackList, const std::string &name,
                                const Color color);

    /// MC particles are drawn from their vertex to their endpoint. The map (may be null) takes particle codes to
    /// energies: a particle with a listed code and less energy than the listed one is left out.
    static void VisualizeMCParticles(const Kestova &kestova, const MCParticleList *const pMCParticleList, const std::string &name,
                                     const Color color, const std::map<int, float> *const pParticleSuppressionMap);

    /// Clusters are drawn as their hits; showAssociatedTracks adds the track that seeded each cluster.
    static void VisualizeClusters(const Kestova &kestova, const ClusterList *const pClusterList, const std::string &name,
                                  const Color color, const bool showAssociatedTracks);

    /// Vertices are drawn as crosses.
    static void VisualizeVertices(const Kestova &kestova, const VertexList *const pVertexList, const std::string &name,
                                  const Color color);

    /// Pfos are drawn as the hits of their clusters and their tracks; showVertices adds their vertices, and
    /// displayPfoHierarchy a line from each pfo's first vertex (or the origin) to each of its clusters.
    static void VisualizeParticleFlowObjects(const Kestova &kestova, const PfoList *const pPfoList, const std::string &name,
                                             const Color color, const bool showVertices, const bool displayPfoHierarchy);

    /// Draws the lists handed over since the last view as one picture of the event, then forgets them. The picture
    /// "event_<n>.html" (n: Kestova::GetEventNumber) goes into the folder that the settings name
    /// (GetMonitoringOutputDirectory), made if missing, and the same event joins the run's file for the Phoenix web
    /// display there, "phoenix-events.json", which holds every event of the run.
    static void ViewEvent(const Kestova &kestova);

    /// Claims the instance's monitoring folder for its run before the first event, so that a run that could not write
    /// its pictures there is refused at once: the folder's lock (".brellis-run-files.lock") is taken until EndRun or
    /// Release, and each file there of the names that pictures take (event_*.html, index.html, phoenix-events.json)
    /// must be one that the previous run wrote, as the folder's record names it, for nothing else is ever written over.
    /// False, with the reason (the lock's holder, or the first file in the way). The first view claims the folder as
    /// well, when nothing claimed it before.
    static bool ReserveOutputFolder(const Kestova &kestova, std::string &error);

    /// Names a file that the client itself writes into the instance's monitoring folder (brellis-run's timing file) in
    /// the folder's record of the run's files, as the pictures are named, so that the next run into the folder takes it
    /// away while it is still that very file. fileName is its name in the folder (no folder, not hidden); workingFileName
    /// opens the file as it will take that name (its working file, complete, before it is renamed into place, which
    /// keeps its inode and time of change). Starts the run in the folder (its lock; the previous run's files go) when
    /// no view did. False, with the reason, when the folder cannot be used or the record not written.
    static bool RecordOutputFile(const Kestova &kestova, const std::string &fileName, const std::string &workingFileName,
                                 std::string &error);

    /// Completes the files that gather the whole run (the Phoenix file); call it when the run's events are over, before
    /// GetNFailedOutputs. Release does it too, for a client that does not.
    static void EndRun(const Kestova &kestova);

    /// Each SetTreeVariable sets a variable of the tree's pending entry, making the tree and the variable on first
    /// use. A variable keeps the type of its first use; a value of another type is refused. Vectors are copied.
    static void SetTreeVariable(const Kestova &kestova, const std::string &treeName, const std::string &variableName, int value);
    static void SetTreeVariable(const Kestova &kestova, const std::string &treeName, const std::string &variableName,
                                float value);
    static void SetTreeVariable(const Kestova &kestova, const std::string &treeName, const std::string &variableName,
                                double value);
    static void SetTreeVariable(const Kestova &kestova, const std::string &treeName, const std::string &variableName,
                                const std::vector<float> *const pVector);
    static void SetTreeVariable(const Kestova &kestova, const std::string &treeName, const std::string &variableName,
                                const std::vector<double> *const pVector);
    static void SetTreeVariable(const Kestova &kestova, const std::string &treeName, const std::string &variableName,
                                const std::vector<int> *const pVector);

    /// Appends the pending entry of the tree; a variable not set for it is written as 0 or as an empty vector.
    static void FillTree(const Kestova &kestova, const std::string &treeName);

    /// Writes the tree to an HDF5 file (group "/<treeName>", one dataset per variable): "UPDATE" replaces the tree of
    /// that name and keeps everything else of the file, "RECREATE" starts it afresh, "NEW" refuses an existing file.
    /// The file is written under a temporary name and renamed into place, so it is never left half-written or damaged;
    /// saves onto one file take turns. A tree that cannot go into its file is kept in a new file beside it, which the
    /// message names. The tree stays in memory and can be saved again.
    static void SaveTree(const Kestova &kestova, const std::string &treeName, const std::string &fileName,
                         const std::string &fileOptions);

    /// Why no tree could be saved to the file, as far as can be known before anything is written: an existing file
    /// that is not a regular file of one link, that this user may not write, or that belongs to another user, a loop of
    /// symbolic links, or a lock file beside it (".NAME.lock") that is a link or not a regular file. Empty when none.
    static std::string GetTreeFileProblem(const std::string &fileName);

    /// Why the environment's KESTOVA_TREE_SAVE_TIMEOUT (the seconds a tree save may go without progress, and wait for
    /// another process's save of the same file; 30 when unset) cannot be used, or empty: it must be a number above 0
    /// and below 1000000.
    static std::string GetTreeSaveTimeoutProblem();

    /// What the instance wrote, for a client's account of its run: one line per kind of file, such as "3 event
    /// pictures, out/event_0.html to out/event_2.html, listed in out/index.html", "the Phoenix file
    /// out/phoenix-events.json (3 events)" and, per tree saved, "the tree file trees.h5 (tree T, 3 entries)". Complete
    /// after EndRun and the end of the trees' algorithms.
    static std::vector<std::string> GetOutputSummary(const Kestova &kestova);

    /// The files that the instance saved trees to, each once, in the order first saved (as given to SaveTree).
    static std::vector<std::string> GetSavedTreeFileNames(const Kestova &kestova);

    /// The number of files (pictures, Phoenix files, tree files) that could not be written for the instance since it
    /// was first seen (or released); each was told on standard error. A tree that was never filled or set is not a
    /// file, and its refused save does not count.
    static unsigned int GetNFailedOutputs(const Kestova &kestova);

    /// Drops everything kept for the instance (pending display, trees saved or not). Call it when the instance's run
    /// is over, so that a later instance made at the same address starts afresh.
    static void Release(const Kestova &kestova);

    /// Merges the tree files of the slices of a run (runs of the same configuration over consecutive events, brellis-run
    /// --skip), given in slice order, into a new file holding the trees of the whole run: each tree's entries are
    /// those of the slices one after the other, a variable missing from a slice gets 0 or an empty vector for its
    /// entries, as a variable first set in a later event would. The file is written under a temporary name and takes
    /// its name only when complete; an existing file of that name is refused and left alone. False, with a message
    /// naming the file, when a slice cannot be read (or its variable's type differs from an earlier slice's) or the
    /// merged file cannot be written. isStopped, when given, is asked before each slice and batch of entries: once it
    /// answers true the merge ends there, false with the error "stopped", and leaves no file.
    static bool MergeTreeFiles(const std::vector<std::string> &sliceFileNames, const std::string &fileName, std::string &error,
                               const std::function<bool()> &isStopped = {});

    /// For a client that shares the events of one run among several instances (brellis-run --threads): from this call
    /// on, what content asks of the monitoring library for the instance (lists, views, tree variables and entries,
    /// saves) is kept, in the order asked, instead of done. Lists are copied when handed over, and each view and list
    /// keeps the event number and folder of the moment it was asked for.
    static void DeferOutputs(const Kestova &kestova);

    /// Does what was kept for the instance, in the order asked, on the outputs of targetKestova (its display, trees and
    /// count of failed outputs; it may be the instance itself), then forgets it. Committing the instances' events in
    /// event order to one target gives the outputs of a run on one instance.
    static void CommitOutputs(const Kestova &kestova, const Kestova &targetKestova);

    /// Forgets what was kept for the instance (the outputs of an event that is not to be kept).
    static void DiscardOutputs(const Kestova &kestova);
};

} // namespace kestova
