#include "OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestova
{

namespace
{

std::string ErrnoText(const int errorNumber)
{
    return std::string(std::strerror(errorNumber));
}

mode_t NewFileMode()
{
    const mode_t mask(umask(022));
    umask(mask);
    return 0666 & ~mask;
}

/// Makes the rename itself durable; failing to sync a folder does not make the file any less complete.
void SyncDirectoryOf(const std::string &path)
{
    const std::filesystem::path parent(std::filesystem::path(path).parent_path());
    const int fd(open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY));

    if (fd >= 0)
    {
        fsync(fd);
        close(fd);
    }
}

} // namespace

bool OutputFile::CreateTemporaryBeside(const std::string &targetPath, std::string &temporaryPath, std::string &error)
{
    const std::filesystem::path target(targetPath);
    const std::string pattern((target.parent_path() / ("." + target.filename().string() + ".tmp-XXXXXX")).string());
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');

    const int fd(mkstemp(buffer.data()));

    if (fd < 0)
    {
        error = "cannot create a temporary file beside it: " + ErrnoText(errno);
        return false;
    }

    close(fd);
    temporaryPath = buffer.data();
    return true;
}

bool OutputFile::Commit(const std::string &temporaryPath, const std::string &targetPath, const bool mayReplace,
                        std::string &error)
{
    const auto fail(
        [&](const std::string &message)
        {
            error = message;
            std::remove(temporaryPath.c_str());
            return false;
        });

    struct stat targetStat;
    const bool targetExists(stat(targetPath.c_str(), &targetStat) == 0);

    if (targetExists && !mayReplace)
        return fail("the file exists");

    const int fd(open(temporaryPath.c_str(), O_RDONLY));

    if (fd < 0)
        return fail("cannot reopen the temporary file " + temporaryPath + ": " + ErrnoText(errno));

    const bool isSynced(fsync(fd) == 0);
    const int syncErrno(errno);
    fchmod(fd, targetExists ? (targetStat.st_mode & 07777) : NewFileMode());
    close(fd);

    if (!isSynced)
        return fail("cannot flush the temporary file " + temporaryPath + ": " + ErrnoText(syncErrno));

    if (!mayReplace)
    {
        // A hard link refuses to replace a file that appeared in the meantime; a rename would not.
        if (link(temporaryPath.c_str(), targetPath.c_str()) == 0)
        {
            std::remove(temporaryPath.c_str());
            SyncDirectoryOf(targetPath);
            return true;
        }

        if (errno == EEXIST)
            return fail("the file exists");

        if (access(targetPath.c_str(), F_OK) == 0)
            return fail("the file exists");
    }

    if (std::rename(temporaryPath.c_str(), targetPath.c_str()) != 0)
        return fail("cannot rename the temporary file " + temporaryPath + " into place: " + ErrnoText(errno));

    SyncDirectoryOf(targetPath);
    return true;
}

bool OutputFile::WriteAtomically(const std::string &targetPath, const std::string &content, std::string &error)
{
    std::string temporaryPath;

    if (!CreateTemporaryBeside(targetPath, temporaryPath, error))
        return false;

    std::FILE *const pFile(std::fopen(temporaryPath.c_str(), "wb"));

    if (!pFile)
    {
        error = "cannot open the temporary file " + temporaryPath + ": " + ErrnoText(errno);
        std::remove(temporaryPath.c_str());
        return false;
    }

    const bool isWritten(std::fwrite(content.data(), 1, content.size(), pFile) == content.size());
    const int writeErrno(errno);
    const bool isClosed(std::fclose(pFile) == 0);

    if (!isWritten || !isClosed)
    {
        error = "cannot write the temporary file " + temporaryPath + ": " + ErrnoText(isWritten ? errno : writeErrno);
        std::remove(temporaryPath.c_str());
        return false;
    }

    return Commit(temporaryPath, targetPath, true, error);
}

bool OutputFile::CreateDirectories(const std::string &directory, std::string &error)
{
    std::error_code errorCode;
    std::filesystem::create_directories(directory.empty() ? "." : directory, errorCode);

    if (errorCode)
    {
        error = "cannot create the folder: " + errorCode.message();
        return false;
    }

    return true;
}

} // namespace kestova
