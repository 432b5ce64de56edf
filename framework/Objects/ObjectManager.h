#pragma once

#include "Kestova/StatusCodes.h"

#include "Index/PositionIndex.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kestova
{

/// What a list of a type without a position index keeps instead: nothing.
template <typename T>
struct NoPositionIndex
{
    explicit NoPositionIndex(const std::vector<const T *> &objects) : m_objects(objects) {}
    std::size_t FindPosition(const T *const pObject) const
    {
        return static_cast<std::size_t>(std::find(m_objects.begin(), m_objects.end(), pObject) - m_objects.begin());
    }
    void OnAppended(const T *const) {}
    void OnInserted(const T *const) {}
    void OnRemoved(const T *const) {}
    void OnCleared() {}

    const std::vector<const T *> &m_objects;
};

/// The objects of one type for the current event, and their lists: saved lists by name, temporary lists that live
/// until the algorithm that made them returns, and exactly one current list.
///
/// Input types (hits, tracks, MC particles) are owned by the manager for the whole event and every list is a view of
/// them; new ones join the "Input" list. Other types (clusters, vertices, pfos) each belong to exactly one list: they
/// are created into the current list, which must be temporary, and saving a list moves them.
///
/// Every list of clusters or vertices has a PositionIndex, told here of every object that enters or leaves the list.
template <typename T>
class ObjectManager
{
public:
    typedef std::vector<const T *> ObjectList;

    /// Called before an object is destroyed, so that the framework can release what it held.
    typedef std::function<void(const T *)> DeletionHook;

    static const std::string &InputListName()
    {
        static const std::string name("Input");
        return name;
    }

    ObjectManager(const bool isInputType, const std::string &temporaryListPrefix) :
        m_isInputType(isInputType),
        m_temporaryListPrefix(temporaryListPrefix)
    {
        this->ResetEvent();
    }

    ObjectManager(const ObjectManager &) = delete;
    ObjectManager &operator=(const ObjectManager &) = delete;
    ~ObjectManager() { this->DestroyAll(); }

    void SetDeletionHook(const DeletionHook &deletionHook) { m_deletionHook = deletionHook; }
    bool IsInputType() const { return m_isInputType; }

    /// Destroys every object and list; leaves an empty, saved "Input" list current.
    void ResetEvent()
    {
        this->DestroyAll();
        m_lists.clear();
        m_frames.clear();
        m_lists.emplace(InputListName(), std::make_unique<NamedList>(false));
        m_currentListName = InputListName();
    }

    const std::string &GetCurrentListName() const { return m_currentListName; }

    const ObjectList *GetCurrentList() const { return &m_lists.at(m_currentListName)->m_objects; }

    bool IsCurrentListTemporary() const { return m_lists.at(m_currentListName)->m_isTemporary; }

    /// The names of the saved lists, in the order of the names.
    std::vector<std::string> GetSavedListNames() const
    {
        std::vector<std::string> names;

        for (const auto &nameAndList : m_lists)
        {
            if (!nameAndList.second->m_isTemporary)
                names.push_back(nameAndList.first);
        }

        return names;
    }

    const ObjectList *GetList(const std::string &listName) const
    {
        const auto iter(m_lists.find(listName));
        return (m_lists.end() == iter) ? nullptr : &iter->second->m_objects;
    }

    bool IsTemporaryList(const std::string &listName) const
    {
        const auto iter(m_lists.find(listName));
        return (m_lists.end() != iter) && iter->second->m_isTemporary;
    }

    /// A new, empty temporary list, made current and owned by the innermost scope.
    const ObjectList *CreateTemporaryListAndSetCurrent(std::string &listName)
    {
        listName = this->CreateTemporaryList();
        m_currentListName = listName;
        return &m_lists.at(listName)->m_objects;
    }

    /// A new, empty temporary list owned by the innermost scope, not made current.
    std::string CreateTemporaryList()
    {
        const std::string listName(m_temporaryListPrefix + std::to_string(++m_nTemporaryListsMade));
        m_lists.emplace(listName, std::make_unique<NamedList>(true));

        if (!m_frames.empty())
            m_frames.back().m_temporaryListNames.push_back(listName);

        return listName;
    }

    StatusCode ReplaceCurrentList(const std::string &listName)
    {
        if (m_lists.end() == m_lists.find(listName))
            return STATUS_CODE_NOT_FOUND;

        m_currentListName = listName;
        return STATUS_CODE_SUCCESS;
    }

    /// Moves the objects of the current temporary list to the saved list of that name (made if need be).
    StatusCode SaveCurrentList(const std::string &newListName)
    {
        NamedList &currentList(*m_lists.at(m_currentListName));

        if (!currentList.m_isTemporary)
            return STATUS_CODE_NOT_ALLOWED;

        NamedList *pTargetList(nullptr);
        const StatusCode statusCode(this->GetOrMakeSavedList(newListName, pTargetList));

        if (STATUS_CODE_SUCCESS != statusCode)
            return statusCode;

        ObjectList objectsToMove;
        objectsToMove.swap(currentList.m_objects);
        currentList.m_index.OnCleared();

        for (const T *const pObject : objectsToMove)
            this->Move(pObject, *pTargetList);

        return STATUS_CODE_SUCCESS;
    }

    /// Saves the given objects under the name: input objects are shared (those the list holds already are not added
    /// again), others move out of their temporary list.
    StatusCode SaveList(const ObjectList &objectList, const std::string &newListName)
    {
        if (!m_isInputType)
        {
            for (const T *const pObject : objectList)
            {
                const auto iter(m_owned.find(pObject));

                if (m_owned.end() == iter)
                    return STATUS_CODE_NOT_FOUND;

                if (!iter->second.m_pList->m_isTemporary)
                    return STATUS_CODE_NOT_ALLOWED;
            }
        }

        NamedList *pTargetList(nullptr);
        const StatusCode statusCode(this->GetOrMakeSavedList(newListName, pTargetList));

        if (STATUS_CODE_SUCCESS != statusCode)
            return statusCode;

        if (m_isInputType)
        {
            // An object is in a list at most once, also when the list grows by a subset of itself.
            std::unordered_set<const T *> heldObjects(pTargetList->m_objects.begin(), pTargetList->m_objects.end());

            for (const T *const pObject : objectList)
            {
                if (heldObjects.insert(pObject).second)
                    pTargetList->m_objects.push_back(pObject);
            }

            return STATUS_CODE_SUCCESS;
        }

        const ObjectList objectsToMove(objectList);

        for (const T *const pObject : objectsToMove)
        {
            NamedList *const pSourceList(m_owned.at(pObject).m_pList);

            if (pSourceList != pTargetList)
            {
                RemoveFromList(*pSourceList, pObject);
                this->Move(pObject, *pTargetList);
            }
        }

        return STATUS_CODE_SUCCESS;
    }

    /// Adds input objects (shared, as every list of an input type is a view) to the end of an existing list, temporary
    /// or saved; the framework's transactions build their working hit lists with it.
    StatusCode ShareIntoList(const ObjectList &objectList, const std::string &listName)
    {
        const auto listIter(m_lists.find(listName));

        if (!m_isInputType)
            return STATUS_CODE_NOT_ALLOWED;

        if (m_lists.end() == listIter)
            return STATUS_CODE_NOT_FOUND;

        ObjectList &objects(listIter->second->m_objects);
        objects.insert(objects.end(), objectList.begin(), objectList.end());
        return STATUS_CODE_SUCCESS;
    }

    /// Takes ownership of a new object. Input objects join "Input"; others join the current list, which must be
    /// temporary (STATUS_CODE_NOT_ALLOWED otherwise, the object then destroyed).
    StatusCode Adopt(std::unique_ptr<T> pObject)
    {
        if (m_isInputType)
        {
            m_lists.at(InputListName())->m_objects.push_back(pObject.get());
            m_inputObjects.push_back(std::move(pObject));
            return STATUS_CODE_SUCCESS;
        }

        return this->AdoptInto(std::move(pObject), m_currentListName);
    }

    /// Takes ownership of a new non-input object into the named temporary list.
    StatusCode AdoptInto(std::unique_ptr<T> pObject, const std::string &listName)
    {
        const auto listIter(m_lists.find(listName));

        if (m_lists.end() == listIter)
            return STATUS_CODE_NOT_FOUND;

        if (m_isInputType || !listIter->second->m_isTemporary)
            return STATUS_CODE_NOT_ALLOWED;

        listIter->second->m_objects.push_back(pObject.get());
        listIter->second->m_index.OnAppended(pObject.get());
        const T *const pKey(pObject.get());
        m_owned.emplace(pKey, Owned{std::move(pObject), listIter->second.get()});
        return STATUS_CODE_SUCCESS;
    }

    /// Whether the manager holds this non-input object (constant time).
    bool Holds(const T *const pObject) const { return m_owned.count(pObject) > 0; }

    /// Whether a non-input object sits in a temporary list, and so goes when that list's algorithm returns.
    bool IsInTemporaryList(const T *const pObject) const
    {
        const auto iter(m_owned.find(pObject));
        return (m_owned.end() != iter) && iter->second.m_pList->m_isTemporary;
    }

    /// The name of the list that holds a non-input object, or empty.
    std::string GetListNameOf(const T *const pObject) const
    {
        const auto iter(m_owned.find(pObject));

        if (m_owned.end() == iter)
            return std::string();

        for (const auto &nameAndList : m_lists)
        {
            if (nameAndList.second.get() == iter->second.m_pList)
                return nameAndList.first;
        }

        return std::string();
    }

    /// Removes a non-input object from its list and destroys it, after the deletion hook.
    StatusCode Destroy(const T *const pObject)
    {
        const auto iter(m_owned.find(pObject));

        if (m_owned.end() == iter)
            return STATUS_CODE_NOT_FOUND;

        RemoveFromList(*iter->second.m_pList, pObject);

        if (m_deletionHook)
            m_deletionHook(pObject);

        m_owned.erase(iter);
        return STATUS_CODE_SUCCESS;
    }

    /// Removes a non-input object from its list without destroying it; it then belongs to no list until placed again.
    std::unique_ptr<T> Release(const T *const pObject)
    {
        const auto iter(m_owned.find(pObject));

        if (m_owned.end() == iter)
            return nullptr;

        RemoveFromList(*iter->second.m_pList, pObject);
        std::unique_ptr<T> pReleased(std::move(iter->second.m_pObject));
        m_owned.erase(iter);
        return pReleased;
    }

    /// Removes a list (destroying the non-input objects it holds); the current list falls back to "Input" if it was
    /// this one. The "Input" list cannot be removed.
    StatusCode DropList(const std::string &listName)
    {
        if (InputListName() == listName)
            return STATUS_CODE_NOT_ALLOWED;

        const auto iter(m_lists.find(listName));

        if (m_lists.end() == iter)
            return STATUS_CODE_NOT_FOUND;

        // Moved out rather than copied: this runs when memory has run out too, and each Destroy below then finds its
        // object gone from the list at once.
        const ObjectList objects(std::move(iter->second->m_objects));

        if (!m_isInputType)
        {
            for (const T *const pObject : objects)
                (void)this->Destroy(pObject);
        }

        m_lists.erase(listName);

        if (m_currentListName == listName)
            m_currentListName = InputListName();

        for (Frame &frame : m_frames)
            Erase(frame.m_temporaryListNames, listName);

        return STATUS_CODE_SUCCESS;
    }

    /// Opens the scope of an algorithm: temporary lists made from now on belong to it.
    void PushScope() { m_frames.push_back(Frame{m_currentListName, {}}); }

    /// Closes the innermost scope: its temporary lists go, with every object still in them; if one of them was
    /// current, the current list goes back to what it was when the scope opened.
    void PopScope()
    {
        if (m_frames.empty())
            return;

        const Frame frame(std::move(m_frames.back()));
        m_frames.pop_back();
        bool wasCurrent(false);

        for (const std::string &listName : frame.m_temporaryListNames)
        {
            wasCurrent = wasCurrent || (listName == m_currentListName);
            (void)this->DropList(listName);
        }

        if (wasCurrent)
            m_currentListName = (m_lists.count(frame.m_currentListNameAtStart) > 0) ? frame.m_currentListNameAtStart : InputListName();
    }

    /// Every list name and list, for the framework's own bookkeeping (transactions, event files).
    std::vector<std::pair<std::string, const ObjectList *>> GetAllLists() const
    {
        std::vector<std::pair<std::string, const ObjectList *>> allLists;

        for (const auto &nameAndList : m_lists)
            allLists.emplace_back(nameAndList.first, &nameAndList.second->m_objects);

        return allLists;
    }

    /// Inserts an object that belongs to no list (see Release) into a named list at a position (clamped to its end).
    StatusCode Place(std::unique_ptr<T> pObject, const std::string &listName, const std::size_t position)
    {
        const auto listIter(m_lists.find(listName));

        if (m_isInputType || (m_lists.end() == listIter))
            return STATUS_CODE_NOT_FOUND;

        ObjectList &objects(listIter->second->m_objects);
        // Appending then rotating into place, rather than inserting, keeps gcc 12 from a false overflow warning.
        const std::size_t target(std::min(position, objects.size()));
        objects.push_back(pObject.get());
        std::rotate(objects.begin() + static_cast<std::ptrdiff_t>(target), objects.end() - 1, objects.end());

        if (target + 1 == objects.size())
            listIter->second->m_index.OnAppended(pObject.get());
        else
            listIter->second->m_index.OnInserted(pObject.get());

        const T *const pKey(pObject.get());
        m_owned.emplace(pKey, Owned{std::move(pObject), listIter->second.get()});
        return STATUS_CODE_SUCCESS;
    }

    std::size_t GetNObjects() const { return m_isInputType ? m_inputObjects.size() : m_owned.size(); }

private:
    typedef std::conditional_t<HasPositionIndex<T>::value, PositionIndex<T>, NoPositionIndex<T>> ListIndex;

    struct NamedList
    {
        explicit NamedList(const bool isTemporary) : m_isTemporary(isTemporary), m_index(m_objects) {}

        ObjectList m_objects;
        bool m_isTemporary;
        ListIndex m_index;
    };

    struct Owned
    {
        std::unique_ptr<T> m_pObject;
        NamedList *m_pList;
    };

    struct Frame
    {
        std::string m_currentListNameAtStart;
        std::vector<std::string> m_temporaryListNames;
    };

    /// Takes a non-input object out of its list; the list's index, when it keeps one, finds its place.
    static void RemoveFromList(NamedList &list, const T *const pObject)
    {
        const std::size_t position(list.m_index.FindPosition(pObject));

        if (position < list.m_objects.size())
            list.m_objects.erase(list.m_objects.begin() + static_cast<std::ptrdiff_t>(position));

        list.m_index.OnRemoved(pObject);
    }

    template <typename V, typename E>
    static void Erase(std::vector<V> &vector, const E &element)
    {
        for (auto iter = vector.begin(); iter != vector.end(); ++iter)
        {
            if (*iter == element)
            {
                vector.erase(iter);
                return;
            }
        }
    }

    StatusCode GetOrMakeSavedList(const std::string &listName, NamedList *&pList)
    {
        if (listName.empty())
            return STATUS_CODE_INVALID_PARAMETER;

        const auto iter(m_lists.find(listName));

        if (m_lists.end() != iter)
        {
            if (iter->second->m_isTemporary)
                return STATUS_CODE_NOT_ALLOWED;

            pList = iter->second.get();
            return STATUS_CODE_SUCCESS;
        }

        pList = m_lists.emplace(listName, std::make_unique<NamedList>(false)).first->second.get();
        return STATUS_CODE_SUCCESS;
    }

    void Move(const T *const pObject, NamedList &targetList)
    {
        targetList.m_objects.push_back(pObject);
        targetList.m_index.OnAppended(pObject);

        if (!m_isInputType)
            m_owned.at(pObject).m_pList = &targetList;
    }

    // Everything of the event goes at once, so the deletion hook, which releases other objects, is not needed here.
    void DestroyAll()
    {
        m_owned.clear();
        m_inputObjects.clear();

        for (auto &nameAndList : m_lists)
        {
            nameAndList.second->m_objects.clear();
            nameAndList.second->m_index.OnCleared();
        }
    }

    const bool m_isInputType;
    const std::string m_temporaryListPrefix;
    std::map<std::string, std::unique_ptr<NamedList>> m_lists;
    std::string m_currentListName;
    std::vector<Frame> m_frames;
    std::vector<std::unique_ptr<T>> m_inputObjects;
    std::unordered_map<const T *, Owned> m_owned;
    DeletionHook m_deletionHook;
    unsigned int m_nTemporaryListsMade = 0;
};

} // namespace kestova
