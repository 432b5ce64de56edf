/*
 * Serves byte ranges of a regular file from one sliding buffer. Open must have succeeded before
 * Load is called, since it sets the descriptor and allocates the first window. Load then moves the
 * window to an offset, and the header's accessors read what it left there, so a pointer into the
 * window goes stale when a later Load moves it.
 */
#include "BufferedFileInput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestova
{

BufferedFileInput::~BufferedFileInput()
{
    if (m_fileDescriptor >= 0)
        ::close(m_fileDescriptor);
}

BufferedFileInput::OpenResult BufferedFileInput::Open(const std::string &fileName, std::uint64_t &fileSize)
{
    m_fileDescriptor = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat fileStatus;

    if (m_fileDescriptor < 0)
        return NOT_OPENED;

    // The descriptor stays open on this path too; the destructor closes it.
    if ((0 != ::fstat(m_fileDescriptor, &fileStatus)) || !S_ISREG(fileStatus.st_mode) || (fileStatus.st_size < 0))
        return SIZE_UNKNOWN;

    fileSize = static_cast<std::uint64_t>(fileStatus.st_size);
    m_capacity = BLOCK_SIZE;
    m_pWindow.reset(new char[m_capacity + 1]);
    return OPENED;
}

bool BufferedFileInput::Load(const std::uint64_t offset, const std::size_t nBytes)
{
    if (this->Holds(offset, nBytes))
        return true;

    // The window's bytes from the offset on move to its front.
    std::size_t nKept(0);

    // With a window of 1048576 bytes from offset 0, a load at 1000000 keeps the last 48576 bytes.
    // Source and target may overlap, hence memmove.
    if ((offset >= m_windowOffset) && (offset < m_windowOffset + m_windowSize))
    {
        nKept = this->GetSizeFrom(offset);
        std::memmove(m_pWindow.get(), this->GetBytes(offset), nKept);
    }

    // The window grows for a piece larger than it, and goes back to a block once no such piece is in it any more.
    const bool isTooSmall(nBytes > m_capacity), isTooLarge((m_capacity > BLOCK_SIZE) && (std::max(nBytes, nKept) <= BLOCK_SIZE));

    if (isTooSmall || isTooLarge)
    {
        // From a capacity of 1 MiB, a request for 1.5 MiB gives 2 MiB, and one for 5 MiB gives 5
        // MiB.
        const std::size_t capacity(isTooSmall ? std::max(2 * m_capacity, nBytes) : BLOCK_SIZE);
        std::unique_ptr<char[]> pWindow(new char[capacity + 1]);
        std::memcpy(pWindow.get(), m_pWindow.get(), nKept);
        m_pWindow = std::move(pWindow);
        m_capacity = capacity;
    }

    m_windowOffset = offset;
    m_windowSize = nKept;
    // Only a read that returns zero bytes sets this again, so a window filled exactly up to the
    // file's end does not yet report it.
    m_hasReachedEnd = false;

    while (m_windowSize < m_capacity)
    {
        const ssize_t result(::pread(m_fileDescriptor, m_pWindow.get() + m_windowSize, m_capacity - m_windowSize,
                                     static_cast<off_t>(m_windowOffset + m_windowSize)));

        if ((result < 0) && (EINTR == errno))
            continue;

        if (result < 0)
            return false;

        if (0 == result)
        {
            m_hasReachedEnd = true;
            break;
        }

        m_windowSize += static_cast<std::size_t>(result);
    }

    return true;
}

} // namespace kestova
