/*
 * Ties an output file to the slice of events it holds, and decides from such records whether a
 * list of slices can be joined. Write digests the file and stores the result with the run's own
 * fields; Read parses the same keys back. CheckSlices digests each file anew and compares it with
 * its record before it looks at run, input and event numbers. Write must come after the output
 * file has its final bytes, since any later change makes CheckSlices refuse it.
 */
#include "SliceRecord.h"

#include "OutputFiles/OutputFile.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include <sys/stat.h>

namespace brellis_run
{

namespace
{

const char *const FORMAT_LINE("brellis-run slice record 1");
// Besides the size of the read buffers, this is how much IdentifyInput takes from each end of an
// input. Another value would change the identity of large inputs, which would then no longer match
// records already written.
constexpr std::size_t CHUNK_BYTES(1u << 20);

/// SHA-256 fed piece by piece.
class Sha256
{
public:
    Sha256() : m_pContext(EVP_MD_CTX_new(), &EVP_MD_CTX_free) { EVP_DigestInit_ex(m_pContext.get(), EVP_sha256(), nullptr); }

    void Add(const char *const pBytes, const std::size_t nBytes) { EVP_DigestUpdate(m_pContext.get(), pBytes, nBytes); }

    // Call it once and last: the final step closes the context to further bytes. Each byte gives
    // two digits, the high four bits first (0xAF gives "af"), so the 32 bytes of SHA-256 give 64
    // characters.
    std::string Finish()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int nBytes(0);
        EVP_DigestFinal_ex(m_pContext.get(), digest, &nBytes);
        static const char HEX[] = "0123456789abcdef";
        std::string text;

        for (unsigned int iByte = 0; iByte < nBytes; ++iByte)
            text += {HEX[digest[iByte] >> 4], HEX[digest[iByte] & 15]};

        return text;
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> m_pContext;
};

std::string DescribeEvents(const unsigned int first, const unsigned int n)
{
    // 50 events from 100 read as "events 100 to 149". The empty case is taken first because 0 + 0
    // - 1 would wrap to the largest unsigned int.
    return (0 == n) ? "no event" : "events " + std::to_string(first) + " to " + std::to_string(first + n - 1);
}

} // namespace

std::string SliceRecord::GetRecordName(const std::string &fileName)
{
    return fileName + ".slice";
}

bool SliceRecord::DigestFile(const std::string &fileName, std::string &digest, std::uint64_t &size, std::string &error)
{
    struct stat status;

    // Opening a FIFO to read it would wait for a writer, and a stream is no file that a merge can read again.
    if ((0 == stat(fileName.c_str(), &status)) && !S_ISREG(status.st_mode))
    {
        error = fileName + ": not a regular file";
        return false;
    }

    std::ifstream file(fileName, std::ios::binary);

    if (!file)
    {
        error = fileName + ": " + ((ENOENT == errno) ? "missing" : std::string("cannot be read: ") + std::strerror(errno));
        return false;
    }

    Sha256 sha256;
    std::vector<char> chunk(CHUNK_BYTES);
    size = 0;

    // The last read usually comes up short and sets the fail state, yet its bytes count, hence the
    // test of gcount. A file of 2.5 MiB takes two full reads, a third that fails with half a MiB
    // to add, and a fourth that gets nothing and ends the loop.
    while (file.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || (file.gcount() > 0))
    {
        sha256.Add(chunk.data(), static_cast<std::size_t>(file.gcount()));
        size += static_cast<std::uint64_t>(file.gcount());
    }

    // Reaching the end sets the end and fail bits but not the bad bit, which marks a real read
    // error. The digest is then left as it was, though size already counts the bytes read so far.
    if (file.bad())
    {
        error = fileName + ": cannot be read to its end";
        return false;
    }

    digest = sha256.Finish();
    return true;
}

std::string SliceRecord::DigestText(const std::string &text)
{
    Sha256 sha256;
    sha256.Add(text.data(), text.size());
    return sha256.Finish();
}

std::string SliceRecord::IdentifyInput(const std::string &fileName)
{
    struct stat status;

    // A pipe cannot be read a second time (and opening a FIFO could wait for a writer).
    if ((0 != stat(fileName.c_str(), &status)) || !S_ISREG(status.st_mode))
        return "the stream " + fileName;

    const std::uint64_t size(static_cast<std::uint64_t>(status.st_size));
    std::ifstream file(fileName, std::ios::binary);
    std::vector<char> chunk(CHUNK_BYTES);
    Sha256 sha256;

    // Inputs up to 2 MiB are digested whole: one of 1.5 MiB is read from 0 and then from 1 MiB for
    // the remaining half. One of 5 MiB is read from 0 and from 4 MiB. With 1 MiB or less, the
    // second start is at or past the end and is left out.
    for (const std::uint64_t start :
         {std::uint64_t(0), (size > 2 * CHUNK_BYTES) ? size - CHUNK_BYTES : std::uint64_t(CHUNK_BYTES)})
    {
        if (start >= size)
            break;

        file.seekg(static_cast<std::streamoff>(start));
        file.read(chunk.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(CHUNK_BYTES, size - start)));
        sha256.Add(chunk.data(), static_cast<std::size_t>(file.gcount()));
    }

    return std::to_string(size) + " bytes, SHA-256 of its first and last MiB " + sha256.Finish();
}

bool SliceRecord::Write(const std::string &fileName, std::string &error)
{
    if (!DigestFile(fileName, m_fileDigest, m_fileSize, error))
        return false;

    std::ostringstream text;
    // Read looks the keys up by the same words and takes one line as one value, so a key must be
    // changed in both places and no value may hold a line break.
    text << FORMAT_LINE << "\n"
         << "configuration-sha256 " << m_configurationDigest << "\n"
         << "input " << m_inputIdentity << "\n"
         << "first-event " << m_firstEvent << "\n"
         << "events " << m_nEvents << "\n"
         << "end-of-input " << (m_isEndOfInput ? "yes" : "no") << "\n"
         << "outcome " << m_outcome << "\n"
         << "file-bytes " << m_fileSize << "\n"
         << "file-sha256 " << m_fileDigest << "\n";

    return kestova::OutputFile::WriteAtomically(GetRecordName(fileName), text.str(), error);
}

bool SliceRecord::Read(const std::string &fileName, std::string &error)
{
    const std::string recordName(GetRecordName(fileName));
    std::ifstream file(recordName);

    if (!file)
    {
        error = fileName + ": no slice record beside it (" + recordName +
                "): only the outputs of a slice of a run (brellis-run --skip) can be merged";
        return false;
    }

    std::map<std::string, std::string> values;
    std::string line;
    const bool hasFormatLine(std::getline(file, line) && (FORMAT_LINE == line));

    while (hasFormatLine && std::getline(file, line))
    {
        // Only the first space separates, so a value keeps its own spaces, as in "outcome stopped
        // by SIGTERM". A line without a space is passed over, and of a repeated key the last value
        // stays.
        const std::string::size_type space(line.find(' '));

        if (std::string::npos != space)
            values[line.substr(0, space)] = line.substr(space + 1);
    }

    const auto readCount(
        [&](const std::string &key, auto &count)
        {
            const std::string &text(values[key]);

            // Nineteen digits stay below 2^64, so stoull cannot overflow and throw. The comparison
            // after the cast catches a number too big for its field: 4294967296 becomes 0 in a
            // 32-bit field and is refused. A missing key reads as empty text and is refused too.
            if (text.empty() || (text.size() > 19) || (std::string::npos != text.find_first_not_of("0123456789")))
                return false;

            const unsigned long long value(std::stoull(text));
            count = static_cast<std::remove_reference_t<decltype(count)>>(value);
            return static_cast<unsigned long long>(count) == value;
        });
    const auto readYesNo(
        [&](const std::string &key, bool &flag)
        {
            flag = ("yes" == values[key]);
            return flag || ("no" == values[key]);
        });

    m_configurationDigest = values["configuration-sha256"];
    m_inputIdentity = values["input"];
    m_outcome = values["outcome"];
    m_fileDigest = values["file-sha256"];

    if (!hasFormatLine || m_configurationDigest.empty() || m_inputIdentity.empty() || m_outcome.empty() || m_fileDigest.empty() ||
        !readCount("first-event", m_firstEvent) || !readCount("events", m_nEvents) || !readCount("file-bytes", m_fileSize) ||
        !readYesNo("end-of-input", m_isEndOfInput))
    {
        error = recordName + ": a damaged slice record (not what brellis-run writes)";
        return false;
    }

    return true;
}

bool SliceRecord::CheckSlices(const std::vector<std::string> &fileNames, std::string &error)
{
    // The first slice stays the measure for configuration and input; previous is the last slice
    // that took a place in the order, which the next one must join on to.
    SliceRecord first, previous;
    std::string previousName;

    for (std::size_t iFile = 0; iFile < fileNames.size(); ++iFile)
    {
        const std::string &fileName(fileNames[iFile]);
        SliceRecord record;
        std::string digest;
        std::uint64_t size(0);

        if (!DigestFile(fileName, digest, size, error) || !record.Read(fileName, error))
            return false;

        const auto refuse(
            [&](const std::string &reason)
            {
                error = fileName + ": " + reason;
                return false;
            });

        if ((digest != record.m_fileDigest) || (size != record.m_fileSize))
            return refuse("damaged or changed since its run: it is not the file that its slice record describes");

        if (!record.IsComplete())
            return refuse("its run did not complete (" + record.m_outcome + ", after " +
                          DescribeEvents(record.m_firstEvent, record.m_nEvents) + ")");

        if (0 == iFile)
        {
            first = previous = record;
            previousName = fileName;
            continue;
        }

        const unsigned int previousEnd(previous.m_firstEvent + previous.m_nEvents);

        if (record.m_configurationDigest != first.m_configurationDigest)
            return refuse("a slice of another run configuration than " + fileNames.front());

        if (record.m_inputIdentity != first.m_inputIdentity)
            return refuse("a slice over another input than " + fileNames.front());

        // After the end of the input only empty slices follow, wherever they were to start; an empty slice that did
        // not reach the end of the input holds nothing that has a place.
        if (previous.m_isEndOfInput)
        {
            if (record.m_nEvents > 0)
                return refuse("holds " + DescribeEvents(record.m_firstEvent, record.m_nEvents) +
                              ", after the end of the input that " + previousName + " reached");

            continue;
        }

        if ((0 == record.m_nEvents) && !record.m_isEndOfInput)
            continue;

        // With a previous slice of 100 events from 200, its end is 300: a start of 150 is out of
        // order, 250 overlaps, 320 leaves events 300 to 319 in no slice, and 300 passes.
        if (record.m_firstEvent < previous.m_firstEvent)
            return refuse("out of order: its events start at " + std::to_string(record.m_firstEvent) + ", before those of " +
                          previousName + " (" + std::to_string(previous.m_firstEvent) + ")");

        if (record.m_firstEvent < previousEnd)
            return refuse("overlaps " + previousName + " (" + DescribeEvents(previous.m_firstEvent, previous.m_nEvents) +
                          "): it starts at event " + std::to_string(record.m_firstEvent));

        if (record.m_firstEvent > previousEnd)
            return refuse("leaves a gap after " + previousName + ": " +
                          DescribeEvents(previousEnd, record.m_firstEvent - previousEnd) + " are in no slice");

        // An empty slice gets here only when it reached the end of the input; keeping it as
        // previous makes any later slice with events be refused.
        previous = record;
        previousName = fileName;
    }

    return true;
}

} // namespace brellis_run
