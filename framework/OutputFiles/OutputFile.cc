/*
 * Works out which file an output path leads to, whether it may be replaced, and how a new one is
 * named, permitted and made durable. Links are to be resolved before the replace check, which
 * refuses a path that is still a link. The answers describe the file system at the moment of the
 * call and are not kept.
 */
#include "OutputFiles/OutputFile.h"

#include "OutputFiles/WorkingFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace kestova
{

std::string OutputFile::ResolveLinks(const std::string &path)
{
    std::filesystem::path resolved(path);

    // As the system does, give up after 40 links (a loop); opening the path will then fail with its own reason.
    for (int nLinks = 0; nLinks < 40; ++nLinks)
    {
        std::error_code errorCode;

        // A missing file is not a link either, so a link to a file yet to be made ends here with
        // that file's path.
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(resolved, errorCode)))
            return resolved.string();

        const std::filesystem::path target(std::filesystem::read_symlink(resolved, errorCode));

        if (errorCode)
            return resolved.string();

        // A relative target counts from the link's own folder: "out/a" pointing to "b/c" becomes
        // "out/b/c".
        resolved = target.is_absolute() ? target : resolved.parent_path() / target;
    }

    return resolved.string();
}

std::string OutputFile::GetReplaceProblem(const std::string &path)
{
    struct stat fileStat;

    // What resolving the links left a link is one that leads round in a loop, or through too many links to follow.
    if ((0 == lstat(path.c_str(), &fileStat)) && S_ISLNK(fileStat.st_mode))
        return "it is a symbolic link that leads round in a loop (or through more than 40 links)";

    // Any failure of stat, as for a missing file, counts as nothing to replace.
    if (0 != stat(path.c_str(), &fileStat))
        return std::string();

    if (!S_ISREG(fileStat.st_mode))
        return "it exists and is not a regular file";

    if (fileStat.st_nlink > 1)
        return "it has " + std::to_string(fileStat.st_nlink - 1) + " other hard link" + ((fileStat.st_nlink > 2) ? "s" : "") +
               ", which a replacement would part from it (they would keep the old content)";

    // AT_EACCESS tests the effective user, as opening the file would, not the real one.
    if (0 != faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS))
        return std::string("this user may not write it (") + std::strerror(errno) + ")";

    if ((fileStat.st_uid != geteuid()) && (0 != geteuid()))
        return "it belongs to another user (uid " + std::to_string(fileStat.st_uid) +
               "), and a replacement written by this user would take it from them";

    return std::string();
}

std::string OutputFile::GetHiddenNameBeside(const std::string &path, const std::string &suffix)
{
    const std::filesystem::path file(path);
    const std::string name(file.filename().string());
    return (file.parent_path() / (((name.compare(0, 1, ".") == 0) ? "" : ".") + name + suffix)).string();
}

mode_t OutputFile::GetNewFileMode()
{
    // The umask can be read only by setting it, so it is put back at once; a mask of 027 gives
    // mode 0640.
    const mode_t mask(umask(022));
    umask(mask);
    return 0666 & ~mask;
}

void OutputFile::SyncFolderOf(const std::string &path)
{
    const std::filesystem::path parent(std::filesystem::path(path).parent_path());
    // A bare file name has no parent path, so the current folder is synced.
    const int fd(open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    if (fd >= 0)
    {
        fsync(fd);
        close(fd);
    }
}

bool OutputFile::WriteAtomically(const std::string &targetPath, const std::string &content, std::string &error)
{
    WorkingFile workingFile;
    // The first step that fails stops the chain, so nothing is committed after a failed write.
    return workingFile.Create(targetPath, error) && workingFile.Write(content, error) && workingFile.Commit(true, error);
}

bool OutputFile::CreateDirectories(const std::string &directory, std::string &error)
{
    std::error_code errorCode;
    // The return value is also false when the folder already exists, so only the error code
    // decides.
    std::filesystem::create_directories(directory.empty() ? "." : directory, errorCode);

    if (errorCode)
    {
        error = "cannot create the folder: " + errorCode.message();
        return false;
    }

    return true;
}

} // namespace kestova
