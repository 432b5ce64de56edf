#include "FuzzingEnvironment.h"
#include "IsolatedCall.h"
#include "TreeFileProcess.h"

#include "KestovaMonitoring/KestovaMonitoringApi.h"

#include <hdf5.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

using namespace brellis_fuzz;
using namespace kestova;

extern "C" void __sanitizer_set_death_callback(void (*pCallback)(void));

namespace
{

/// The seconds that libhdf5 may go without progress, in a save or in a check, before its process is stopped.
const double STALL_SECONDS(0.5);

/// The entries of the tree "T", as WriteTreeAlgorithm fills them: cluster counts and the clusters' energies.
const std::vector<std::vector<float>> ENTRIES{{1.5f, 2.5f}, {}, {0.25f}};

/// The root's attribute count and every link of the file below the root but those into the tree "T", each with what
/// it leads to: a hard link the object's type and attribute count, soft and external links their values. Read in a child process,
/// as the file may be damaged; false when it cannot be read.
bool DescribeLinks(const std::string &fileName, std::string &description)
{
    const IsolatedCall::Outcome outcome(IsolatedCall::Run(
        [&fileName](const IsolatedCall::Heartbeat &, std::string &result)
        {
            H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
            const hid_t fileId(H5Fopen(fileName.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));

            if (fileId < 0)
                return false;

            struct Visit
            {
                hid_t m_fileId;
                std::string *m_pResult;
            } visit{fileId, &result};

            const auto describeLink(
                [](hid_t, const char *pName, const H5L_info_t *pInfo, void *pVisit) -> herr_t
                {
                    const Visit &visit(*static_cast<Visit *>(pVisit));
                    const std::string name(pName);

                    if ((name == "T") || (0 == name.rfind("T/", 0)))
                        return 0;

                    std::string &result(*visit.m_pResult);
                    result += name + " " + std::to_string(pInfo->type);

                    if (H5L_TYPE_HARD == pInfo->type)
                    {
                        H5O_info_t objectInfo;

                        if (H5Oget_info_by_name(visit.m_fileId, pName, &objectInfo, H5P_DEFAULT) < 0)
                            return -1;

                        result += " " + std::to_string(objectInfo.type) + " " + std::to_string(objectInfo.num_attrs);
                    }
                    else
                    {
                        std::vector<char> value(pInfo->u.val_size + 1, '\0');

                        if (H5Lget_val(visit.m_fileId, pName, value.data(), value.size(), H5P_DEFAULT) < 0)
                            return -1;

                        result += " " + std::string(value.data(), value.size() - 1);
                    }

                    result += "\n";
                    return 0;
                });

            H5O_info_t rootInfo;
            const bool isRead((H5Oget_info(fileId, &rootInfo) >= 0) &&
                              (H5Lvisit(fileId, H5_INDEX_NAME, H5_ITER_INC, describeLink, &visit) >= 0));
            result = "/ " + std::to_string(rootInfo.num_attrs) + "\n" + result;
            H5Fclose(fileId);
            return isRead;
        },
        STALL_SECONDS, description));

    return IsolatedCall::SUCCEEDED == outcome;
}

/// Whether the file holds the tree "T" as saved: its entry count and every cluster count and energy, read through the
/// monitoring library's tree-file program in batches of two entries.
bool HoldsTheTree(const std::string &fileName)
{
    TreeFileProcess process(STALL_SECONDS);
    std::vector<int> counts;
    std::vector<std::vector<float>> energies;
    std::string error;
    const auto collect = [&](const Tree &batch, const std::uint64_t, std::string &)
    {
        for (const TreeVariable &variable : batch.GetVariables())
        {
            if ((variable.GetName() == "nClusters") && (TreeVariable::INT == variable.GetType()))
                counts.insert(counts.end(), variable.GetIntValues().begin(), variable.GetIntValues().end());

            for (std::size_t entry = 0; (variable.GetName() == "clusterEnergies") &&
                                        (TreeVariable::FLOAT_VECTOR == variable.GetType()) && (entry < batch.GetNEntries());
                 ++entry)
                energies.emplace_back(variable.GetFloatValues().begin() + variable.GetOffsets()[entry],
                                      variable.GetFloatValues().begin() + variable.GetOffsets()[entry + 1]);
        }

        return true;
    };

    if (!process.ReadEntries(fileName, "T", 0, ENTRIES.size() + 1, 2, collect, error))
        return false;

    std::vector<int> expectedCounts;

    for (const std::vector<float> &entry : ENTRIES)
        expectedCounts.push_back(static_cast<int>(entry.size()));

    return (counts == expectedCounts) && (energies == ENTRIES);
}

/// The child processes forked for the check of the links read the input with libhdf5 and are no part of the fuzzing:
/// what a sanitizer reports in them (libhdf5 asking for terabytes of a damaged size, say) ends the child quietly, as a
/// crash there would, instead of reporting a finding of the fuzzer's. (The tree-file program, which is not forked from
/// the fuzzer, ends by its own sanitizer's report and the save is refused.) Our own code in them is checked by the
/// sanitizer build's tests.
void ExitQuietly()
{
    _exit(70);
}

void QuietenChild()
{
    __sanitizer_set_death_callback(&ExitQuietly);
    const int fd(open("/dev/null", O_WRONLY));
    dup2(fd, STDERR_FILENO);
    close(fd);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    pthread_atfork(nullptr, nullptr, &QuietenChild);
    return 0;
}

// The input is the file that sits at a WriteTree algorithm's FileName before its tree is saved with "UPDATE". Whatever
// it holds, the save must neither crash nor hang the process; a refused save leaves the file byte for byte as it was,
// no temporary file, and the tree in a new file beside it; an accepted save keeps every other link and object of the
// file, and the tree reads back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *pData, std::size_t size)
{
    const FuzzingEnvironment &environment(FuzzingEnvironment::Get());
    environment.ClearScratchFolder();
    setenv("KESTOVA_TREE_SAVE_TIMEOUT", std::to_string(STALL_SECONDS).c_str(), 1);

    const std::string fileName(environment.GetPath("trees.h5")), keptFileName(environment.GetPath("trees.T.h5"));
    const std::string input(reinterpret_cast<const char *>(pData), size);
    FuzzingEnvironment::WriteFile(fileName, pData, size);

    unsigned int nFailedOutputs(0);
    {
        Kestova kestova;

        for (const std::vector<float> &energies : ENTRIES)
        {
            KestovaMonitoringApi::SetTreeVariable(kestova, "T", "nClusters", static_cast<int>(energies.size()));
            KestovaMonitoringApi::SetTreeVariable(kestova, "T", "clusterEnergies", &energies);
            KestovaMonitoringApi::FillTree(kestova, "T");
        }

        KestovaMonitoringApi::SaveTree(kestova, "T", fileName, "UPDATE");
        nFailedOutputs = KestovaMonitoringApi::GetNFailedOutputs(kestova);
        KestovaMonitoringApi::Release(kestova);
    }

    std::vector<std::string> names;

    for (const auto &entry : std::filesystem::directory_iterator(environment.GetPath("")))
        names.push_back(entry.path().filename().string());

    std::sort(names.begin(), names.end());

    if (0 != nFailedOutputs)
    {
        if (input != FuzzingEnvironment::ReadFile(fileName))
            FuzzingEnvironment::Fail("a refused save changed the file");

        if (names != std::vector<std::string>{"trees.T.h5", "trees.h5"})
            FuzzingEnvironment::Fail("a refused save left other files than the file and the kept tree");

        if (!HoldsTheTree(keptFileName))
            FuzzingEnvironment::Fail("the tree kept beside the file does not read back");

        return 0;
    }

    if (names != std::vector<std::string>{"trees.h5"})
        FuzzingEnvironment::Fail("an accepted save left other files than the file");

    if (!HoldsTheTree(fileName))
        FuzzingEnvironment::Fail("the saved tree does not read back");

    // What the file held is read from a copy of the input, only now: most inputs are refused, and need no reading.
    const std::string inputFileName(environment.GetPath("input.h5"));
    FuzzingEnvironment::WriteFile(inputFileName, pData, size);
    std::string linksBefore, linksAfter;

    if (DescribeLinks(inputFileName, linksBefore) && (!DescribeLinks(fileName, linksAfter) || (linksBefore != linksAfter)))
        FuzzingEnvironment::Fail("an accepted save did not keep the file's other links and objects:\n" + linksBefore +
                                 "became\n" + linksAfter);

    return 0;
}
