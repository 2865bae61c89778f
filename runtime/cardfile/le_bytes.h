// Little-endian integers in byte spans. Every byte of a cardfile, its companion table and its index
// files reaches an integer only through these helpers, so the layouts stay the same on any host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace cardfile {

inline uint8_t get_u8(std::span<const uint8_t> bytes, size_t offset) { return bytes[offset]; }

inline uint16_t get_u16(std::span<const uint8_t> bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline uint32_t get_u32(std::span<const uint8_t> bytes, size_t offset)
{
    return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8)
        | (static_cast<uint32_t>(bytes[offset + 2]) << 16) | (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

inline void put_u8(std::span<uint8_t> bytes, size_t offset, uint8_t value) { bytes[offset] = value; }

inline void put_u16(std::span<uint8_t> bytes, size_t offset, uint16_t value)
{
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void put_u32(std::span<uint8_t> bytes, size_t offset, uint32_t value)
{
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
    bytes[offset + 2] = static_cast<uint8_t>(value >> 16);
    bytes[offset + 3] = static_cast<uint8_t>(value >> 24);
}

} // namespace cardfile
