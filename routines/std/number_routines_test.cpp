#include "platform/kernel/dos_test_drive.h"
#include "routines/std/baslib.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The number routines read the separators of the profile at each call; each test sets its own.
class NumberRoutines : public DosTestDrive {
protected:
    void separators(const char* thousands, const char* decimal)
    {
        write_profile("[intl]\nsThousand=" + std::string(thousands) + "\nsDecimal=" + decimal + "\n");
    }
};

} // namespace

TEST_F(NumberRoutines, TextTo32767)
{
    separators(",", ".");
    const struct {
        const char* text;
        int16_t position;
        int16_t value;
    } cases[] = {
        { "$ 1,234", 1, 1234 },
        { "12a", 1, 12 },
        { "40000", 1, -25536 }, // above 32767 reads as a negative number
        { "", 1, 0 },
        { "-25", 1, -25 },
        { "--25", 1, 0 },   // a second minus ends the number
        { "+1-2", 1, -12 }, // one minus anywhere marks the number negative
        { "6553", 1, 6553 },
        { "65535", 1, -1 },
        { "65536", 1, -6 },   // adding the 6 overflows: the number ends as 65530
        { "99999", 1, 9999 }, // 9999 x 10 no longer fits: the number ends before the digit
        { "ab12", 3, 12 },
        { "ab\r12", 4, 0 }, // a line end before the position
        { "12", 3, 0 },     // the text does not reach the position
        { "12", 0, 0 },
        { "12", 80, 0 },
    };
    for (const auto& c : cases) {
        int16_t value = 99;
        TEXT_TO____32767(c.text, c.position, &value, 0);
        EXPECT_EQ(value, c.value) << c.text << " at " << c.position;
    }
}

TEST_F(NumberRoutines, TextTo2BillionAndDecimal)
{
    separators(",", ".");
    const struct {
        const char* text;
        int16_t position;
        int32_t value;
    } billions[] = {
        { "$ 1,234,567", 1, 1234567 },
        { "-2147483648", 1, INT32_MIN },
        { "99999999999", 1, INT32_MAX }, // beyond 32 bits: the nearest 32-bit value
        { "x12", 2, 12 },
        { "1\n2", 3, 0 },
        { "", 1, 0 },
    };
    for (const auto& c : billions) {
        int32_t value = 99;
        TEXT_TO____2_BILLION(c.text, c.position, &value, 0);
        EXPECT_EQ(value, c.value) << c.text;
    }
    double d = 1;
    TEXT_TO_DECIMAL("$1,234.5e1xyz", 1, &d, 0);
    EXPECT_DOUBLE_EQ(d, 12345.0);
    TEXT_TO_DECIMAL("inf", 1, &d, 0); // only the characters of a number are read
    EXPECT_EQ(d, 0.0);

    separators(".", ",");
    TEXT_TO_DECIMAL("1.234,5", 1, &d, 0);
    EXPECT_DOUBLE_EQ(d, 1234.5);
}

TEST_F(NumberRoutines, NumbersIntoTexts)
{
    separators(",", ".");
    struct Case {
        int32_t value;
        const char* before;
        uint16_t capacity;
        int16_t position;
        uint16_t places;
        uint16_t flags;
        const char* after;
    };
    const Case cases[] = {
        { 42, "", 20, 1, 0, 0, "42" },
        { 42, "ab", 20, 5, 0, 0, "ab  42" },              // padded up to the position
        { 42, "abcdefgh", 20, 3, 0, 0, "ab42efgh" },      // the old text after the number remains
        { 1234, "abcdefgh", 20, 7, 0, 0x01, "ab1234gh" }, // right-aligned before the position
        { 1234, "ab", 20, 2, 0, 0x01, "1234" },           // right-aligned, but not before the start
        { 1234567, "", 20, 1, 0, 0x02, "1,234,567" },
        { 123456, "", 5, 1, 0, 0, "1234" }, // cut by the capacity
        { 42, "xy", 5, 5, 0, 0, "xy" },     // position at the capacity: unchanged
        { 42, "xy", 5, 0, 0, 0, "xy" },
    };
    for (const auto& c : cases) {
        std::string buffer(c.capacity + 2u, '#');
        memcpy(buffer.data(), c.before, strlen(c.before) + 1);
        ___2_BILLION_TO_TEXT(&c.value, c.capacity, buffer.data(), c.position, c.places, c.flags, 0);
        EXPECT_STREQ(buffer.c_str(), c.after) << c.value << " into " << c.before << " at " << c.position;
        EXPECT_EQ(buffer.substr(c.capacity), "##");
    }
    char text[20] = "";
    int16_t small = -5;
    ___32767_TO_TEXT(&small, sizeof text, text, 1, 0, 0, 0);
    EXPECT_STREQ(text, "-5");
    double d = 2.5;
    text[0] = 0;
    DECIMAL_TO_TEXT(&d, sizeof text, text, 1, 2, 0, 0);
    EXPECT_STREQ(text, "2.50");
    separators(".", ",");
    text[0] = 0;
    DECIMAL_TO_TEXT(&d, sizeof text, text, 1, 1, 0, 0); // the settings of this call
    EXPECT_STREQ(text, "2,5");
}

TEST_F(NumberRoutines, RoundANumberHalvesAwayFromZero)
{
    const struct {
        double value;
        int16_t places;
        double rounded;
    } cases[] = {
        { 2.345, 2, 2.35 },
        { -9.95, 1, -10.0 },
        { 0.994, 2, 0.99 },
        { 9.5, 0, 10.0 },
        { -0.5, 0, -1.0 },
        { 99.996, 2, 100.0 },
        { 1.2, 3, 1.2 },
        { -2.345, 2, -2.35 },
    };
    for (const char* decimal : { ".", "," }) {
        separators(" ", decimal); // whatever the decimal separator, the digits round the same
        for (const auto& c : cases) {
            double v = c.value;
            ROUND_A_NUMBER(&v, c.places, 0);
            EXPECT_DOUBLE_EQ(v, c.rounded) << c.value << " to " << c.places << " with " << decimal;
        }
    }
    double huge = 1e300; // the formatter would choose the exponent form: left as it is
    ROUND_A_NUMBER(&huge, 2, 0);
    EXPECT_EQ(huge, 1e300);
}

TEST(CheckBoxes, NumbersAndCheckBoxes)
{
    uint8_t box = 0;
    NUMBER_TO_CHECKBOX(&box, 0x1FF, 0);
    EXPECT_EQ(box, 0xFF);
    int16_t n = 0;
    CHECKBOX_TO_NUMBER(&box, &n, 0);
    EXPECT_EQ(n, 255);
}
