// Little-endian integers in byte records. Every fixed byte layout of the system (designs, list cells,
// cardfiles, companion tables, index files, resources) reaches its integers only through these helpers,
// never by casting a pointer to a wider type, so the layouts stay the same on any host.
//
// REQUIRES (every helper): the bytes at [offset, offset + width) lie inside the record; readers of
// outside bytes check that before they call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace coding {

inline uint8_t get_u8(const uint8_t* p) { return p[0]; }
inline uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t get_i16(const uint8_t* p) { return static_cast<int16_t>(get_u16(p)); }

inline uint32_t get_u32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
        | (static_cast<uint32_t>(p[3]) << 24);
}

inline int32_t get_i32(const uint8_t* p) { return static_cast<int32_t>(get_u32(p)); }
inline uint64_t get_u64(const uint8_t* p) { return get_u32(p) | (static_cast<uint64_t>(get_u32(p + 4)) << 32); }

inline double get_f64(const uint8_t* p)
{
    uint64_t bits = get_u64(p);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void put_u8(uint8_t* p, uint8_t value) { p[0] = value; }

inline void put_u16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void put_u32(uint8_t* p, uint32_t value)
{
    put_u16(p, static_cast<uint16_t>(value));
    put_u16(p + 2, static_cast<uint16_t>(value >> 16));
}

inline void put_u64(uint8_t* p, uint64_t value)
{
    put_u32(p, static_cast<uint32_t>(value));
    put_u32(p + 4, static_cast<uint32_t>(value >> 32));
}

inline void put_f64(uint8_t* p, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put_u64(p, bits);
}

// The same over a span and an offset.
inline uint8_t get_u8(std::span<const uint8_t> bytes, size_t offset) { return bytes[offset]; }
inline uint16_t get_u16(std::span<const uint8_t> bytes, size_t offset) { return get_u16(bytes.data() + offset); }
inline uint32_t get_u32(std::span<const uint8_t> bytes, size_t offset) { return get_u32(bytes.data() + offset); }
inline void put_u8(std::span<uint8_t> bytes, size_t offset, uint8_t value) { bytes[offset] = value; }
inline void put_u16(std::span<uint8_t> bytes, size_t offset, uint16_t value) { put_u16(bytes.data() + offset, value); }
inline void put_u32(std::span<uint8_t> bytes, size_t offset, uint32_t value) { put_u32(bytes.data() + offset, value); }

} // namespace coding
