// Where the binding puts what it binds: each library's handle and each routine's far entry address go
// into the slots that the binding table names, and the compiled flow calls the routines through them.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <span>

namespace shell {

class RoutineSlots {
public:
    virtual ~RoutineSlots() = default;
    // Each setter returns false, storing nothing, when the slot does not lie in the store.
    virtual bool set_library(uint16_t slot, HINSTANCE library) = 0;
    virtual bool set_routine(uint16_t slot, FarPtr entry) = 0;
    // 0 for a slot outside the store.
    virtual HINSTANCE library(uint16_t slot) const = 0;
    virtual FarPtr routine(uint16_t slot) const = 0;
};

// Slots as offsets in the program's data segment: a library slot holds a 16-bit handle, a routine slot
// a 32-bit far address, both little-endian, as the expression code and the compiled flow read them.
// The segment's bytes belong to the caller and must outlive the store.
class DataSegmentSlots final : public RoutineSlots {
public:
    explicit DataSegmentSlots(std::span<uint8_t> data) : m_data(data) { }

    bool set_library(uint16_t slot, HINSTANCE library) override;
    bool set_routine(uint16_t slot, FarPtr entry) override;
    HINSTANCE library(uint16_t slot) const override;
    FarPtr routine(uint16_t slot) const override;

private:
    bool holds(uint16_t slot, size_t width) const { return slot + width <= m_data.size(); }

    std::span<uint8_t> m_data;
};

} // namespace shell
