/*
 * Joins the trees of several slice files into one file through two child programs, a reader and a
 * writer. Merge lists the slices first and lets AddSliceTrees build the union of their trees, so
 * the variables and entry totals are known before writing starts. It then goes tree by tree: the
 * reader hands each batch of a slice to a callback, which passes it straight to the writer. The
 * output grows in a working file that is committed only after the writer has closed it.
 */
#include "TreeFileMerger.h"

#include "OutputFiles/WorkingFile.h"
#include "TreeFileProcess.h"
#include "TreeFileSaver.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace kestova
{

namespace
{

/// One tree of the merged file: its variables (the union over the slices, in the order of their names), its entries,
/// and the slices that hold it.
struct MergedTree
{
    TreeDescription m_description;
    // These point into the caller's list of slice names, so that list must stay unchanged while
    // they are in use.
    std::vector<const std::string *> m_sliceFileNames;
};

/// Adds the trees of one slice's listing to the merged trees; false when a variable's type differs from an earlier
/// slice's.
bool AddSliceTrees(const std::string &sliceFileName, const std::vector<TreeDescription> &sliceTrees,
                   std::vector<MergedTree> &mergedTrees, std::string &error)
{
    for (const TreeDescription &sliceTree : sliceTrees)
    {
        auto treeIter(std::find_if(mergedTrees.begin(), mergedTrees.end(),
                                   [&](const MergedTree &tree) { return tree.m_description.m_name == sliceTree.m_name; }));

        if (mergedTrees.end() == treeIter)
            treeIter = mergedTrees.insert(mergedTrees.end(), MergedTree{TreeDescription{sliceTree.m_name, 0, {}}, {}});

        TreeDescription &merged(treeIter->m_description);
        // A tree with 100 entries in one slice and 50 in the next ends with 150, and with both
        // file names in slice order.
        merged.m_nEntries += sliceTree.m_nEntries;
        treeIter->m_sliceFileNames.push_back(&sliceFileName);

        for (const VariableDescription &variable : sliceTree.m_variables)
        {
            // The list starts empty and grows only by inserts at this position, so it stays sorted
            // by name, as lower_bound requires: "b" added to "a" and "c" goes between them.
            const auto variableIter(std::lower_bound(merged.m_variables.begin(), merged.m_variables.end(), variable.m_name,
                                                     [](const VariableDescription &described, const std::string &name)
                                                     { return described.m_name < name; }));

            if ((merged.m_variables.end() == variableIter) || (variableIter->m_name != variable.m_name))
            {
                merged.m_variables.insert(variableIter, variable);
            }
            else if (variableIter->m_type != variable.m_type)
            {
                error = sliceFileName + ": tree \"" + sliceTree.m_name + "\": variable \"" + variable.m_name + "\" holds " +
                        TreeVariable::GetTypeName(variable.m_type) + ", not " + TreeVariable::GetTypeName(variableIter->m_type) +
                        " as in the slices before it";
                return false;
            }
        }
    }

    return true;
}

} // namespace

bool TreeFileMerger::Merge(const std::vector<std::string> &sliceFileNames, const std::string &fileName, std::string &error,
                           const std::function<bool()> &isStopped)
{
    const auto isStoppedNow(
        [&]
        {
            const bool isStoppedByCaller(isStopped && isStopped());

            if (isStoppedByCaller)
                error = "stopped";

            return isStoppedByCaller;
        });

    std::error_code errorCode;

    // symlink_status does not follow links, so a link whose target is gone still counts as an
    // existing file.
    if (std::filesystem::exists(std::filesystem::symlink_status(fileName, errorCode)))
    {
        error = fileName + ": exists; the merged file is written only under a new name";
        return false;
    }

    TreeFileProcess reader(TreeFileSaver::GetStallSeconds());
    std::vector<MergedTree> mergedTrees;

    for (const std::string &sliceFileName : sliceFileNames)
    {
        std::vector<TreeDescription> sliceTrees;

        if (isStoppedNow())
            return false;

        if (!reader.ListTrees(sliceFileName, sliceTrees, error))
        {
            error = sliceFileName + ": " + error;
            return false;
        }

        if (!AddSliceTrees(sliceFileName, sliceTrees, mergedTrees, error))
            return false;
    }

    if (mergedTrees.empty())
    {
        error = "the slices hold no tree";
        return false;
    }

    // The merged file grows beside its target, which it becomes once complete (unless a file took the name meanwhile).
    WorkingFile workingFile;
    // Declared after workingFile and so destroyed before it: on an early return the writing
    // program has ended before the working file's object goes.
    TreeFileProcess writer(TreeFileSaver::GetStallSeconds());
    // Wraps the reason that the failed call has just left in error, so it must run before anything
    // else sets that string.
    const auto writeError([&](const std::string &what) { error = fileName + ": " + what + ": " + error; });

    if (!workingFile.Create(fileName, error))
    {
        writeError("cannot be written");
        return false;
    }

    if (!writer.CreateFile(workingFile.GetDescriptor(), workingFile.GetPath(), error))
    {
        writeError("cannot be written");
        return false;
    }

    for (const MergedTree &mergedTree : mergedTrees)
    {
        const std::string &treeName(mergedTree.m_description.m_name);

        if (!writer.BeginTree(mergedTree.m_description, error))
        {
            writeError("tree \"" + treeName + "\" not written");
            return false;
        }

        for (const std::string *const pSliceFileName : mergedTree.m_sliceFileNames)
        {
            // ReadEntries returns false alike for a failed reader and for a callback that gave up;
            // these flags tell which message is right.
            bool isWriteFailed(false), isStoppedInSlice(false);
            const auto writeBatch(
                [&](const Tree &batch, const std::uint64_t, std::string &batchError)
                {
                    if ((isStoppedInSlice = isStoppedNow()))
                        return false;

                    // batchError is the same string as error, since ReadEntries passes its own
                    // error argument on, so writeError below finds the writer's reason there.
                    return (isWriteFailed = !writer.WriteEntries(batch, batchError)), !isWriteFailed;
                });

            if (isStoppedNow())
                return false;

            if (!reader.ReadEntries(*pSliceFileName, treeName, 0, UINT64_MAX, BATCH_ENTRIES, writeBatch, error))
            {
                if (isStoppedInSlice)
                    error = "stopped";
                else if (isWriteFailed)
                    writeError("tree \"" + treeName + "\" not written");
                else
                    error = *pSliceFileName + ": tree \"" + treeName + "\": " + error;

                return false;
            }
        }

        if (!writer.EndTree(error))
        {
            writeError("tree \"" + treeName + "\" not written");
            return false;
        }
    }

    // The order matters: the program must report the file closed before Commit gives it its name,
    // and a failed close skips Commit.
    if (!writer.CloseFile(error) || !workingFile.Commit(false, error))
    {
        writeError("not written");
        return false;
    }

    return true;
}

} // namespace kestova
