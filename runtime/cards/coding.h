// Little-endian integers in byte records. Card designs, list cells and list cards are fixed byte
// layouts shared with files and other deliverables, so their integers are read and written only
// through these helpers, never by casting a pointer to a wider type.
//
// REQUIRES (every helper): the bytes at [offset, offset + width) lie inside the record; readers of
// outside bytes check that before they call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace cards {

inline uint16_t get_u16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t get_u32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8)
        | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void put_u16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void put_u32(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

inline uint16_t get_u16(std::span<const uint8_t> bytes, size_t offset) { return get_u16(bytes.data() + offset); }
inline uint32_t get_u32(std::span<const uint8_t> bytes, size_t offset) { return get_u32(bytes.data() + offset); }
inline void put_u16(std::span<uint8_t> bytes, size_t offset, uint16_t value) { put_u16(bytes.data() + offset, value); }
inline void put_u32(std::span<uint8_t> bytes, size_t offset, uint32_t value) { put_u32(bytes.data() + offset, value); }

} // namespace cards
