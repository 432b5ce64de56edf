#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brellis_run
{

/// What a merge of the outputs of a run's slices must know of each output file, kept in a small text file beside it
/// (NAME.slice, docs/scaling.md): brellis-run writes one for its event file and each tree file when it runs a slice
/// (--skip), and brellis-merge-slices checks them before it merges, so that it merges only slices of one run
/// configuration and one input that follow one another, each complete and as its run wrote it.
struct SliceRecord
{
    std::string m_configurationDigest; ///< SHA-256 of the run configuration's text, in hexadecimal
    std::string m_inputIdentity;       ///< "generated", or the input file's size and the digest of its ends
    unsigned int m_firstEvent = 0;     ///< the run's number of the slice's first event (--skip)
    unsigned int m_nEvents = 0;        ///< the events processed
    bool m_isEndOfInput = false;       ///< whether the input file ended before the events asked for
    std::string m_outcome;             ///< "complete", or why the run did not complete ("stopped by SIGTERM")
    std::uint64_t m_fileSize = 0;      ///< the size of the output file described
    std::string m_fileDigest;          ///< SHA-256 of the output file described

    bool IsComplete() const { return "complete" == m_outcome; }

    /// The name of the record of an output file: "events.bin" gives "events.bin.slice".
    static std::string GetRecordName(const std::string &fileName);

    /// The SHA-256 of a regular file, read from start to end; false with the reason when it cannot be read or is no
    /// regular file.
    static bool DigestFile(const std::string &fileName, std::string &digest, std::uint64_t &size, std::string &error);

    /// The SHA-256 of a text.
    static std::string DigestText(const std::string &text);

    /// What tells an input file from another without reading it all: its size and the SHA-256 of its first and last
    /// MiB (of the whole file, when it is smaller). A stream (a pipe) is named by its path.
    static std::string IdentifyInput(const std::string &fileName);

    /// Writes the record of the output file, with the file's size and digest, beside it (replacing an earlier record).
    bool Write(const std::string &fileName, std::string &error);

    /// Reads the record beside the output file; false with a message naming the file when it is missing or damaged.
    bool Read(const std::string &fileName, std::string &error);

    /// Checks that the output files of slices, in the order given, can be merged into the file of the whole run (or of
    /// consecutive slices): each exists, has its record, is the file its record describes, comes from a run that
    /// completed, of the first one's run configuration and input, and starts where the one before it ends (after one
    /// that reached the end of its input, only empty slices may follow). False with one line naming the file and the
    /// reason for the first that fails.
    static bool CheckSlices(const std::vector<std::string> &fileNames, std::string &error);
};

} // namespace brellis_run
