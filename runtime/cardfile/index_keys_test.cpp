// Index order: the comparison of key fields by type and the place where a new key is inserted.
#include "runtime/cardfile/index_keys.h"
#include "runtime/cardfile/le_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace cardfile {
namespace {

// A layout with one field of the given type and width at entry offset 12.
IndexLayout one_field(uint8_t type, uint16_t width, uint16_t options = 0)
{
    IndexLayout layout;
    layout.options = options;
    layout.entry_size = static_cast<uint16_t>(12 + width);
    layout.fields.push_back(KeyField { type, 0, 0, width, 0, 12 });
    return layout;
}

std::vector<uint8_t> entry_with(const IndexLayout& layout, const void* field, size_t n)
{
    std::vector<uint8_t> e(layout.entry_size, 0);
    std::memcpy(e.data() + 12, field, n);
    return e;
}

int compare_ints(int32_t a, int32_t b, uint8_t type = 4, uint16_t options = 0)
{
    IndexLayout l = one_field(type, type == 4 ? 4 : 2, options);
    std::vector<uint8_t> ea(l.entry_size), eb(l.entry_size);
    // A 32767 number's field is two bytes wide: only its low word is written.
    if (type == 5) {
        put_u16(std::span<uint8_t>(ea).subspan(12), 0, static_cast<uint16_t>(a));
        put_u16(std::span<uint8_t>(eb).subspan(12), 0, static_cast<uint16_t>(b));
    } else {
        put_u32(std::span<uint8_t>(ea).subspan(12), 0, static_cast<uint32_t>(a));
        put_u32(std::span<uint8_t>(eb).subspan(12), 0, static_cast<uint32_t>(b));
    }
    return compare_entry(l, ea, eb);
}

int compare_doubles(double a, double b)
{
    IndexLayout l = one_field(6, 8);
    return compare_entry(l, entry_with(l, &a, 8), entry_with(l, &b, 8));
}

int compare_texts(const char* a, const char* b)
{
    IndexLayout l = one_field(7, 8);
    return compare_entry(l, entry_with(l, a, std::strlen(a) + 1), entry_with(l, b, std::strlen(b) + 1));
}

TEST(IndexKeys, FieldsCompareByTheirType)
{
    EXPECT_LT(compare_ints(-5, 3), 0);
    EXPECT_GT(compare_ints(70000, 3), 0);
    EXPECT_LT(compare_ints(-70000, -3), 0);
    EXPECT_EQ(compare_ints(7, 7), 0);
    EXPECT_LT(compare_ints(-1, 1, 5), 0);
    EXPECT_GT(compare_ints(-5, 3, 4, 0x0002), 0); // descending reverses
    EXPECT_LT(compare_doubles(-2.5, 1.0), 0);
    EXPECT_LT(compare_doubles(-2.5, -1.0), 0); // two negatives reverse the word order
    EXPECT_GT(compare_doubles(3.25, 1.5), 0);
    EXPECT_EQ(compare_texts("Smith", "SMITH"), 0); // letters without regard to case
    EXPECT_LT(compare_texts("Adams", "Baker"), 0);
    EXPECT_LT(compare_texts("Ab", "Abc"), 0);
    EXPECT_GT(compare_texts("Abc", "Ab"), 0);
    EXPECT_LT(compare_texts("1", "A"), 0);
}

TEST(IndexKeys, CardLinksCompareTextThenId)
{
    IndexLayout l = one_field(12, 88);
    uint8_t a[88] = {}, b[88] = {};
    std::strcpy(reinterpret_cast<char*>(a + 8), "game");
    std::strcpy(reinterpret_cast<char*>(b + 8), "GAME");
    a[0] = 1;
    b[0] = 2;
    EXPECT_LT(compare_entry(l, entry_with(l, a, 88), entry_with(l, b, 88)), 0);
    std::strcpy(reinterpret_cast<char*>(a + 8), "HAT");
    EXPECT_GT(compare_entry(l, entry_with(l, a, 88), entry_with(l, b, 88)), 0);
}

TEST(IndexKeys, SentinelEntryLiesAboveEveryKey)
{
    IndexLayout l = one_field(4, 4);
    int32_t v = 0x7FFFFFFF;
    auto e = entry_with(l, &v, 4);
    put_u32(e, 0, 0xFFFFFFFF);
    EXPECT_GT(compare_entry(l, e, entry_with(l, &v, 4)), 0);
}

TEST(IndexKeys, NewKeyGoesBeforeEqualKeysInLongAndShortIndexes)
{
    for (uint32_t count : { 0u, 1u, 5u, 19u, 20u, 21u, 100u, 1000u }) {
        IndexLayout l = one_field(4, 4);
        // Entries hold the even numbers 0, 2, 4, ... with each value twice.
        std::vector<std::vector<uint8_t>> entries;
        for (uint32_t i = 0; i < count; ++i) {
            int32_t v = static_cast<int32_t>(i / 2 * 2);
            entries.push_back(entry_with(l, &v, 4));
        }
        auto at = [&](uint32_t i) { return std::span<const uint8_t>(entries[i]); };
        for (int32_t k : { -1, 0, 3, 4, static_cast<int32_t>(count) + 5 }) {
            auto key = entry_with(l, &k, 4);
            bool equal = false;
            uint32_t point = insertion_point(l, count, at, key, &equal);
            // The expected point: the first entry not below the key.
            uint32_t expected = 0;
            while (expected < count && static_cast<int32_t>(expected / 2 * 2) < k)
                ++expected;
            EXPECT_EQ(point, expected) << "count " << count << " key " << k;
            EXPECT_EQ(equal, expected < count && static_cast<int32_t>(expected / 2 * 2) == k);
        }
    }
}

TEST(IndexKeys, HeaderWithFieldsOutsideTheEntryIsRefused)
{
    std::vector<uint8_t> header(8), fields(12);
    put_u16(header, 4, 1);
    put_u16(header, 6, 16); // entry of 16 bytes: room for 4 key bytes
    put_u16(fields, 4, 4);
    put_u16(fields, 10, 12);
    EXPECT_TRUE(parse_index_header(header, fields).has_value());
    put_u16(fields, 4, 5);
    EXPECT_FALSE(parse_index_header(header, fields).has_value());
    put_u16(header, 6, 8); // smaller than a card entry
    EXPECT_FALSE(parse_index_header(header, fields).has_value());
    put_u16(header, 4, 2); // two fields promised, one given
    put_u16(header, 6, 16);
    EXPECT_FALSE(parse_index_header(header, fields).has_value());
}

} // namespace
} // namespace cardfile
