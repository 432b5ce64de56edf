/*
 * Prints the trees of a tree file, which a TreeFileProcess reads, through a DumpPrinter. Dump
 * first lists all trees, then makes one group for each, with a table of its variables and a table
 * of the chosen entries. Entries arrive in batches, and each is turned into a row of views into
 * its batch and printed at once, so only a batch needs to be held. The first tree whose entries
 * cannot be read ends the loop, after its table and group have been closed.
 */
#include "TreeFileDump.h"

#include "TreeFileProcess.h"
#include "TreeFileSaver.h"

#include <algorithm>

namespace brellis_dump
{

using namespace kestova;

namespace
{

/// The entries read from the tree-file program at a time.
const std::size_t N_ENTRIES_PER_BATCH(4096);

/// What went wrong with the file, as the program that reads tree files told it ("it crashed (Segmentation fault)").
std::string DescribeFailure(const TreeFileProcess &process, const std::string &context, const std::string &error)
{
    // Only these two failures come with a text whose subject is "it", which is replaced by the
    // program's name: "it crashed (Segmentation fault)" for a.h5 becomes "a.h5: kestova-tree-file,
    // reading it, crashed (Segmentation fault)". Searching backwards from position 0 tests whether
    // the text starts with "it ".
    if (((TreeFileProcess::CRASHED == process.GetFailure()) || (TreeFileProcess::TIMED_OUT == process.GetFailure())) &&
        (0 == error.rfind("it ", 0)))
    {
        return context + ": kestova-tree-file, reading it, " + error.substr(3);
    }

    return context + ": " + error;
}

/// The value of one entry of a variable: a number, or for a vector variable the view of its values.
DumpValue EntryValue(const TreeVariable &variable, const std::size_t entry)
{
    // Used only by the vector types. The values of all entries lie end to end, and entry i has
    // those from offsets[i] up to, but without, offsets[i + 1]. With offsets 0, 3, 3, 5, entry 0
    // has three values, entry 1 none and entry 2 the last two. There must be one offset more than
    // there are entries.
    const std::vector<std::uint64_t> &offsets(variable.GetOffsets());

    switch (variable.GetType())
    {
    case TreeVariable::INT:
        return DumpValue::Integer(variable.GetIntValues()[entry]);
    case TreeVariable::FLOAT:
        return DumpValue::Float(variable.GetFloatValues()[entry]);
    case TreeVariable::DOUBLE:
        return DumpValue::Double(variable.GetDoubleValues()[entry]);
    case TreeVariable::INT_VECTOR:
        return DumpValue::List(variable.GetIntValues().data() + offsets[entry], offsets[entry + 1] - offsets[entry]);
    case TreeVariable::FLOAT_VECTOR:
        return DumpValue::List(variable.GetFloatValues().data() + offsets[entry], offsets[entry + 1] - offsets[entry]);
    case TreeVariable::DOUBLE_VECTOR:
        return DumpValue::List(variable.GetDoubleValues().data() + offsets[entry], offsets[entry + 1] - offsets[entry]);
    }

    return DumpValue::None();
}

// Lists every variable, whatever the options say: the limits on entries do not apply here.
void PrintVariables(const TreeDescription &tree, DumpPrinter &printer)
{
    DumpRecord record;
    printer.BeginTable("variables", "variables", 0, tree.m_variables.size(), tree.m_variables.size());

    for (const VariableDescription &variable : tree.m_variables)
    {
        record.Clear();
        record.Add("name", DumpValue::Text(variable.m_name))
            .Add("type", DumpValue::Text(TreeVariable::GetTypeName(variable.m_type)));
        printer.Row(record);
    }

    printer.EndTable();
}

/// The entries that the options choose, streamed from the program in batches; false with the program's reason.
bool PrintEntries(TreeFileProcess &process, const DumpOptions &options, const TreeDescription &tree, DumpPrinter &printer,
                  std::string &error)
{
    // Holding first to the number of entries keeps the subtraction in the next line from wrapping.
    // Of 10000 entries, skipping 9990 and asking for 20 gives first 9990 and nShown 10; skipping
    // 12000 gives first 10000 and nShown 0.
    const std::uint64_t first(std::min<std::uint64_t>(options.m_nToSkip, tree.m_nEntries));
    const std::uint64_t nShown(std::min<std::uint64_t>(tree.m_nEntries - first, options.m_nEntriesToShow));
    printer.BeginTable("entries", "entries", first, nShown, tree.m_nEntries);
    DumpRecord record;
    // With nothing to show, ReadEntries is not called and the empty table counts as read.
    const bool isRead((0 == nShown) || process.ReadEntries(
                                           options.m_fileName, tree.m_name, first, nShown, N_ENTRIES_PER_BATCH,
                                           [&](const Tree &batch, const std::uint64_t, std::string &)
                                           {
                                               for (std::size_t entry = 0; entry < batch.GetNEntries(); ++entry)
                                               {
                                                   // The record outlives the batch but its list values
                                                   // point into it, so each row must be printed before
                                                   // this callback returns, and the record cleared
                                                   // before it is used again.
                                                   record.Clear();

                                                   for (const TreeVariable &variable : batch.GetVariables())
                                                       record.Add(variable.GetName(), EntryValue(variable, entry));

                                                   printer.Row(record);
                                               }

                                               return true;
                                           },
                                           error));
    // Closes the table after a failed read as well; the rows printed before it stay.
    printer.EndTable();
    return isRead;
}

} // namespace

bool TreeFileDump::Dump(const DumpOptions &options, DumpPrinter &printer, std::string &failure)
{
    TreeFileProcess process(TreeFileSaver::GetStallSeconds());
    std::vector<TreeDescription> trees;
    std::string error;

    // Nothing has been printed yet, so on failure the printer is left without a BeginFile. The
    // remark about the kinds of file is added only when the program refused the file, not when it
    // crashed or ran out of time.
    if (!process.ListTrees(options.m_fileName, trees, error))
    {
        failure =
            DescribeFailure(process,
                            options.m_fileName + ((TreeFileProcess::REFUSED == process.GetFailure())
                                                      ? ": neither an event file (binary or XML) nor a readable tree file (HDF5)"
                                                      : std::string()),
                            error);
        return false;
    }

    DumpRecord properties;
    properties.Add("nTrees", DumpValue::Unsigned(trees.size()));
    printer.BeginFile(options.m_fileName, "tree file", properties, "trees");
    std::uint64_t nEntries(0);

    for (const TreeDescription &tree : trees)
    {
        DumpRecord summary;
        summary.Add("tree", DumpValue::Text(tree.m_name)).Add("nEntries", DumpValue::Unsigned(tree.m_nEntries));
        printer.BeginGroup("tree " + ForTerminal(tree.m_name) + ": " + Count(tree.m_nEntries, "entry", "entries") + ", " +
                               Count(tree.m_variables.size(), "variable", "variables"),
                           summary);
        PrintVariables(tree, printer);

        // The text made here is never empty, as it contains the file's and the tree's names; the
        // test that leaves the loop and the return value rely on that.
        if (!PrintEntries(process, options, tree, printer, error))
            failure = DescribeFailure(process, options.m_fileName + ": tree " + tree.m_name, error);

        printer.EndGroup();
        nEntries += tree.m_nEntries;

        if (!failure.empty())
            break;
    }

    DumpRecord totals;
    totals.Add("nEntries", DumpValue::Unsigned(nEntries));
    printer.EndFile(ForTerminal(options.m_fileName) + ": " + Count(trees.size(), "tree", "trees") + ", " +
                        Count(nEntries, "entry", "entries") + " in all",
                    totals, failure);
    return failure.empty();
}

} // namespace brellis_dump
