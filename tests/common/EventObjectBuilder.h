#pragma once

#include "Api/KestovaContentApi.h"
#include "Objects/CartesianVector.h"

#include <string>
#include <utility>
#include <vector>

namespace brellis_test
{

/// Makes clusters, vertices and pfos from inside a probe algorithm, each kind saved under a name and made current.
class EventObjectBuilder
{
public:
    /// One cluster per group of indices into the current hit list.
    static kestova::StatusCode CreateClusters(const kestova::Algorithm &algorithm,
                                              const std::vector<std::vector<unsigned int>> &hitGroups,
                                              const std::string &listName = "Clusters");

    /// One vertex per position.
    static kestova::StatusCode CreateVertices(const kestova::Algorithm &algorithm,
                                              const std::vector<kestova::CartesianVector> &positions,
                                              const std::string &listName = "Vertices");

    /// One charged pion pfo of 7 GeV made of the clusters and vertices given.
    static kestova::StatusCode CreatePfo(const kestova::Algorithm &algorithm, const kestova::ClusterList &clusterList,
                                         const kestova::VertexList &vertexList, const std::string &listName = "Pfos");

    /// One such pfo per pair of clusters and vertices, in the order given.
    static kestova::StatusCode CreatePfos(const kestova::Algorithm &algorithm,
                                          const std::vector<std::pair<kestova::ClusterList, kestova::VertexList>> &constituents,
                                          const std::string &listName = "Pfos");
};

} // namespace brellis_test
