/*
 * Carries out the calls by which an algorithm reads and changes the content of an event: typed
 * object lists, cluster building, deletion and daughter algorithms. Each call gets the KestovaImpl
 * behind the algorithm and enters itself under its ContentCall value; except in IsAvailable, any
 * status but success ends the call there. Null, ownership and availability checks follow, ahead of
 * any change made through ObjectManager or ObjectAccess. The availability flag ties the cluster
 * calls together: adding a hit clears it, while deleting or merging away a cluster requires it to
 * be set. The templates are defined here and instantiated at the end for the supported types.
 */
#include "Api/KestovaContentApi.h"

#include "Configuration/NearestName.h"
#include "Instance/KestovaImpl.h"
#include "Objects/ObjectAccess.h"

#include <type_traits>

namespace kestova
{

namespace
{

/// The position of an object type among the six, which orders the typed content calls.
template <typename T>
struct TypeIndex;
// These numbers are used as offsets by Typed and Delete, so they have to match the order of the
// types within each group of ContentCall values. The primary template has no definition, so a type
// outside the six fails to compile.
template <>
struct TypeIndex<CaloHit> : std::integral_constant<int, 0>
{
};
template <>
struct TypeIndex<Track> : std::integral_constant<int, 1>
{
};
template <>
struct TypeIndex<MCParticle> : std::integral_constant<int, 2>
{
};
template <>
struct TypeIndex<Cluster> : std::integral_constant<int, 3>
{
};
template <>
struct TypeIndex<Vertex> : std::integral_constant<int, 4>
{
};
template <>
struct TypeIndex<ParticleFlowObject> : std::integral_constant<int, 5>
{
};

// Goes from a list type to its object type: an element type of const Track * loses its pointer and
// then its const, which leaves Track. The pointer has to go first, because remove_const on the
// pointer itself would not touch the const of what it points to.
template <typename LIST>
using ObjectOf = std::remove_const_t<std::remove_pointer_t<typename LIST::value_type>>;

/// The content call of that list call for objects of type T.
template <typename T>
ContentCall Typed(const ListCall listCall)
{
    // ListCall values serve as the start of a group of six consecutive ContentCall values. For
    // Vertex the result is the group's start plus 4, for CaloHit the start itself.
    return static_cast<ContentCall>(static_cast<int>(listCall) + TypeIndex<T>::value);
}

/// A list asked for by a name that no list has: the refusal names it and the saved list it most likely means.
template <typename T>
StatusCode RefuseUnknownList(KestovaImpl &kestova, const ContentCall call, const std::string &listName)
{
    // The note starts with the name of the call, taken from a table indexed by the ContentCall
    // value. With a saved list "Track", asking for "Trak" ends the note in (did you mean
    // "Track"?), since one inserted letter is within the limit of 1 for a name of four letters.
    kestova.NoteContentRefusal(STATUS_CODE_NOT_FOUND,
        std::string(ContentCalls::GetNames()[static_cast<std::size_t>(call)]) + ": no list is named \"" + listName + "\"" +
            DidYouMean(listName, kestova.GetManager<T>().GetSavedListNames()));
    return STATUS_CODE_NOT_FOUND;
}

/// Whether the objects may be saved: a saved pfo outlives its algorithm, so the clusters and vertices it holds must not
/// sit in a temporary list that goes when the algorithm returns; no cluster is saved while a transaction is open.
template <typename T>
bool MayBeSaved(KestovaImpl &kestova, const std::vector<const T *> &objects)
{
    // The branch has to be if constexpr: GetClusterList and GetVertexList are called on the
    // objects, and for the other types this code is discarded instead of compiled.
    if constexpr (std::is_same<T, ParticleFlowObject>::value)
    {
        for (const ParticleFlowObject *const pPfo : objects)
        {
            for (const Cluster *const pCluster : pPfo->GetClusterList())
            {
                // One cluster or vertex in a temporary list is enough to refuse the whole list of
                // pfos, not just the pfo that holds it.
                if (kestova.GetManager<Cluster>().IsInTemporaryList(pCluster))
                    return false;
            }

            for (const Vertex *const pVertex : pPfo->GetVertexList())
            {
                if (kestova.GetManager<Vertex>().IsInTemporaryList(pVertex))
                    return false;
            }
        }
    }

    // Clusters saved away from an open transaction would escape its close and keep hits that it hands back.
    if constexpr (std::is_same<T, Cluster>::value)
    {
        // The refusal depends only on the open transaction, not on the objects, so even an empty
        // cluster list is refused meanwhile.
        if (kestova.GetTransactionManager().IsOpen())
            return false;
    }

    (void)kestova;
    (void)objects;
    // Hits, tracks, MC particles and vertices get here without a check, as do lists that passed
    // theirs.
    return true;
}

} // namespace

// Leaves pList as the caller had it when the call is refused, so the pointer may be used only
// after a success.
template <typename LIST>
StatusCode KestovaContentApi::GetCurrentList(const Algorithm &algorithm, const LIST *&pList)
{
    typedef ObjectOf<LIST> T;
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(Typed<T>(ListCall::GetCurrentList)));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    pList = kestova.GetManager<T>().GetCurrentList();
    return STATUS_CODE_SUCCESS;
}

// Works as GetCurrentList does, but LIST cannot be deduced from the arguments, so the caller has
// to name it.
template <typename LIST>
StatusCode KestovaContentApi::GetCurrentListName(const Algorithm &algorithm, std::string &listName)
{
    typedef ObjectOf<LIST> T;
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(Typed<T>(ListCall::GetCurrentListName)));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    listName = kestova.GetManager<T>().GetCurrentListName();
    return STATUS_CODE_SUCCESS;
}

// Looks up a list by name without making it current. An unknown name is refused with a note that
// suggests a saved list.
template <typename LIST>
StatusCode KestovaContentApi::GetList(const Algorithm &algorithm, const std::string &listName, const LIST *&pList)
{
    typedef ObjectOf<LIST> T;
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(Typed<T>(ListCall::GetList)));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    // The result goes into a local pointer first, so that an unknown name returns NOT_FOUND
    // without overwriting the caller's pList with null.
    const LIST *const pFoundList(kestova.GetManager<T>().GetList(listName));

    if (!pFoundList)
        return RefuseUnknownList<T>(kestova, Typed<T>(ListCall::GetList), listName);

    pList = pFoundList;
    return STATUS_CODE_SUCCESS;
}

// Both pList and listName are outputs: the manager makes the list current, returns it and is
// handed listName to fill in. Neither is touched when the entry is refused.
template <typename LIST>
StatusCode KestovaContentApi::CreateTemporaryListAndSetCurrent(const Algorithm &algorithm, const LIST *&pList, std::string &listName)
{
    typedef ObjectOf<LIST> T;
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(Typed<T>(ListCall::CreateTemporaryListAndSetCurrent)));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    pList = kestova.GetManager<T>().CreateTemporaryListAndSetCurrent(listName);
    return STATUS_CODE_SUCCESS;
}

// Saves the current list of the type under the new name. The caller names an object type here,
// while the overload below takes a list and deduces its type.
template <typename OBJECT>
StatusCode KestovaContentApi::SaveList(const Algorithm &algorithm, const std::string &newListName)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(Typed<OBJECT>(ListCall::SaveList)));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    ObjectManager<OBJECT> &manager(kestova.GetManager<OBJECT>());

    // The check has to precede the save, since the manager is not asked about temporary clusters
    // or open transactions.
    if (!MayBeSaved(kestova, *manager.GetCurrentList()))
        return STATUS_CODE_NOT_ALLOWED;

    return manager.SaveCurrentList(newListName);
}

// Saves a list that the caller supplies, which need not be the current one, under the same
// conditions as the current list.
template <typename LIST>
StatusCode KestovaContentApi::SaveList(const Algorithm &algorithm, const LIST &list, const std::string &newListName)
{
    typedef ObjectOf<LIST> T;
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(Typed<T>(ListCall::SaveList)));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    if (!MayBeSaved(kestova, list))
        return STATUS_CODE_NOT_ALLOWED;

    return kestova.GetManager<T>().SaveList(list, newListName);
}

// Makes the named list the current one. An unknown name gets the same kind of note as in GetList,
// but under this call's own name.
template <typename OBJECT>
StatusCode KestovaContentApi::ReplaceCurrentList(const Algorithm &algorithm, const std::string &listName)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(Typed<OBJECT>(ListCall::ReplaceCurrentList)));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    if (STATUS_CODE_NOT_FOUND == kestova.GetManager<OBJECT>().ReplaceCurrentList(listName))
        return RefuseUnknownList<OBJECT>(kestova, Typed<OBJECT>(ListCall::ReplaceCurrentList), listName);

    return STATUS_CODE_SUCCESS;
}

// Answers with a bool, so the status of the entry has no influence on the result.
template <typename OBJECT>
bool KestovaContentApi::IsAvailable(const Algorithm &algorithm, const OBJECT *const pObject)
{
    static_assert(std::is_same<OBJECT, kestova::CaloHit>::value || std::is_same<OBJECT, kestova::Cluster>::value ||
            std::is_same<OBJECT, kestova::Vertex>::value,
        "availability is kept for hits, clusters and vertices");

    // The last branch can stand for vertices without a test, because the assertion above has
    // already excluded the other types.
    constexpr ContentCall call(std::is_same<OBJECT, kestova::CaloHit>::value
            ? ContentCall::IsAvailableCaloHit
            : (std::is_same<OBJECT, kestova::Cluster>::value ? ContentCall::IsAvailableCluster : ContentCall::IsAvailableVertex));

    (void)KestovaImpl::Of(algorithm).GetContentCalls().Enter(call);
    // A null object counts as not available, and the test for it comes first so that ObjectAccess
    // is not given a null pointer.
    return pObject && ObjectAccess::IsAvailable(pObject);
}

// Moves an available hit into a cluster that the manager holds. The three refusals are distinct:
// INVALID_PARAMETER for a null argument, NOT_FOUND for a cluster the manager does not hold,
// NOT_ALLOWED for a hit already in use.
StatusCode KestovaContentApi::AddToCluster(const Algorithm &algorithm, const kestova::Cluster *const pCluster,
    const kestova::CaloHit *const pCaloHit)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(ContentCall::AddToCluster));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    if (!pCaloHit || !pCluster)
        return STATUS_CODE_INVALID_PARAMETER;

    // The local variable kestova does not get in the way of kestova::Cluster, since name lookup
    // before :: ignores variables.
    if (!kestova.GetManager<kestova::Cluster>().Holds(pCluster))
        return STATUS_CODE_NOT_FOUND;

    if (!ObjectAccess::IsAvailable(pCaloHit))
        return STATUS_CODE_NOT_ALLOWED;

    ObjectAccess::AddCaloHit(pCluster, pCaloHit);
    // Belongs with the line above: the cleared flag is what makes a second AddToCluster with this
    // hit fail, so that a hit is not put into two clusters.
    ObjectAccess::SetAvailability(pCaloHit, false);
    return STATUS_CODE_SUCCESS;
}

// Moves the hits of the second cluster into the first and destroys the second, after which its
// pointer must not be used.
StatusCode KestovaContentApi::MergeAndDeleteClusters(const Algorithm &algorithm, const kestova::Cluster *const pClusterToEnlarge,
    const kestova::Cluster *const pClusterToDelete)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(ContentCall::MergeAndDeleteClusters));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    // Equal pointers are refused, as the cluster would otherwise be emptied into itself and then
    // destroyed.
    if (!pClusterToEnlarge || !pClusterToDelete || (pClusterToEnlarge == pClusterToDelete))
        return STATUS_CODE_INVALID_PARAMETER;

    ObjectManager<kestova::Cluster> &clusterManager(kestova.GetManager<kestova::Cluster>());

    if (!clusterManager.Holds(pClusterToEnlarge) || !clusterManager.Holds(pClusterToDelete))
        return STATUS_CODE_NOT_FOUND;

    // Only the cluster that disappears has to be available; the one that grows may be in use.
    if (!ObjectAccess::IsAvailable(pClusterToDelete))
        return STATUS_CODE_NOT_ALLOWED;

    // The hits change cluster without ever becoming available.
    ObjectAccess::MoveCaloHits(pClusterToEnlarge, pClusterToDelete);
    // Has to follow the move, which still needs the cluster that is destroyed here.
    return clusterManager.Destroy(pClusterToDelete);
}

// Destroys a cluster, vertex or pfo held by its manager. The call value is counted from
// DeleteCluster: cluster 3 - 3 = 0, vertex 4 - 3 = 1, pfo 5 - 3 = 2, so the three delete calls
// have to stay adjacent and in that order.
template <typename OBJECT>
StatusCode KestovaContentApi::Delete(const Algorithm &algorithm, const OBJECT *const pObject)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(
        static_cast<ContentCall>(static_cast<int>(ContentCall::DeleteCluster) + TypeIndex<OBJECT>::value - TypeIndex<kestova::Cluster>::value)));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    if (!pObject)
        return STATUS_CODE_INVALID_PARAMETER;

    ObjectManager<OBJECT> &manager(kestova.GetManager<OBJECT>());

    if (!manager.Holds(pObject))
        return STATUS_CODE_NOT_FOUND;

    // Pfos have no availability, as the assertion in IsAvailable also says, so for them the test
    // must not even be compiled.
    if constexpr (!std::is_same<OBJECT, kestova::ParticleFlowObject>::value)
    {
        if (!ObjectAccess::IsAvailable(pObject))
            return STATUS_CODE_NOT_ALLOWED;
    }

    return manager.Destroy(pObject);
}

// Runs another algorithm by name inside the calling one and passes its status back unchanged.
StatusCode KestovaContentApi::RunDaughterAlgorithm(const Algorithm &algorithm, const std::string &daughterAlgorithmName)
{
    KestovaImpl &kestova(KestovaImpl::Of(algorithm));
    const StatusCode statusCode(kestova.GetContentCalls().Enter(ContentCall::RunDaughterAlgorithm));

    if (STATUS_CODE_SUCCESS != statusCode)
        return statusCode;

    return kestova.RunAlgorithmByName(daughterAlgorithmName);
}

// Other translation units see only the declarations of these templates, so a list type without a
// line below fails at link time. The macro leaves out the last semicolon, which each use supplies.
#define KESTOVA_INSTANTIATE_LIST_OPERATIONS(LIST)                                                                             \
    template StatusCode KestovaContentApi::GetCurrentList<LIST>(const Algorithm &, const LIST *&);                           \
    template StatusCode KestovaContentApi::GetCurrentListName<LIST>(const Algorithm &, std::string &);                       \
    template StatusCode KestovaContentApi::GetList<LIST>(const Algorithm &, const std::string &, const LIST *&);             \
    template StatusCode KestovaContentApi::CreateTemporaryListAndSetCurrent<LIST>(const Algorithm &, const LIST *&, std::string &); \
    template StatusCode KestovaContentApi::SaveList<LIST>(const Algorithm &, const LIST &, const std::string &)

KESTOVA_INSTANTIATE_LIST_OPERATIONS(kestova::CaloHitList);
KESTOVA_INSTANTIATE_LIST_OPERATIONS(kestova::TrackList);
KESTOVA_INSTANTIATE_LIST_OPERATIONS(kestova::MCParticleList);
KESTOVA_INSTANTIATE_LIST_OPERATIONS(kestova::ClusterList);
KESTOVA_INSTANTIATE_LIST_OPERATIONS(kestova::VertexList);
KESTOVA_INSTANTIATE_LIST_OPERATIONS(kestova::PfoList);

// Kept apart from the list macro because these two templates are parameterised by the object type
// instead of the list type.
#define KESTOVA_INSTANTIATE_OBJECT_OPERATIONS(OBJECT)                                                                         \
    template StatusCode KestovaContentApi::SaveList<OBJECT>(const Algorithm &, const std::string &);                         \
    template StatusCode KestovaContentApi::ReplaceCurrentList<OBJECT>(const Algorithm &, const std::string &)

KESTOVA_INSTANTIATE_OBJECT_OPERATIONS(kestova::CaloHit);
KESTOVA_INSTANTIATE_OBJECT_OPERATIONS(kestova::Track);
KESTOVA_INSTANTIATE_OBJECT_OPERATIONS(kestova::MCParticle);
KESTOVA_INSTANTIATE_OBJECT_OPERATIONS(kestova::Cluster);
KESTOVA_INSTANTIATE_OBJECT_OPERATIONS(kestova::Vertex);
KESTOVA_INSTANTIATE_OBJECT_OPERATIONS(kestova::ParticleFlowObject);

// The three types here are those that the assertion in IsAvailable admits; a fourth would need
// both places changed.
template bool KestovaContentApi::IsAvailable<kestova::CaloHit>(const Algorithm &, const kestova::CaloHit *const);
template bool KestovaContentApi::IsAvailable<kestova::Cluster>(const Algorithm &, const kestova::Cluster *const);
template bool KestovaContentApi::IsAvailable<kestova::Vertex>(const Algorithm &, const kestova::Vertex *const);

// Only types with a delete call are instantiated. Hits, tracks and MC particles would give a
// negative offset from DeleteCluster.
template StatusCode KestovaContentApi::Delete<kestova::Cluster>(const Algorithm &, const kestova::Cluster *const);
template StatusCode KestovaContentApi::Delete<kestova::Vertex>(const Algorithm &, const kestova::Vertex *const);
template StatusCode KestovaContentApi::Delete<kestova::ParticleFlowObject>(const Algorithm &, const kestova::ParticleFlowObject *const);

} // namespace kestova
