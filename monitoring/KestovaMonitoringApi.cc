#include "KestovaMonitoring/KestovaMonitoringApi.h"

// An empty working skeleton until the display and tree writers land.
namespace kestova
{

void KestovaMonitoringApi::VisualizeCaloHits(const Kestova &, const CaloHitList *const, const std::string &, const Color) {}
void KestovaMonitoringApi::VisualizeTracks(const Kestova &, const TrackList *const, const std::string &, const Color) {}
void KestovaMonitoringApi::VisualizeMCParticles(const Kestova &, const MCParticleList *const, const std::string &, const Color,
    const std::map<int, float> *const) {}
void KestovaMonitoringApi::VisualizeClusters(const Kestova &, const ClusterList *const, const std::string &, const Color, const bool) {}
void KestovaMonitoringApi::VisualizeVertices(const Kestova &, const VertexList *const, const std::string &, const Color) {}
void KestovaMonitoringApi::VisualizeParticleFlowObjects(const Kestova &, const PfoList *const, const std::string &, const Color,
    const bool, const bool) {}
void KestovaMonitoringApi::ViewEvent(const Kestova &) {}
void KestovaMonitoringApi::SetTreeVariable(const Kestova &, const std::string &, const std::string &, int) {}
void KestovaMonitoringApi::SetTreeVariable(const Kestova &, const std::string &, const std::string &, float) {}
void KestovaMonitoringApi::SetTreeVariable(const Kestova &, const std::string &, const std::string &, double) {}
void KestovaMonitoringApi::SetTreeVariable(const Kestova &, const std::string &, const std::string &, const std::vector<float> *const) {}
void KestovaMonitoringApi::SetTreeVariable(const Kestova &, const std::string &, const std::string &, const std::vector<double> *const) {}
void KestovaMonitoringApi::SetTreeVariable(const Kestova &, const std::string &, const std::string &, const std::vector<int> *const) {}
void KestovaMonitoringApi::FillTree(const Kestova &, const std::string &) {}
void KestovaMonitoringApi::SaveTree(const Kestova &, const std::string &, const std::string &, const std::string &) {}

} // namespace kestova
