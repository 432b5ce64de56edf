#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace kestova
{

/// The file of an event-file writer, written through a block of memory of fixed size, so that an event of any size is
/// written in bounded memory and in large writes. Events are marked, so that one whose writing fails can be taken out
/// of the file again: a regular file is cut back to where the event began. A file that cannot be cut (a pipe, a device)
/// instead gathers each event whole in memory until it ends, since nothing of a failed event may have gone out.
class BufferedFileOutput
{
public:
    /// The bytes gathered before they are written to the file.
    static constexpr std::size_t BLOCK_SIZE = std::size_t(1) << 20;

    BufferedFileOutput() = default;
    ~BufferedFileOutput();
    BufferedFileOutput(const BufferedFileOutput &) = delete;
    BufferedFileOutput &operator=(const BufferedFileOutput &) = delete;

    /// Opens the file for writing, creating it or emptying it; false, with errno telling why, when it cannot be.
    bool Open(const std::string &fileName);
    bool IsOpen() const { return m_fileDescriptor >= 0; }

    /// Room for nBytes at the end of the pending bytes; they are added by Advance. After a failure of the file the room
    /// is still given, and what is put there goes nowhere.
    char *GetRoom(const std::size_t nBytes)
    {
        return (m_capacity - m_size >= nBytes) ? m_pBlock.get() + m_size : this->MakeRoom(nBytes);
    }

    void Advance(const std::size_t nBytes) { m_size += nBytes; }

    void Append(const void *const pBytes, const std::size_t nBytes)
    {
        std::memcpy(this->GetRoom(nBytes), pBytes, nBytes);
        m_size += nBytes;
    }

    void Append(const std::string &text) { this->Append(text.data(), text.size()); }

    /// Writes out what is pending and marks the start of an event.
    bool BeginEvent();

    /// The bytes of the event added so far.
    std::uint64_t GetEventSize() const { return m_blockOffset + m_size - m_eventOffset; }

    /// Overwrites bytes of the event, added before, at an offset from its start.
    bool PatchEvent(const std::uint64_t offset, const void *const pBytes, const std::size_t nBytes);

    /// Writes out what is pending; an event so ends.
    bool Flush();

    /// Takes the event out of the file again: its pending bytes are dropped, and the file is cut back to its start,
    /// also after a failed write. False when some of it may have stayed in the file.
    bool DropEvent();

    /// Writes out what is pending and closes the file.
    bool Close();

    /// Whether writing to the file failed: nothing more goes to it.
    bool HasFailed() const { return m_hasFailed; }

private:
    char *MakeRoom(const std::size_t nBytes);
    bool WriteOut();
    bool Fail();

    int m_fileDescriptor = -1;
    bool m_canBeCut = false;          ///< a regular file, which a failed event can be cut from
    std::unique_ptr<char[]> m_pBlock; ///< the pending bytes; not zero-filled, as they are always written first
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
    std::uint64_t m_blockOffset = 0; ///< where in the file the pending bytes go
    std::uint64_t m_eventOffset = 0; ///< where in the file the event began
    bool m_isInEvent = false;
    bool m_hasFailed = false;
};

} // namespace kestova
