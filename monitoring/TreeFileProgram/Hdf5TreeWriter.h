#pragma once

#include "Hdf5Handle.h"
#include "TreeFileProtocol.h"

#include <memory>
#include <string>
#include <vector>

namespace kestova
{

/// Writes trees into an HDF5 file that h5py reads without help: the group "/<tree>" holds one dataset per variable,
/// chunked and extendible, a scalar variable as a one-dimensional array with one value per entry, a vector variable as
/// a variable-length dataset with one array per entry; the group's attribute "entries" gives the entry count. The
/// objects carry no modification times, so the same entries give the same bytes whenever they are written.
///
/// The file is a private copy (the monitoring library renames it into place afterwards). A tree is begun with its entry
/// count and variables, then takes each variable's entries in order, in pieces, variable after variable or a batch of
/// entries of every variable at a time; each variable's dataset is made with its first values and finished with its
/// last. Trees written into an existing file are read back when it is closed.
class Hdf5TreeWriter
{
public:
    Hdf5TreeWriter();
    ~Hdf5TreeWriter();

    /// The file open at fd, which will hold the trees written only (what it holds is cut away). The writer takes the
    /// descriptor (closed with the file, or at once when refused) and writes that very file through /proc/self/fd,
    /// whatever is put at the file's name meanwhile; name is opened instead only where /proc is not mounted.
    bool CreateFile(const int fd, const std::string &name, std::string &error);

    /// The existing HDF5 file open at fd, taken as CreateFile takes it and written in place: a tree written replaces the
    /// tree of its name, and every other object of the file stays where and as it is (root attributes, user block,
    /// references, links).
    bool UpdateFile(const int fd, const std::string &name, const Heartbeat &heartbeat, std::string &error);

    /// Starts a tree. In an existing file, an object of its name that is not a tree (a group with the attribute
    /// "entries") is refused, and a tree of its name is removed.
    bool BeginTree(const TreeDescription &tree, const Heartbeat &heartbeat, std::string &error);

    /// The variable's next entries, as many as values holds (a variable of the variable's type).
    bool WriteValues(const std::size_t variableIndex, const TreeVariable &values, std::string &error);

    /// Ends the tree: each variable must have had all its entries.
    bool EndTree(std::string &error);

    /// Closes the file; for an existing file, each tree written must then read back with the values written.
    bool CloseFile(const Heartbeat &heartbeat, std::string &error);

private:
    struct OpenTree;
    struct WrittenTree;

    bool ReadsBack(const Heartbeat &heartbeat, std::string &error) const;

    /// Holds the descriptor of the file to be written and the path that opens it; false (the descriptor closed) when a
    /// file is open already.
    bool TakeFile(const int fd, const std::string &name, std::string &error);

    /// Closes the descriptor of the file written.
    void ReleaseFile();

    int m_fd;
    std::string m_path;
    bool m_isUpdate;
    std::unique_ptr<Hdf5Handle> m_pFile;
    std::unique_ptr<OpenTree> m_pTree;
    std::vector<WrittenTree> m_writtenTrees;
};

} // namespace kestova
