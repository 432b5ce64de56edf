#include "TreeFileSaver.h"

#include "OutputFiles/OutputFile.h"
#include "OutputFiles/OutputLock.h"
#include "OutputFiles/WorkingFile.h"
#include "TreeFileProcess.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestova
{

namespace
{

const double DEFAULT_STALL_SECONDS(30.);

std::string SecondsText(const double seconds)
{
    std::ostringstream text;
    text << seconds << " s";
    return text.str();
}

/// Takes the lock of the file, waiting for another save at most the stall time (and saying whom it waits for after
/// a second), then removes the working files that saves killed on the way left beside it.
bool LockTreeFile(OutputLock &lock, const std::string &targetPath, std::string &error)
{
    const double limit(TreeFileSaver::GetStallSeconds());
    std::string detail;
    OutputLock::Outcome outcome(lock.Acquire(targetPath, std::min(1., limit), detail));

    if ((OutputLock::HELD_ELSEWHERE == outcome) && (limit > 1.))
    {
        std::cerr << "KestovaMonitoringApi: the tree file \"" << targetPath << "\" is being saved by " << detail
                  << "; waiting for its lock " << OutputLock::GetLockPath(targetPath) << " (at most " << SecondsText(limit)
                  << ")" << std::endl;
        outcome = lock.Acquire(targetPath, limit - 1., detail);
    }

    switch (outcome)
    {
    case OutputLock::LOCKED:
        WorkingFile::RemoveStaleBeside(targetPath);
        return true;
    case OutputLock::HELD_ELSEWHERE:
        error = "its lock " + OutputLock::GetLockPath(targetPath) + " was held by " + detail + " for longer than " +
                SecondsText(limit);
        return false;
    case OutputLock::REFUSED:
        error = detail;
        return false;
    default:
        error = "cannot make the lock file " + OutputLock::GetLockPath(targetPath) + " beside it: " + detail;
        return false;
    }
}

/// Saves into a file that is already locked (or needs no lock), never writing it in place.
bool SaveLocked(const Tree &tree, const std::string &targetPath, const TreeFileSaver::Option option, std::string &error)
{
    struct stat targetStat;
    const bool targetExists(0 == stat(targetPath.c_str(), &targetStat));

    if (targetExists && (TreeFileSaver::NEW == option))
    {
        error = "the file exists and the option \"NEW\" does not replace it";
        return false;
    }

    if (targetExists && !(error = OutputFile::GetReplaceProblem(targetPath)).empty())
        return false;

    const bool isUpdate(targetExists && (TreeFileSaver::UPDATE == option));
    WorkingFile workingFile;

    if (!(isUpdate ? workingFile.CreateCopy(targetPath, error) : workingFile.Create(targetPath, error)))
        return false;

    // The program writes the working file through its descriptor, never by its name, which someone who may rename
    // files in the folder could by then have made a link to another file.
    const int fd(workingFile.GetDescriptor());
    const std::string &temporaryPath(workingFile.GetPath());
    TreeFileProcess process(TreeFileSaver::GetStallSeconds());
    std::string message;

    if (!(isUpdate ? process.UpdateFile(fd, temporaryPath, message) : process.CreateFile(fd, temporaryPath, message)) ||
        !process.WriteTree(tree, message) || !process.CloseFile(message))
    {
        const TreeFileProcess::Failure failure(process.GetFailure());

        if ((TreeFileProcess::REFUSED == failure) || (TreeFileProcess::NOT_STARTED == failure))
            error = message;
        else if (isUpdate)
            error = "libhdf5 reading the existing file failed: " + message + "; the file is damaged or of a kind it cannot read";
        else
            error = "libhdf5 writing the file failed: " + message;

        return false;
    }

    return workingFile.Commit(TreeFileSaver::NEW != option, error);
}

/// Writes the tree into a new file beside the one it could not go into: "trees.h5" and tree "T" give "trees.T.h5", or
/// "trees.T.2.h5" and so on when that exists.
bool KeepBeside(const Tree &tree, const std::string &fileName, std::string &keptFileName, std::string &error)
{
    const std::filesystem::path path(fileName);
    const std::string extension(path.has_extension() ? path.extension().string() : ".h5");

    for (unsigned int number = 1; number <= 100; ++number)
    {
        // For "data/trees.hdf5" and tree "T", number 1 gives "data/trees.T.hdf5" and number 3
        // gives "data/trees.T.3.hdf5".
        const std::string suffix("." + tree.GetName() + ((number > 1) ? "." + std::to_string(number) : std::string()));
        keptFileName = (path.parent_path() / (path.stem().string() + suffix + extension)).string();
        std::error_code errorCode;

        // symlink_status does not follow links, so a dangling link also counts as a taken name.
        if (std::filesystem::exists(std::filesystem::symlink_status(keptFileName, errorCode)))
            continue;

        if (SaveLocked(tree, keptFileName, TreeFileSaver::NEW, error))
            return true;

        if ("the file exists" != error)
            return false;
    }

    error = "no free name";
    return false;
}

} // namespace

bool TreeFileSaver::ParseOption(const std::string &optionText, Option &option)
{
    if (optionText == "UPDATE")
        option = UPDATE;
    else if (optionText == "RECREATE")
        option = RECREATE;
    else if (optionText == "NEW")
        option = NEW;
    else
        return false;

    return true;
}

bool TreeFileSaver::IsValidName(const std::string &name)
{
    return !name.empty() && (name != ".") && (name.find('/') == std::string::npos);
}

bool TreeFileSaver::Save(const Tree &tree, const std::string &fileName, const Option option, std::string &keptFileName,
                         std::string &error)
{
    keptFileName.clear();
    // The saves of this process take turns, as they come, each with a program of its own.
    static std::mutex saveMutex;
    const std::lock_guard<std::mutex> saveLock(saveMutex);

    if (!IsValidName(tree.GetName()))
    {
        error = "the tree name \"" + tree.GetName() + "\" cannot name an HDF5 group (empty, \".\" or holding \"/\")";
        return false;
    }

    for (const TreeVariable &variable : tree.GetVariables())
    {
        if (!IsValidName(variable.GetName()))
        {
            error =
                "the variable name \"" + variable.GetName() + "\" cannot name an HDF5 dataset (empty, \".\" or holding \"/\")";
            return false;
        }
    }

    const std::string targetPath(OutputFile::ResolveLinks(fileName));
    OutputLock lock;

    if (LockTreeFile(lock, targetPath, error) && SaveLocked(tree, targetPath, option, error))
        return true;

    lock.Release();
    const std::string reason(error);
    struct stat targetStat;

    if (0 == stat(targetPath.c_str(), &targetStat))
        error += "; the file is left as it was";

    // Where no file can be made, there is no keeping it beside either.
    const std::filesystem::path folder(std::filesystem::path(fileName).parent_path());

    if (0 != faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS))
        return false;

    std::string keepError;

    if (KeepBeside(tree, fileName, keptFileName, keepError))
        error += "; the tree is kept in \"" + keptFileName + "\" instead";
    else
    {
        keptFileName.clear();
        error += "; the tree could not be kept in a new file beside it either" +
                 ((keepError == reason) ? std::string() : " (" + keepError + ")");
    }

    return false;
}

std::string TreeFileSaver::GetFileProblem(const std::string &fileName)
{
    const std::string targetPath(OutputFile::ResolveLinks(fileName));
    const std::string problem(OutputFile::GetReplaceProblem(targetPath));
    return problem.empty() ? OutputLock::GetLockFileProblem(targetPath) : problem;
}

bool TreeFileSaver::ReadStallSeconds(double &seconds, std::string &problem)
{
    seconds = DEFAULT_STALL_SECONDS;
    const char *const pText(std::getenv("KESTOVA_TREE_SAVE_TIMEOUT"));

    if (!pText)
        return true;

    char *pEnd(nullptr);
    const double value(std::strtod(pText, &pEnd));

    // strtod also reads "nan", "inf" and hexadecimal; the range test takes away the first two.
    if ((pEnd == pText) || ('\0' != *pEnd) || !(value > 0.) || !(value < 1e6))
    {
        problem = std::string("KESTOVA_TREE_SAVE_TIMEOUT=\"") + pText +
                  "\" is not a number of seconds above 0 and below 1000000 (the time a tree save may go without progress)";
        return false;
    }

    seconds = value;
    return true;
}

double TreeFileSaver::GetStallSeconds()
{
    double seconds(DEFAULT_STALL_SECONDS);
    std::string problem;

    // A client checks the setting before its run (brellis-run refuses a bad one); any other is told once.
    if (!ReadStallSeconds(seconds, problem))
    {
        static std::once_flag toldOnce;
        std::call_once(toldOnce, [&problem]() { std::cerr << "KestovaMonitoringApi: " << problem << "; 30 s are used" << std::endl; });
    }

    return seconds;
}

} // namespace kestova
