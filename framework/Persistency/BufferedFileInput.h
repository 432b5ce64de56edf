#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kestova
{

/// The file of an event-file reader, read in large blocks into a window of memory that moves along the file, so that
/// an event of any size is read in bounded memory: the window grows only to hold a single piece that a reader must see
/// whole (an XML element of one object), and shrinks back to a block when it moves on past that piece.
class BufferedFileInput
{
public:
    /// The bytes read at once, and the window's first size.
    static constexpr std::size_t BLOCK_SIZE = std::size_t(1) << 20;

    BufferedFileInput() = default;
    ~BufferedFileInput();
    BufferedFileInput(const BufferedFileInput &) = delete;
    BufferedFileInput &operator=(const BufferedFileInput &) = delete;

    enum OpenResult
    {
        OPENED,
        NOT_OPENED,
        SIZE_UNKNOWN ///< not a regular file (a pipe, a device), whose size cannot be known before it is read
    };

    /// Opens the file for reading and measures it.
    OpenResult Open(const std::string &fileName, std::uint64_t &fileSize);

    /// Puts the window at the offset, holding at least nBytes from there unless the file ends first, and as many more
    /// as a block gives. Bytes already in the window are kept rather than read again. False when reading fails.
    bool Load(const std::uint64_t offset, const std::size_t nBytes);

    /// The bytes in the window from the offset, which must lie in it or at its end.
    std::size_t GetSizeFrom(const std::uint64_t offset) const
    {
        return static_cast<std::size_t>(m_windowOffset + m_windowSize - offset);
    }

    /// The bytes from the offset, which must lie in the window. One byte past the window's end may be written, and
    /// must be put back, so that a parser that needs a terminating zero can read the window in place.
    char *GetBytes(const std::uint64_t offset) const { return m_pWindow.get() + (offset - m_windowOffset); }

    /// Whether the bytes from offset to offset + nBytes are in the window.
    bool Holds(const std::uint64_t offset, const std::size_t nBytes) const
    {
        return (offset >= m_windowOffset) && (offset - m_windowOffset + nBytes <= m_windowSize);
    }

    /// Whether the window reaches the end of the file, as the last read found it.
    bool ReachesEndOfFile() const { return m_hasReachedEnd; }

private:
    int m_fileDescriptor = -1;
    std::unique_ptr<char[]> m_pWindow; ///< not zero-filled: every byte in it was read from the file
    std::size_t m_capacity = 0;        ///< the window's room, one byte more being allocated
    std::uint64_t m_windowOffset = 0;  ///< where in the file the window begins
    std::size_t m_windowSize = 0;
    bool m_hasReachedEnd = false;
};

} // namespace kestova
