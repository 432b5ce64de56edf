#pragma once

#include "Kestova/KestovaTypes.h"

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

/// The monitoring library: event displays of lists, and trees of per-event variables saved to files.
class KestovaMonitoringApi
{
public:
    static void VisualizeCaloHits(const Kestova &kestova, const CaloHitList *const pCaloHitList, const std::string &name,
        const Color color);
    static void VisualizeTracks(const Kestova &kestova, const TrackList *const pTrackList, const std::string &name,
        const Color color);
    static void VisualizeMCParticles(const Kestova &kestova, const MCParticleList *const pMCParticleList,
        const std::string &name, const Color color, const std::map<int, float> *const pParticleSuppressionMap);
    static void VisualizeClusters(const Kestova &kestova, const ClusterList *const pClusterList, const std::string &name,
        const Color color, const bool showAssociatedTracks);
    static void VisualizeVertices(const Kestova &kestova, const VertexList *const pVertexList, const std::string &name,
        const Color color);
    static void VisualizeParticleFlowObjects(const Kestova &kestova, const PfoList *const pPfoList,
        const std::string &name, const Color color, const bool showVertices, const bool displayPfoHierarchy);

    /// Draws the lists handed over since the last view as one picture of the event, then forgets them.
    static void ViewEvent(const Kestova &kestova);

    static void SetTreeVariable(const Kestova &kestova, const std::string &treeName, const std::string &variableName, int value);
    static void SetTreeVariable(const Kestova &kestova, const std::string &treeName, const std::string &variableName, float value);
    static void SetTreeVariable(const Kestova &kestova, const std::string &treeName, const std::string &variableName, double value);
    static void SetTreeVariable(const Kestova &kestova, const std::string &treeName, const std::string &variableName,
        const std::vector<float> *const pVector);
    static void SetTreeVariable(const Kestova &kestova, const std::string &treeName, const std::string &variableName,
        const std::vector<double> *const pVector);
    static void SetTreeVariable(const Kestova &kestova, const std::string &treeName, const std::string &variableName,
        const std::vector<int> *const pVector);

    /// Appends the pending entry of the tree; a variable not set for it is written as 0 or as an empty vector.
    static void FillTree(const Kestova &kestova, const std::string &treeName);

    /// Writes the tree to an HDF5 file: "UPDATE" keeps the file's other trees, "RECREATE" starts it afresh, "NEW"
    /// refuses an existing file.
    static void SaveTree(const Kestova &kestova, const std::string &treeName, const std::string &fileName,
        const std::string &fileOptions);
};

} // namespace kestova
