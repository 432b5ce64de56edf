/*
 * Gathers bytes in a memory block, sends them to one file descriptor in large writes, and can undo
 * the event being written. WriteOut empties the block and moves m_blockOffset on; BeginEvent notes
 * that offset as the event's start, by which PatchEvent and DropEvent tell what is already in the
 * file from what is still in the block. A failed write is remembered in m_hasFailed and stops
 * further output, while room is still handed out so that callers need not check after each Append.
 */
#include "BufferedFileOutput.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestova
{

BufferedFileOutput::~BufferedFileOutput()
{
    if (m_fileDescriptor >= 0)
        ::close(m_fileDescriptor);
}

bool BufferedFileOutput::Open(const std::string &fileName)
{
    m_fileDescriptor = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);

    if (m_fileDescriptor < 0)
        return false;

    struct stat fileStatus;
    m_canBeCut = (0 == ::fstat(m_fileDescriptor, &fileStatus)) && S_ISREG(fileStatus.st_mode);
    m_pBlock.reset(new char[BLOCK_SIZE]);
    m_capacity = BLOCK_SIZE;
    return true;
}

char *BufferedFileOutput::MakeRoom(const std::size_t nBytes)
{
    // A file that cannot be cut skips this while in an event and lets the block grow instead,
    // since bytes once sent could not be taken back.
    if (m_canBeCut || !m_isInEvent || m_hasFailed)
        this->WriteOut();

    if (m_capacity - m_size < nBytes)
    {
        // With 1,000,000 bytes pending in a block of 1,048,576 and 100,000 more wanted, the larger
        // of 2,097,152 and 1,100,000 is taken.
        const std::size_t capacity(std::max(2 * m_capacity, m_size + nBytes));
        std::unique_ptr<char[]> pBlock(new char[capacity]);
        std::memcpy(pBlock.get(), m_pBlock.get(), m_size);
        m_pBlock = std::move(pBlock);
        m_capacity = capacity;
    }

    return m_pBlock.get() + m_size;
}

bool BufferedFileOutput::WriteOut()
{
    if (m_hasFailed)
    {
        m_size = 0;
        return false;
    }

    std::size_t nWritten(0);

    while (nWritten < m_size)
    {
        const ssize_t result(::write(m_fileDescriptor, m_pBlock.get() + nWritten, m_size - nWritten));

        if ((result < 0) && (EINTR == errno))
            continue;

        // A result of 0 counts as a failure too, as the loop would otherwise make no progress.
        if (result <= 0)
            return this->Fail();

        nWritten += static_cast<std::size_t>(result);
    }

    m_blockOffset += m_size;
    m_size = 0;
    return true;
}

bool BufferedFileOutput::Fail()
{
    m_hasFailed = true;
    m_size = 0;
    return false;
}

bool BufferedFileOutput::BeginEvent()
{
    const bool isWritten(this->WriteOut());
    m_eventOffset = m_blockOffset;
    m_isInEvent = true;
    return isWritten;
}

bool BufferedFileOutput::PatchEvent(const std::uint64_t offset, const void *const pBytes, const std::size_t nBytes)
{
    if (m_hasFailed)
        return false;

    // What went to the file already is written again in place; the rest is still in the block.
    const std::uint64_t fileOffset(m_eventOffset + offset);
    // For an event begun at 100 and m_blockOffset at 1000, 8 bytes patched at offset 896 start at
    // file offset 996: 4 go to the file and 4 to the start of the block.
    const std::size_t nInFile(
        (fileOffset < m_blockOffset) ? static_cast<std::size_t>(std::min<std::uint64_t>(nBytes, m_blockOffset - fileOffset)) : 0);
    const char *const pChars(static_cast<const char *>(pBytes));

    if ((nInFile > 0) &&
        (::pwrite(m_fileDescriptor, pChars, nInFile, static_cast<off_t>(fileOffset)) != static_cast<ssize_t>(nInFile)))
        return this->Fail();

    if (nInFile < nBytes)
        std::memcpy(m_pBlock.get() + (fileOffset + nInFile - m_blockOffset), pChars + nInFile, nBytes - nInFile);

    return true;
}

bool BufferedFileOutput::Flush()
{
    m_isInEvent = false;
    return this->WriteOut();
}

bool BufferedFileOutput::DropEvent()
{
    m_isInEvent = false;

    if (!m_hasFailed && (m_eventOffset >= m_blockOffset))
    {
        m_size = static_cast<std::size_t>(m_eventOffset - m_blockOffset);
        return true;
    }

    // Also after a failed write (a full disk), so that the file keeps its events before this one.
    if (!m_canBeCut || (0 != ::ftruncate(m_fileDescriptor, static_cast<off_t>(m_eventOffset))) ||
        (::lseek(m_fileDescriptor, static_cast<off_t>(m_eventOffset), SEEK_SET) < 0))
        return this->Fail();

    // ftruncate leaves the file position alone, hence the lseek above; m_blockOffset has to agree
    // with that position again.
    m_blockOffset = m_eventOffset;
    m_size = 0;
    return true;
}

bool BufferedFileOutput::Close()
{
    if (m_fileDescriptor < 0)
        return false;

    const bool isWritten(this->Flush());
    const int fileDescriptor(m_fileDescriptor);
    // Cleared before closing, so that the destructor does not close the same descriptor a second
    // time.
    m_fileDescriptor = -1;
    m_pBlock.reset();
    m_capacity = 0;
    return (0 == ::close(fileDescriptor)) && isWritten;
}

} // namespace kestova
