// Test support for card records: a card built from a design in a block of its own.
#pragma once

#include "runtime/designs/coding.h"
#include "runtime/designs/design_builder.h"
#include "runtime/designs/design_reader.h"
#include "runtime/designs/variable_layout.h"
#include "runtime/tavlib.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace tav::testing {

// A card in a block from TAVALLOC; its detached lists are freed by clearing it at the end.
class TestCard {
public:
    explicit TestCard(const cards::DesignBuilder& builder)
        : m_builder(builder)
        , m_card(static_cast<uint8_t*>(builder.build_in_block()))
    {
    }
    ~TestCard()
    {
        DO_CLEAR_CARD(m_card);
        TAVDEALLOC(m_card);
    }
    TestCard(const TestCard&) = delete;
    TestCard& operator=(const TestCard&) = delete;

    uint8_t* get() const { return m_card; }
    uint8_t* object(size_t index) const { return m_card + cards::design::object_offset(index); }
    cards::CardDesign design() const { return *cards::CardDesign::of(m_card); }
    // The object's variable; for a detached list its header (allocated on first use).
    uint8_t* var(size_t index) const { return static_cast<uint8_t*>(LC_CARD_GET_DATA_PTR(m_card, object(index))); }
    // The data-area bytes of the object's variable (a detached list's cell).
    uint8_t* slot(size_t index) const { return m_card + design().data_offset() + m_builder.variable_offset(index); }
    std::string text(size_t index) const { return reinterpret_cast<const char*>(var(index)); }

private:
    cards::DesignBuilder m_builder;
    uint8_t* m_card;
};

inline uint16_t list_count(const uint8_t* header) { return cards::get_u16(header + cards::list_header::kCount); }
inline uint16_t list_used(const uint8_t* header) { return cards::get_u16(header + cards::list_header::kUsedBytes); }
inline uint16_t list_capacity(const uint8_t* header) { return cards::get_u16(header + cards::list_header::kCapacity); }

// Fills a number list of 16-bit items: count, used bytes and the items.
inline void fill_short_list(uint8_t* header, std::initializer_list<uint16_t> items)
{
    uint16_t i = 0;
    for (uint16_t item : items)
        cards::put_u16(header + cards::kListHeaderSize + 2 * i++, item);
    cards::put_u16(header + cards::list_header::kCount, i);
    cards::put_u16(header + cards::list_header::kUsedBytes, static_cast<uint16_t>(2 * i));
}

// Fills a text list with its items, each ended by 10, 13, and the final zero.
inline void fill_text_list(uint8_t* header, std::initializer_list<std::string> items)
{
    std::string data;
    for (const std::string& item : items)
        data += item + "\n\r";
    data.push_back('\0');
    std::memcpy(header + cards::kListHeaderSize, data.data(), data.size());
    cards::put_u16(header + cards::list_header::kCount, static_cast<uint16_t>(items.size()));
    cards::put_u16(header + cards::list_header::kUsedBytes, static_cast<uint16_t>(data.size()));
}

inline std::string text_list_data(const uint8_t* header)
{
    return std::string(reinterpret_cast<const char*>(header + cards::kListHeaderSize), list_used(header));
}

} // namespace tav::testing
