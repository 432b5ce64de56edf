/*
 * Tells the kind of a slice's output from its content and joins event files into one new file. The
 * merge passes one event at a time through a single framework instance: a reader fills it, the
 * output writes from it, and it is reset before the next read. A failure or a stop returns before
 * the commit, which is the last step.
 */
#include "SliceMerger.h"

#include "EventFileOutput.h"
#include "EventFiles.h"

#include "Api/KestovaApi.h"
#include "Brellis/ContentRegistration.h"
#include "Persistency/Persistency.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace brellis_tools
{

using namespace kestova;

SliceMerger::FileKind SliceMerger::GetFileKind(const std::string &fileName)
{
    std::error_code errorCode;

    // With an error code status() does not throw. It follows links, so a dangling link counts as
    // missing.
    const std::filesystem::file_status status(std::filesystem::status(fileName, errorCode));

    if (!std::filesystem::exists(status))
        return MISSING_FILE;

    // Opening a FIFO would wait for a writer.
    if (!std::filesystem::is_regular_file(status))
        return UNKNOWN_FILE;

    // libhdf5 looks for its signature at 0 and, after a user block, at 512, 1024, 2048 and so on.
    static const char HDF5_SIGNATURE[8]{'\x89', 'H', 'D', 'F', '\r', '\n', '\x1a', '\n'};
    std::ifstream file(fileName, std::ios::binary);

    // A read past the end sets the fail state, which ends the loop: a file of 1500 bytes is tested
    // at 0, 512 and 1024, and the read at 2048 fails. A file that did not open skips the loop.
    for (std::streamoff offset = 0; file; offset = (0 == offset) ? 512 : 2 * offset)
    {
        char start[sizeof(HDF5_SIGNATURE)] = {};

        if (file.seekg(offset) && file.read(start, sizeof(start)) && (0 == std::memcmp(start, HDF5_SIGNATURE, sizeof(start))))
            return TREE_FILE;
    }

    const FileType fileType(Persistency::DetectFileType(fileName));
    return ((BINARY == fileType) || (XML == fileType)) ? EVENT_FILE : UNKNOWN_FILE;
}

bool SliceMerger::MergeEventFiles(const std::vector<std::string> &sliceFileNames, const std::string &fileName, std::string &error,
                                  const std::function<bool()> &isStopped)
{
    std::error_code errorCode;

    // symlink_status() does not follow links, so even a dangling link holds the name.
    if (std::filesystem::exists(std::filesystem::symlink_status(fileName, errorCode)))
    {
        error = fileName + ": exists; the merged file is written only under a new name";
        return false;
    }

    // The instance makes the hits of the files, custom ones through the example content's factory.
    const Kestova kestova;

    if (STATUS_CODE_SUCCESS != BrellisRegisterContent(kestova))
    {
        error = "the example content could not be registered";
        return false;
    }

    brellis_run::EventFileOutput output;

    if (!output.Open(fileName, error))
        return false;

    for (const std::string &sliceFileName : sliceFileNames)
    {
        const std::unique_ptr<FileReader> pFileReader(brellis_run::OpenEventFileReader(sliceFileName, error));

        if (!pFileReader)
            return false;

        // NOT_FOUND is the plain end of a slice; other codes enter the loop, where a stop is
        // answered before a failed read is reported.
        for (StatusCode statusCode(pFileReader->ReadEvent(kestova)); STATUS_CODE_NOT_FOUND != statusCode;
             statusCode = pFileReader->ReadEvent(kestova))
        {
            if (isStopped())
            {
                error = "stopped";
                return false;
            }

            if (STATUS_CODE_SUCCESS != statusCode)
            {
                error = pFileReader->GetLastErrorMessage();
                return false;
            }

            if (STATUS_CODE_SUCCESS != output.WriteEvent(kestova))
            {
                error = output.GetLastErrorMessage();
                return false;
            }

            (void)KestovaApi::Reset(kestova);
        }
    }

    return output.Commit(error);
}

} // namespace brellis_tools
