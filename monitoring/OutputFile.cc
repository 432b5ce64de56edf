/*
 * Puts files in place so that a reader of the target name finds a whole file, not a half-written
 * one. The content goes into a temporary file in the target's own folder, either new or copied
 * from the existing file, and Commit flushes it, sets its owner and mode and gives it the target
 * name. The temporary file has to be complete and closed before Commit, which takes charge of it:
 * afterwards it is either in place or removed. Failures are returned as false with a reason in
 * error.
 */
#include "OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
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

// The umask can be read only by setting it, so it is put back at once. A mask of 027 gives 0640,
// for example; without this a new file would keep the 0600 of mkstemp.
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
    // A bare file name has an empty parent, which means the current folder.
    const int fd(open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY));

    if (fd >= 0)
    {
        fsync(fd);
        close(fd);
    }
}

/// Copies the whole of one open file into another: shared blocks where the file system has them, else copy_file_range,
/// else reading and writing.
bool CopyFileContents(const int sourceFd, const int targetFd, std::string &error)
{
    if (0 == ioctl(targetFd, FICLONE, sourceFd))
        return true;

    // Once turned off, it stays off for the rest of this copy.
    bool isCopyRangeUsable(true);
    std::vector<char> buffer;

    while (true)
    {
        ssize_t nCopied(-1);

        if (isCopyRangeUsable)
        {
            // With null offsets both descriptors advance their own positions, so reading and
            // writing can take over exactly where this stopped.
            nCopied = copy_file_range(sourceFd, nullptr, targetFd, nullptr, 1 << 30, 0);

            // These errors say that the call does not serve this pair of files, not that the copy
            // failed, so the slower way is tried.
            if ((nCopied < 0) && ((EXDEV == errno) || (ENOSYS == errno) || (EINVAL == errno) || (EOPNOTSUPP == errno)))
            {
                isCopyRangeUsable = false;
                continue;
            }
        }
        else
        {
            buffer.resize(1 << 20);
            const ssize_t nRead(read(sourceFd, buffer.data(), buffer.size()));
            nCopied = nRead;

            // A write may take less than it was given: of 1000 bytes read, 600 may go first and
            // the other 400 in the next pass, from offset 600.
            for (ssize_t nWritten = 0; (nRead > 0) && (nWritten < nRead);)
            {
                const ssize_t n(write(targetFd, buffer.data() + nWritten, static_cast<std::size_t>(nRead - nWritten)));

                if (n < 0)
                {
                    if (EINTR == errno)
                        continue;

                    // Passes the failed write to the check below, which still finds its errno.
                    nCopied = -1;
                    break;
                }

                nWritten += n;
            }
        }

        // Zero means the end of the source in both ways of copying, and an empty file gets here at
        // once.
        if (0 == nCopied)
            return true;

        if (nCopied < 0)
        {
            if (EINTR == errno)
                continue;

            error = "cannot copy the existing file beside it: " + ErrnoText(errno);
            return false;
        }
    }
}

} // namespace

bool OutputFile::CopyToTemporaryBeside(const std::string &targetPath, std::string &temporaryPath, std::string &error)
{
    const int sourceFd(open(targetPath.c_str(), O_RDONLY | O_CLOEXEC));

    if (sourceFd < 0)
    {
        error = "cannot read the existing file: " + ErrnoText(errno);
        return false;
    }

    if (!CreateTemporaryBeside(targetPath, temporaryPath, error))
    {
        close(sourceFd);
        return false;
    }

    const int targetFd(open(temporaryPath.c_str(), O_WRONLY | O_CLOEXEC));
    const bool isCopied((targetFd >= 0) ? CopyFileContents(sourceFd, targetFd, error)
                                        : (error = "cannot open the temporary file: " + ErrnoText(errno), false));
    // Closing can report a write error that was held back until then, so it counts as part of the
    // copy.
    const bool isClosed((targetFd < 0) || (0 == close(targetFd)));
    close(sourceFd);

    if (isCopied && !isClosed)
        error = "cannot copy the existing file beside it: " + ErrnoText(errno);

    if (!isCopied || !isClosed)
    {
        std::remove(temporaryPath.c_str());
        return false;
    }

    return true;
}

// Follows a link by hand to the name it stands for, since a rename onto a link would replace the
// link and leave the file behind it unchanged. A name that does not exist is returned as it is.
std::string OutputFile::ResolveLinks(const std::string &path)
{
    std::filesystem::path resolved(path);

    // As the system does, give up after 40 links (a loop); opening the path will then fail with its own reason.
    for (int nLinks = 0; nLinks < 40; ++nLinks)
    {
        std::error_code errorCode;

        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(resolved, errorCode)))
            return resolved.string();

        const std::filesystem::path target(std::filesystem::read_symlink(resolved, errorCode));

        if (errorCode)
            return resolved.string();

        // A relative target counts from the link's folder: /a/b/link pointing to ../c becomes
        // /a/b/../c.
        resolved = target.is_absolute() ? target : resolved.parent_path() / target;
    }

    return resolved.string();
}

// An empty string means that no obstacle was found, which includes a path where stat finds
// nothing.
std::string OutputFile::GetReplaceProblem(const std::string &path)
{
    struct stat fileStat;

    if (0 != stat(path.c_str(), &fileStat))
        return std::string();

    if (!S_ISREG(fileStat.st_mode))
        return "it exists and is not a regular file";

    // AT_EACCESS checks with the effective user, as opening the file would; plain access uses the
    // real one.
    if (0 != faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS))
        return "this user may not write it (" + ErrnoText(errno) + ")";

    // A rename needs rights on the folder only and would change the owner. The superuser is exempt
    // because Commit can hand the file back.
    if ((fileStat.st_uid != geteuid()) && (0 != geteuid()))
        return "it belongs to another user (uid " + std::to_string(fileStat.st_uid) +
               "), and a replacement written by this user would take it from them";

    return std::string();
}

bool OutputFile::CreateTemporaryBeside(const std::string &targetPath, std::string &temporaryPath, std::string &error)
{
    const std::filesystem::path target(targetPath);
    // For /data/out.h5 this gives /data/.out.h5.tmp-XXXXXX. Staying in the same folder keeps the
    // later rename within one file system.
    const std::string pattern((target.parent_path() / ("." + target.filename().string() + ".tmp-XXXXXX")).string());
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');

    // mkstemp writes the chosen name over the X's, so it needs a writable buffer ending in a zero.
    const int fd(mkstemp(buffer.data()));

    if (fd < 0)
    {
        error = "cannot create a temporary file beside it: " + ErrnoText(errno);
        return false;
    }

    // The empty file stays on disk and holds the name until the caller opens it again.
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

    // An early answer that spares the flush; the link below decides if a file appears later.
    if (targetExists && !mayReplace)
        return fail("the file exists");

    const int fd(open(temporaryPath.c_str(), O_RDONLY));

    if (fd < 0)
        return fail("cannot reopen the temporary file " + temporaryPath + ": " + ErrnoText(errno));

    // The content has to reach the disk before the name does, or a power cut could leave the
    // target name on an incomplete file.
    const bool isSynced(fsync(fd) == 0);
    // Kept because the calls that follow may change errno.
    const int syncErrno(errno);

    // The owner first, as changing it may clear the set-user and set-group bits of the mode.
    const bool isOwnerKept(!targetExists || ((targetStat.st_uid == geteuid()) && (targetStat.st_gid == getegid())) ||
                           (0 == fchown(fd, targetStat.st_uid, targetStat.st_gid)) || (targetStat.st_uid == geteuid()));
    const int ownerErrno(errno);
    // The mask drops the file type bits: 0100644 becomes 0644.
    fchmod(fd, targetExists ? (targetStat.st_mode & 07777) : NewFileMode());
    close(fd);

    if (!isSynced)
        return fail("cannot flush the temporary file " + temporaryPath + ": " + ErrnoText(syncErrno));

    // Only a lost user counts. If the target already belongs to this user, a group that could not
    // be set is let pass.
    if (!isOwnerKept)
        return fail("cannot give the replacement to the file's owner (uid " + std::to_string(targetStat.st_uid) +
                    "): " + ErrnoText(ownerErrno));

    if (!mayReplace)
    {
        // A hard link refuses to replace a file that appeared in the meantime; a rename would not.
        if (link(temporaryPath.c_str(), targetPath.c_str()) == 0)
        {
            // The file has two names after the link, so this removes only the temporary one.
            std::remove(temporaryPath.c_str());
            SyncDirectoryOf(targetPath);
            return true;
        }

        if (errno == EEXIST)
            return fail("the file exists");

        if (access(targetPath.c_str(), F_OK) == 0)
            return fail("the file exists");
    }

    // The rename swaps the name in one step, so a reader opens either the old file or the new one.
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
    // Saved before fclose, which may change it.
    const int writeErrno(errno);
    // fclose writes out what is still buffered, so a full disk may show only here.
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
    // A folder that already exists is no error.
    std::filesystem::create_directories(directory.empty() ? "." : directory, errorCode);

    if (errorCode)
    {
        error = "cannot create the folder: " + errorCode.message();
        return false;
    }

    return true;
}

} // namespace kestova
