#include "runtime/cardfile/file_bytes.h"

#include "runtime/cardfile/cardfile_io.h"

#include "runtime/tavlib.h"
#include "runtime/values/memory.h"

#include <algorithm>
#include <array>
#include <vector>

namespace cardfile {

namespace {

constexpr uint32_t kLargestBuffer = 65520;
constexpr uint32_t kSmallBuffer = 256;

// A work buffer from the memory routines, as large as the work wants up to 65520 bytes; when they have
// no memory left, a small buffer of the caller's size on our own stack.
class WorkBuffer {
public:
    WorkBuffer(uint32_t wanted, uint32_t fallback)
    {
        wanted = std::clamp<uint32_t>(wanted, 1, kLargestBuffer);
        uint16_t paragraphs = static_cast<uint16_t>((wanted + 15) / 16);
        uint16_t obtained = 0;
        m_block = static_cast<uint8_t*>(tav::alloc_var(paragraphs, &obtained));
        if (m_block) {
            m_bytes = { m_block, std::min<uint32_t>(obtained * 16u, kLargestBuffer) };
        } else if (fallback) {
            m_fallback.resize(fallback);
            m_bytes = m_fallback;
        }
    }
    ~WorkBuffer()
    {
        if (m_block)
            TAVDEALLOC(m_block);
    }
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;

    std::span<uint8_t> bytes() const { return m_bytes; }
    bool empty() const { return m_bytes.empty(); }

private:
    uint8_t* m_block = nullptr;
    std::vector<uint8_t> m_fallback;
    std::span<uint8_t> m_bytes;
};

} // namespace

MoveResult insert_bytes(HFILE file, uint32_t at, std::span<const uint8_t> fill, uint32_t end)
{
    uint32_t n = static_cast<uint32_t>(fill.size());
    if (n == 0)
        return MoveResult::Ok;
    uint32_t tail = end > at ? end - at : 0;
    // Every byte from `at` to the new end changes: the journal keeps them in one piece.
    if (!io::announce_write(file, at, tail + n))
        return MoveResult::WriteFailed;
    if (tail > 0) {
        // Claim the room first; the moves below then only overwrite bytes the file already has.
        std::vector<uint8_t> zeros(n, 0);
        if (!io::write_all(file, end, zeros))
            return MoveResult::WriteFailed;
        WorkBuffer buffer(tail, 2 * n);
        if (buffer.empty())
            return MoveResult::NoMemory;
        uint32_t pos = end;
        while (pos > at) {
            uint32_t c = std::min<uint32_t>(static_cast<uint32_t>(buffer.bytes().size()), pos - at);
            pos -= c;
            auto chunk = buffer.bytes().first(c);
            if (!io::read_all(file, pos, chunk))
                return MoveResult::ReadFailed;
            if (!io::write_all(file, pos + n, chunk))
                return MoveResult::WriteFailed;
        }
    }
    return io::write_all(file, at, fill) ? MoveResult::Ok : MoveResult::WriteFailed;
}

MoveResult remove_bytes(HFILE file, uint32_t at, uint32_t n, uint32_t end)
{
    if (n == 0 || at + n >= end)
        return MoveResult::Ok;
    uint32_t tail = end - (at + n);
    if (!io::announce_write(file, at, tail))
        return MoveResult::WriteFailed;
    WorkBuffer buffer(tail, 2 * n);
    if (buffer.empty())
        return MoveResult::NoMemory;
    for (uint32_t done = 0; done < tail;) {
        uint32_t c = std::min<uint32_t>(static_cast<uint32_t>(buffer.bytes().size()), tail - done);
        auto chunk = buffer.bytes().first(c);
        if (!io::read_all(file, at + n + done, chunk))
            return MoveResult::ReadFailed;
        if (!io::write_all(file, at + done, chunk))
            return MoveResult::WriteFailed;
        done += c;
    }
    return MoveResult::Ok;
}

MoveResult copy_bytes(HFILE from, uint32_t from_offset, HFILE to, uint32_t to_offset, uint32_t count)
{
    WorkBuffer buffer(count, kSmallBuffer);
    if (buffer.empty())
        return MoveResult::NoMemory;
    for (uint32_t done = 0; done < count;) {
        uint32_t c = std::min<uint32_t>(static_cast<uint32_t>(buffer.bytes().size()), count - done);
        auto chunk = buffer.bytes().first(c);
        if (!io::read_all(from, from_offset + done, chunk))
            return MoveResult::ReadFailed;
        if (!io::write_all(to, to_offset + done, chunk))
            return MoveResult::WriteFailed;
        done += c;
    }
    return MoveResult::Ok;
}

} // namespace cardfile
