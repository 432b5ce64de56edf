// Writes the event page and the Phoenix file of one event of N hits shaped like the default chain's (clusters of 50
// hits, a vertex at each cluster, a pfo of each cluster and its vertex, all six lists shown as DisplayLists shows
// them), for measuring the page's size and drawing time (scripts/measure-event-pages.sh):
//   brellis-event-page-sample N FOLDER

#include "CaloHitRecords.h"

#include "Api/KestovaApi.h"
#include "Brellis/ContentRegistration.h"
#include "Api/KestovaContentApi.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"
#include "Objects/CaloHit.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>

using namespace kestova;

namespace
{

// Shared by both halves of the program: main makes showers of this many hits and Run cuts the
// current list into pieces of this many, so a cluster is one shower as long as the list keeps the
// order in which the hits were added.
const unsigned int N_HITS_PER_CLUSTER(50);

/// Makes a cluster of each run of 50 current hits, a vertex at the first hit of each, and a pfo of each pair.
class BuildSampleAlgorithm : public Algorithm
{
public:
    class Factory : public AlgorithmFactory
    {
    public:
        Algorithm *CreateAlgorithm() const override { return new BuildSampleAlgorithm; }
    };

private:
    StatusCode ReadSettings(const TiXmlHandle) override { return STATUS_CODE_SUCCESS; }

    // Works in two passes. The first makes the clusters and vertices and keeps their pointers in
    // two vectors; the second, once both lists are saved, makes the pfos from those pointers. A
    // failing call ends the run with its status.
    StatusCode Run() override
    {
        const CaloHitList *pCaloHitList(nullptr);
        RETURN_ON_FAILURE(KestovaContentApi::GetCurrentList(*this, pCaloHitList));
        const ClusterList *pClusterList(nullptr);
        const VertexList *pVertexList(nullptr);
        const PfoList *pPfoList(nullptr);
        std::string clusterListName, vertexListName, pfoListName;
        // The lists to receive the clusters and vertices are opened before the loop that creates
        // them; the pfo list is opened later, after these two have been saved.
        RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(*this, pClusterList, clusterListName));
        RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(*this, pVertexList, vertexListName));
        std::vector<const Cluster *> clusters;
        std::vector<const Vertex *> vertices;

        // Only full runs count: with 120 hits the loop starts at 0 and 50, then stops since 100 +
        // 50 > 120, leaving 20 hits without a cluster. Adding on the left also avoids size() - 50,
        // which would wrap round for a list of fewer than 50 hits.
        for (std::size_t first = 0; first + N_HITS_PER_CLUSTER <= pCaloHitList->size(); first += N_HITS_PER_CLUSTER)
        {
            object_creation::ClusterParameters clusterParameters;
            clusterParameters.m_caloHitList.assign(pCaloHitList->begin() + first,
                                                   pCaloHitList->begin() + first + N_HITS_PER_CLUSTER);
            const Cluster *pCluster(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::Cluster::Create(*this, clusterParameters, pCluster));
            clusters.push_back(pCluster);

            object_creation::VertexParameters vertexParameters;
            vertexParameters.m_position = pCaloHitList->at(first)->GetPositionVector();
            vertexParameters.m_vertexLabel = VERTEX_INTERACTION;
            vertexParameters.m_vertexType = VERTEX_3D;
            const Vertex *pVertex(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::Vertex::Create(*this, vertexParameters, pVertex));
            vertices.push_back(pVertex);
        }

        RETURN_ON_FAILURE(KestovaContentApi::SaveList<Cluster>(*this, "Clusters"));
        // DisplayLists is configured to show the current lists, so each saved list is made current
        // under its new name.
        RETURN_ON_FAILURE(KestovaContentApi::ReplaceCurrentList<Cluster>(*this, "Clusters"));
        RETURN_ON_FAILURE(KestovaContentApi::SaveList<Vertex>(*this, "Vertices"));
        RETURN_ON_FAILURE(KestovaContentApi::ReplaceCurrentList<Vertex>(*this, "Vertices"));
        RETURN_ON_FAILURE(KestovaContentApi::CreateTemporaryListAndSetCurrent(*this, pPfoList, pfoListName));

        // The two vectors grow together in the first pass, so index i means the same run of hits
        // in both.
        for (std::size_t i = 0; i < clusters.size(); ++i)
        {
            object_creation::ParticleFlowObjectCreation parameters;
            // The properties are the same constants for every pfo; none is worked out from the
            // hits of its cluster.
            parameters.m_particleId = 211;
            parameters.m_charge = 1;
            parameters.m_mass = 0.14f;
            parameters.m_energy = 7.f;
            parameters.m_momentum = CartesianVector(1.f, 2.f, 3.f);
            parameters.m_clusterList.push_back(clusters[i]);
            parameters.m_vertexList.push_back(vertices[i]);
            const ParticleFlowObject *pPfo(nullptr);
            RETURN_ON_FAILURE(KestovaContentApi::ParticleFlowObject::Create(*this, parameters, pPfo));
        }

        RETURN_ON_FAILURE(KestovaContentApi::SaveList<ParticleFlowObject>(*this, "Pfos"));
        return KestovaContentApi::ReplaceCurrentList<ParticleFlowObject>(*this, "Pfos");
    }
};

} // namespace

int main(int argc, char *argv[])
{
    // Wrong usage exits with 2, while a failure in setup, in processing or in writing exits with
    // 1.
    if (argc != 3)
    {
        std::cerr << "usage: brellis-event-page-sample N FOLDER" << std::endl;
        return 2;
    }

    const unsigned long nHits(std::strtoul(argv[1], nullptr, 10));
    Kestova kestova;

    // The order matters: the configuration names BuildSample and DisplayLists, so registration
    // comes first, and BuildSample stands ahead of DisplayLists so that its lists exist when they
    // are shown. The chain stops at the first failure, and the message printed below is read
    // straight after it.
    if ((STATUS_CODE_SUCCESS != BrellisRegisterContent(kestova)) ||
        (STATUS_CODE_SUCCESS !=
         KestovaApi::RegisterAlgorithmFactory(kestova, "BuildSample", new BuildSampleAlgorithm::Factory)) ||
        (STATUS_CODE_SUCCESS !=
         KestovaApi::ReadSettingsFromString(
             kestova, "<kestova><IsMonitoringEnabled>true</IsMonitoringEnabled><MonitoringOutputDirectory>" +
                          std::string(argv[2]) +
                          "</MonitoringOutputDirectory><algorithm type=\"BuildSample\"/><algorithm type=\"DisplayLists\">"
                          "<DisplayCurrentCaloHits>true</DisplayCurrentCaloHits><DisplayCurrentTracks>true</DisplayCurrentTracks>"
                          "<DisplayCurrentMCParticles>true</DisplayCurrentMCParticles><DisplayCurrentClusters>true</"
                          "DisplayCurrentClusters>"
                          "<DisplayCurrentVertices>true</DisplayCurrentVertices><DisplayCurrentPfos>true</DisplayCurrentPfos>"
                          "</algorithm></kestova>")))
    {
        std::cerr << "brellis-event-page-sample: " << KestovaApi::GetLastErrorMessage(kestova) << std::endl;
        return 1;
    }

    // Showers of 50 hits along random directions from the origin, in a calorimeter from 1.5 m to 3 m.
    std::mt19937 engine(12345);
    std::uniform_real_distribution<float> uniform(0.f, 1.f);

    // The integer division rounds N down to whole showers: 1234 gives 24 showers, which is 1200
    // hits.
    for (unsigned long cluster = 0; cluster < nHits / N_HITS_PER_CLUSTER; ++cluster)
    {
        // A uniform cosine, rather than a uniform angle, spreads the directions evenly over the
        // sphere; a uniform angle would crowd them towards the z axis.
        const float cosTheta(2.f * uniform(engine) - 1.f), phi(6.2831853f * uniform(engine));
        // Starts lie between 1500 and 2500 mm, and the last hit is 49 * 10 mm further out, so the
        // shower axis ends by 2990 mm, within the 3 m.
        const float sinTheta(std::sqrt(1.f - cosTheta * cosTheta)), start(1500.f + 1000.f * uniform(engine));

        for (unsigned int hit = 0; hit < N_HITS_PER_CLUSTER; ++hit)
        {
            const float r(start + 10.f * hit);
            object_creation::CaloHitParameters parameters;
            // Each coordinate is moved off the axis by up to 10 mm either way, as 20 * (u - 0.5)
            // runs from -10 to 10.
            brellis_test::FillCaloHitParameters(parameters, r * sinTheta * std::cos(phi) + 20.f * (uniform(engine) - 0.5f),
                                                r * sinTheta * std::sin(phi) + 20.f * (uniform(engine) - 0.5f),
                                                r * cosTheta + 20.f * (uniform(engine) - 0.5f), hit, uniform(engine));

            if (STATUS_CODE_SUCCESS != KestovaApi::CreateCaloHit(kestova, parameters))
                return 1;
        }
    }

    // With failbit set, std::cout drops whatever is inserted from here on; std::cerr still prints.
    std::cout.setstate(std::ios::failbit); // the list summaries are not what is measured
    // The result is kept rather than returned at once, so that the monitoring is still ended and
    // released after a failed event.
    const bool isProcessed(STATUS_CODE_SUCCESS == KestovaApi::ProcessEvent(kestova));
    KestovaMonitoringApi::EndRun(kestova);
    // Read after EndRun, so that a failure while the run is being ended can count, and before
    // Release.
    const bool isWritten(KestovaMonitoringApi::GetNFailedOutputs(kestova) == 0);
    KestovaMonitoringApi::Release(kestova);
    return (isProcessed && isWritten) ? 0 : 1;
}
