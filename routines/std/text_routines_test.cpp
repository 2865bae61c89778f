#include "routines/std/baslib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Copied {
    std::string text;
    uint8_t status;
};

Copied copy(const char* source, int16_t from, std::string destination, uint16_t capacity, int16_t to, int16_t count)
{
    std::string buffer(capacity + 4u, '#'); // bytes past the capacity must stay untouched
    memcpy(buffer.data(), destination.c_str(), destination.size() + 1);
    uint8_t status = 0;
    COPY_TEXT_FROM_TEXT(source, from, capacity, buffer.data(), to, count, &status, 0);
    EXPECT_EQ(buffer.substr(capacity), "####") << "wrote past the capacity";
    return { buffer.c_str(), status };
}

} // namespace

TEST(TextRoutines, CopyTextFromText)
{
    struct Case {
        const char* source;
        int16_t from;
        const char* destination;
        uint16_t capacity;
        int16_t to;
        int16_t count;
        const char* expected;
        uint8_t status;
    };
    const Case cases[] = {
        { "abc", 4, "xyz", 20, 1, 1, "xyz", 3 },             // source position past the last character
        { "abc", 0, "xyz", 20, 1, 1, "xyz", 3 },             // position 0
        { "abc", 3, "", 20, 1, 5, "c", 2 },                  // the source ends first
        { "cd", 1, "ab", 20, 5, 2, "ab  cd", 1 },            // a short destination is padded with blanks
        { "hello", 1, "12345678", 20, 3, 2, "12he5678", 1 }, // copied over the middle
        { "hello", 1, "", 6, 3, 5, "  hel", 2 },             // cut by the capacity, terminator kept inside
        { "hello", 1, "ab", 6, 6, 1, "ab", 4 },              // destination position at the capacity
        { "hello", 1, "ab", 6, 0, 1, "ab", 4 }, { "hello", 2, "ab", 10, 1, 0, "ab", 1 }, // nothing to copy
    };
    for (const auto& c : cases) {
        Copied r = copy(c.source, c.from, c.destination, c.capacity, c.to, c.count);
        EXPECT_EQ(r.text, c.expected) << c.source << " " << c.from << " -> " << c.destination << " " << c.to;
        EXPECT_EQ(r.status, c.status) << c.source << " " << c.from << " -> " << c.destination << " " << c.to;
    }
}

TEST(TextRoutines, CompareTextToText)
{
    struct Case {
        const char* a;
        int16_t pa;
        const char* b;
        int16_t pb;
        int16_t count;
        uint16_t mode;
        uint8_t status;
        int16_t difference;
    };
    const Case cases[] = {
        { "Apple", 1, "apple", 1, 5, 0, 1, 0 }, { "Apple", 1, "apple", 1, 5, 2, 4, 1 },
        { "apple", 1, "Apple", 1, 5, 2, 5, 1 }, { "abc", 1, "abcd", 1, 10, 0, 2, 4 }, // A ends first
        { "abcd", 1, "abc", 1, 10, 0, 3, 4 },                                         // B ends first
        { "abc", 1, "abd", 1, 2, 0, 1, 0 },  // only the first two pairs are compared
        { "xabc", 2, "abc", 1, 3, 0, 1, 0 }, // entered at a position
        { "abc", 9, "", 1, 3, 0, 1, 0 },     // a position past the end enters at the terminator
        { "abc", 0, "abc", 1, 3, 0, 1, 0 },  // position 0 enters at the first character
        { "abc", 1, "xyz", 1, 0, 0, 1, 0 },  // count 0 is equal at once
        { "ab[", 1, "AB{", 1, 3, 0, 4, 3 },  // only letters are folded
    };
    for (const auto& c : cases) {
        uint8_t status = 0;
        int16_t difference = -1;
        COMPARE_TEXT_TO_TEXT(c.a, c.pa, c.b, c.pb, c.count, c.mode, &difference, &status, 0);
        EXPECT_EQ(status, c.status) << c.a << " / " << c.b << " mode " << c.mode;
        EXPECT_EQ(difference, c.difference) << c.a << " / " << c.b << " mode " << c.mode;
    }
}

TEST(TextRoutines, FindTextInText)
{
    struct Case {
        const char* searched;
        int16_t start;
        const char* sought;
        uint16_t mode;
        uint8_t status;
        int16_t position;
    };
    const Case cases[] = {
        { "Hello", 1, "lo", 0, 1, 4 }, { "Hello", 5, "lo", 0, 2, 0 },
        { "Hello", 9, "lo", 0, 2, 0 }, // start past the end
        { "Hello", 1, "", 0, 2, 0 },   // nothing sought
        { "Hello", 1, "HELLO", 0, 1, 1 }, { "Hello", 1, "HELLO", 2, 2, 0 },
        { "Hello", 0, "lo", 0, 3, 77 }, // a bad start leaves the position alone
        { "a[c", 1, "{", 0, 2, 0 },     // only letters match the other case
    };
    for (const auto& c : cases) {
        uint8_t status = 0;
        int16_t position = 77;
        FIND_TEXT_IN_TEXT(c.searched, c.start, c.sought, c.mode, &status, &position, 0);
        EXPECT_EQ(status, c.status) << c.searched << " " << c.start << " " << c.sought;
        EXPECT_EQ(position, c.position) << c.searched << " " << c.start << " " << c.sought;
    }
}

TEST(TextRoutines, CaseLengthAndCharacters)
{
    char out[6] = "#####";
    CONVERT_TO_UPPER_CASE("abc-xyz-def", 4, out, 0);
    EXPECT_STREQ(out, "ABC");
    EXPECT_EQ(out[4], '#');
    CONVERT_TO_LOWER_CASE("MiXeD", sizeof out, out, 0);
    EXPECT_STREQ(out, "mixed");

    int16_t length = -1;
    GET_TEXT_OBJECT_LENGTH("draws", &length, 0);
    EXPECT_EQ(length, 5);

    char text[8] = "abc";
    PUT_ASCII_INTO_TEXT(sizeof text, text, 2, 0x158, 0); // only the low byte counts
    EXPECT_STREQ(text, "aXc");
    PUT_ASCII_INTO_TEXT(sizeof text, text, 6, 'Z', 0); // past the end: the visible text stays
    EXPECT_STREQ(text, "aXc");
    PUT_ASCII_INTO_TEXT(sizeof text, text, 8, 'Q', 0); // at the capacity: nothing
    EXPECT_EQ(text[7], 0);
    PUT_ASCII_INTO_TEXT(sizeof text, text, 2, 0, 0); // storing 0 shortens the text
    EXPECT_STREQ(text, "a");

    char word[4] = { 'a', 0, 'Z', char(0xE9) };
    const struct {
        int16_t position;
        int16_t code;
    } reads[] = { { 1, 'a' }, { 3, 'Z' }, { 4, 0xE9 }, { 0, 0 }, { 5, 0 }, { -1, 0 } };
    for (const auto& r : reads) {
        int16_t code = -1;
        GET_CHARACTER_S_VALUE(sizeof word, word, r.position, &code, 0);
        EXPECT_EQ(code, r.code) << r.position;
    }
}
