/*
 * Checks VAR2STRING and STRING2NUMBER against tables of cases. Each case gives a value, a type
 * code, a format word built with make_format, and the expected text or number together with the
 * count returned. Small helpers wrap each call so that every expectation is one comparison. The
 * fixture resets the international characters around every case, and the last case swaps them in
 * through a temporary profile file.
 */
#include "runtime/tavlib.h"
#include "runtime/values/conversion.h"
#include "runtime/values/intl.h"
#include "runtime/values/value_types.h"

#include "platform/kernel/profile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

using namespace tav;

namespace {

// Every test starts from the default characters, whatever the user's own profile says.
class Conversion : public ::testing::Test {
protected:
    // Both ends reset, so a case that changes the characters cannot leak into the next one,
    // whatever order the cases run in.
    void SetUp() override { set_intl_chars(IntlChars {}); }
    void TearDown() override { set_intl_chars(IntlChars {}); }
};

struct Shown {
    std::string text;
    uint16_t result = 0;
};

// The buffer is filled with '#' so that any byte VAR2STRING leaves alone stays visible. The
// returned count includes the zero, so the text is the first result - 1 bytes, and a result of 0
// gives an empty text. The size passed on is the room in out, so it must stay at most 128.
Shown show(uint8_t type, uint16_t format, const void* value, uint16_t size = 128)
{
    char out[128];
    std::memset(out, '#', sizeof out);
    uint16_t result = VAR2STRING(type, format, value, size, out);
    return { result ? std::string(out, result - 1u) : std::string(), result };
}

// Each helper stores the value in a local of the width its type code reads: 4 bytes, 2 bytes or 8
// bytes.
Shown show_billion(int32_t v, uint16_t format) { return show(type_code::kBillion, format, &v); }
Shown show_small(int16_t v, uint16_t format) { return show(type_code::k32767, format, &v); }
Shown show_decimal(double v, uint16_t format) { return show(type_code::kDecimal, format, &v); }

// Pads the text with three zero bytes, because text_to_number requires a closing zero and whole
// tab marks. v starts at -99 so that a value never stored would show.
double read_decimal(const std::string& text, uint16_t* consumed = nullptr)
{
    std::string padded = text + std::string(3, '\0');
    double v = -99;
    uint16_t n = STRING2NUMBER(type_code::kDecimal, &v, padded.data());
    if (consumed)
        *consumed = n;
    return v;
}

} // namespace

TEST_F(Conversion, IntegersAsText)
{
    struct Case {
        int32_t value;
        uint8_t type;
        uint8_t digits;
        uint8_t flags;
        const char* text;
    };
    // The flags are or-ed bits, so 0x06 gives separators plus currency, as in $1,234,567. For -5
    // with d = 3, the digit loop pads the magnitude to 005 before the sign goes in front. For 1500
    // with 0x0A, the exponent bit sends the value to decimal_text with d = 0: its digits 1500 give
    // 1.500 with exponent 003, and the separator bit is dropped.
    const Case cases[] = {
        { 1234567, 4, 0, 0x02, "1,234,567" }, { 1234567, 4, 0, 0x06, "$1,234,567" }, { -5, 5, 3, 0, "-005" },
        { -1234, 4, 0, 0x06, "-$1,234" }, { 123, 4, 0, 0x02, "123" }, { 0, 5, 0, 0, "0" },
        { 7, 4, 255, 0, "7" },              // 255 counts as 1
        { 7, 4, 20, 0, "000000000000007" }, // more than 15 counts as 15
        { 7, 4, 5, 0x10, "7" },             // free format ignores the digit count
        { std::numeric_limits<int32_t>::min(), 4, 0, 0x02, "-2,147,483,648" }, { -32768, 5, 0, 0, "-32768" },
        { 1500, 4, 0, 0x0A, "1.500e003" }, // exponent form goes through the decimal conversion
    };
    for (const Case& c : cases) {
        uint16_t format = make_format(c.digits, c.flags);
        Shown s = c.type == 4 ? show_billion(c.value, format) : show_small(static_cast<int16_t>(c.value), format);
        EXPECT_EQ(s.text, c.text) << c.value << " d=" << int(c.digits) << " flags=" << int(c.flags);
        EXPECT_EQ(s.result, std::strlen(c.text) + 1) << "the length written counts the zero";
    }
}

TEST_F(Conversion, DecimalsAsText)
{
    struct Case {
        double value;
        uint8_t digits;
        uint8_t flags;
        const char* text;
    };
    // 2.5 has exactly one exact decimal, which is n + 1 for d = 0. So it is printed as 2.5, the 5
    // and the point are dropped, and 2 is rounded up to 3. The double nearest 1.005 has far more
    // exact decimals, so plain rounding keeps 1.00. 1e-20 puts its point at -19, below -15, so
    // exponent form is used.
    const Case cases[] = {
        { 0.0, 2, 0, "0.00" }, { 0.0, 0, 0x10, "0" }, { 1234.5, 0, 0, "1235" }, { 0.000001234, 4, 0, "0.0000" },
        { 1.5e21, 0, 0x10, "1.5e021" }, { 2.5, 0, 0, "3" }, // halves round away from zero ...
        { -2.5, 0, 0, "-3" }, { 0.125, 2, 0, "0.13" },
        { 1.005, 2, 0, "1.00" }, // ... but 1.005 is a little below the half, and stays down
        { 0.0123, 4, 0, "0.0123" }, { 0.1, 0, 0x10, "0.1" }, { 1.0 / 3.0, 0, 0x10, "0.333333333333333" },
        { 2.0, 3, 0x10, "2" }, { -1234567.891, 2, 0x06, "-$1,234,567.89" }, { 999.99, 1, 0x02, "1,000.0" },
        { 1234.5, 2, 0x08, "1.23450e003" },
        { 1234.5, 2, 0x0E, "1.23450e003" }, // no separators or currency in exponent form
        { 1e20, 0, 0x10, "1.0e020" },       // more than 20 digits before the point
        { 1e19, 0, 0x10, "10000000000000000000" },
        { 1e-20, 20, 0, "1.0e-020" }, // the point more than 15 places in front of the digits
        { 0.5, 20, 0, "0.5" },        // more than 15 decimals trims like free format
    };
    for (const Case& c : cases) {
        Shown s = show_decimal(c.value, make_format(c.digits, c.flags));
        EXPECT_EQ(s.text, c.text) << c.value << " d=" << int(c.digits) << " flags=" << int(c.flags);
        EXPECT_EQ(s.result, std::strlen(c.text) + 1);
    }
}

TEST_F(Conversion, FreeFormatShowsTheShortestDigitsThatReadBackAtMost15Decimals)
{
    struct Case {
        double value;
        uint8_t flags;
        const char* text;
        bool reads_back; // the text reads back as the same double (not when 15 decimals cut it)
    };
    // 0.1 + 0.2 needs 17 decimals to read back, more than 15, so it falls back to 15 rounded
    // decimals and is trimmed to 0.3. 1e-16 rounds to nothing at 15 decimals and shows 0.
    const Case cases[] = {
        { 123.1, 0x10, "123.1", true },
        { 9.9951, 0x10, "9.9951", true },
        { -123.1, 0x10, "-123.1", true },
        { 0.1 + 0.2, 0x10, "0.3", false }, // 0.30000000000000004 needs 17 decimals
        { 1.0 / 3.0, 0x10, "0.333333333333333", false },
        { 2.0 / 3.0, 0x10, "0.666666666666667", false },
        { 0.000001234, 0x10, "0.000001234", true },
        { 1e-16, 0x10, "0", false },
        { 1234567.891, 0x12, "1,234,567.891", true },
        { 19.99, 0x14, "$19.99", true },
        { 1.5e25, 0x10, "1.5e025", true },
        { 123456789012.5, 0x10, "123456789012.5", true },
    };
    for (const Case& c : cases) {
        Shown s = show_decimal(c.value, make_format(0, c.flags));
        EXPECT_EQ(s.text, c.text) << c.value;
        EXPECT_EQ(s.result, std::strlen(c.text) + 1);
        if (c.reads_back && c.flags == 0x10) {
            EXPECT_EQ(read_decimal(s.text), c.value) << c.text;
        }
    }
    // Other formats keep their digits.
    EXPECT_EQ(show_decimal(123.1, make_format(20, 0)).text, "123.099999999999994");
    EXPECT_EQ(show_decimal(9.9951, make_format(15, 0)).text, "9.995100000000001");
    EXPECT_EQ(show_decimal(9.9951, make_format(3, 0)).text, "9.995");
}

TEST_F(Conversion, NumberTextsAreBoundedByTheBuffer)
{
    int32_t v = 1234567;
    // Five bytes leave room for four characters and the zero, so the text is cut to 1,23.
    Shown s = show(type_code::kBillion, make_format(0, 0x02), &v, 5);
    EXPECT_EQ(s.text, "1,23");
    EXPECT_EQ(s.result, 5);
    double huge = 1e300;
    // In exponent form the 255 asked decimals are shortened so that the mantissa, e and exponent
    // fit in kNumberTextMax.
    s = show(type_code::kDecimal, make_format(255, 0x08), &huge);
    EXPECT_LE(s.text.size(), kNumberTextMax);
    EXPECT_EQ(s.text.substr(s.text.size() - 4), "e300") << "the exponent survives a long mantissa";
}

TEST_F(Conversion, TextValuesAreCopiedUpToTheirEndKeepingWholeTabMarks)
{
    struct Case {
        std::string value;
        uint16_t size;
        std::string text;
    };
    // A line break ends the copy. A tab mark is the tab byte and two more, copied only whole: with
    // size 3 just one byte of room is left after a, while size 5 leaves three.
    const Case cases[] = {
        { "abc\n\rdef", 100, "abc" },
        { std::string("a\t\x01\x02"
                      "b",
              5),
            100,
            std::string("a\t\x01\x02"
                        "b",
                5) },
        { std::string("a\t\x01\x02"
                      "b",
              5),
            3, "a" }, // the tab mark needs three bytes of room
        { std::string("a\t\x01\x02"
                      "b",
              5),
            5, std::string("a\t\x01\x02", 4) },
        { "abcdef", 4, "abc" },
        { "", 10, "" },
    };
    for (const Case& c : cases) {
        std::string padded = c.value + std::string(3, '\0');
        Shown s = show(type_code::kText, 0, padded.data(), c.size);
        EXPECT_EQ(s.text, c.text) << c.value;
        EXPECT_EQ(s.result, c.text.size() + 1);
    }
}

TEST_F(Conversion, OtherTypesWriteNothing)
{
    char out[8] = "xxxxxxx";
    uint8_t value[8] = { 1 };
    // The check-box code is not one of the codes VAR2STRING converts, so it returns 0 before
    // touching out.
    EXPECT_EQ(VAR2STRING(type_code::kCheckBox, 0, value, sizeof out, out), 0);
    EXPECT_STREQ(out, "xxxxxxx");
}

TEST_F(Conversion, TextsAsNumbers)
{
    struct Case {
        std::string text;
        uint8_t type;
        double value;
        uint16_t consumed;
    };
    // 40000 read as code 5 keeps 16 bits: 40000 - 65536 = -25536. 3000000000 wraps to 3000000000 -
    // 4294967296. In $ 12 the closing zero is not counted, giving 4, while the line break in the
    // 12 and 34 case is counted, giving 3. The tab mark, its zero byte included, is stepped over,
    // so 1 and 2 join as 12.
    const Case cases[] = {
        { "1,234.50", 6, 1234.5, 8 },
        { "$ 12", 5, 12, 4 },
        { "40000", 5, -25536, 5 }, // kept modulo 65536
        { "", 5, 0, 0 },
        { "12a", 5, 12, 3 },
        { "-1.5e3", 6, -1500, 6 },
        { "  +7.25 ", 6, 7.25, 8 },
        { "12\n\r34", 4, 12, 3 }, // the ending byte counts unless it is the zero
        { std::string("1\t\0\x01"
                      "2",
              5),
            4, 12, 5 },                         // a tab mark is passed over whole
        { "3000000000", 4, -1294967296.0, 10 }, // 32 bits, wrapping
        { "5-3", 4, 5, 3 },
        { "--5", 6, 0, 3 },
        { "1e400", 6, HUGE_VAL, 5 },
        { "1.99", 4, 1, 4 },
    };
    for (const Case& c : cases) {
        std::string padded = c.text + std::string(3, '\0');
        uint8_t value[8] = {};
        uint16_t consumed = STRING2NUMBER(c.type, value, padded.data());
        double got = c.type == 4 ? get_i32(value) : c.type == 5 ? get_i16(value) : get_f64(value);
        EXPECT_EQ(got, c.value) << c.text;
        EXPECT_EQ(consumed, c.consumed) << c.text;
    }
}

TEST_F(Conversion, CommaAsDecimalSeparatorBothWays)
{
    // With the characters swapped, a point in the text reads as a thousands separator and a comma
    // as the decimal point.
    set_intl_chars({ .thousands = '.', .decimal = ',', .currency = '$' });
    EXPECT_EQ(read_decimal("1,5"), 1.5);
    EXPECT_EQ(read_decimal("1.234,5"), 1234.5);
    EXPECT_EQ(show_decimal(1.5, make_format(1, 0)).text, "1,5");
    EXPECT_EQ(show_decimal(1234567.5, make_format(1, 0x06)).text, "$1.234.567,5");
    EXPECT_EQ(show_decimal(0.25, make_format(0, 0x10)).text, "0,25");
}

TEST_F(Conversion, InternationalCharactersComeFromTheProfile)
{
    namespace fs = std::filesystem;
    // The process id keeps parallel runs apart. The profile must be reloaded before
    // load_intl_chars so that it sees the new file.
    fs::path ini = fs::temp_directory_path() / ("dravik-intl-" + std::to_string(::getpid()) + ".ini");
    auto use_profile = [&](const std::string& text) {
        std::ofstream(ini, std::ios::binary) << text;
        ::setenv("DRAVIK_WIN_INI", ini.c_str(), 1);
        kernel::reload_profile();
        load_intl_chars();
    };

    use_profile("[intl]\nsThousand='\nsDecimal=,\nsCurrency=#x\n");
    EXPECT_EQ(intl_chars().thousands, '\'');
    EXPECT_EQ(intl_chars().decimal, ',');
    EXPECT_EQ(intl_chars().currency, '#') << "only the first character counts";
    EXPECT_EQ(show_decimal(-9876.5, make_format(2, 0x06)).text, "-#9'876,50");

    // With no intl section, the characters fall back to comma, point and dollar sign.
    use_profile("[other]\nx=1\n");
    EXPECT_EQ(intl_chars().thousands, ',');
    EXPECT_EQ(intl_chars().decimal, '.');
    EXPECT_EQ(intl_chars().currency, '$');

    // An empty setting means no such character; numbers still need a decimal point to be read back.
    use_profile("[intl]\nsThousand=\nsDecimal=\nsCurrency=\n");
    EXPECT_EQ(show_billion(1234567, make_format(0, 0x06)).text, "1234567");
    EXPECT_EQ(show_decimal(1.5, make_format(1, 0)).text, "1.5");

    ::unsetenv("DRAVIK_WIN_INI");
    kernel::reload_profile();
    fs::remove(ini);
}
