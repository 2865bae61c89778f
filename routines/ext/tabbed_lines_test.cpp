/*
 * Tests the reading and writing of tabbed lines through the library's data-file routines on a test
 * drive. Each read case writes a file, then reads it line by line until a status other than 1, and
 * compares the text, status, length and consumed bytes of every line. Each write case writes one
 * line to a fresh file and compares the file's bytes. In the cases, option 1 gives no tab stops, 2
 * gives stops every 5 columns and 3 gives stops every 8.
 */
#include "platform/kernel/dos_test_drive.h"
#include "routines/ext/extlib.h"
#include "routines/std/baslib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TabbedLines : public DosTestDrive {
protected:
    struct Line {
        std::string text;
        uint8_t status;
        int16_t length;
        int16_t consumed;
    };

    // Reads at most ten lines, which is enough for every case, and stops after the first status
    // other than 1, so the last entry is the end-of-file or error result.
    std::vector<Line> read_all(const std::string& contents, uint16_t capacity, uint16_t option)
    {
        make_file("tabs.txt", contents);
        int16_t handle = 0;
        uint8_t status = 0;
        OPEN_DATA_FILE("C:\\TABS.TXT", &handle, 1, &status, 0);
        std::vector<Line> out;
        for (int i = 0; i < 10; ++i) {
            // Two '#' guard bytes beyond the capacity catch any write past the capacity - 1
            // characters and the terminator; the check after the read requires them untouched.
            std::string buffer(capacity + 2u, '#');
            // Starting both at -1 shows up a count that the routine never wrote.
            int16_t length = -1, consumed = -1;
            READ_TABBED_LINE(&handle, capacity, buffer.data(), option, &status, &length, &consumed, 0);
            EXPECT_EQ(buffer.substr(capacity), "##");
            // c_str() cuts the text at the terminator the routine wrote, so a line holding a lone
            // LF still compares in full.
            out.push_back({ buffer.c_str(), status, length, consumed });
            if (status != 1)
                break;
        }
        CLOSE_DATA_FILE(&handle, &status, 0);
        return out;
    }

    std::string written(const char* text, uint16_t option, uint8_t expected_status = 1)
    {
        int16_t handle = 0;
        uint8_t status = 0;
        CREATE_DATA_FILE("C:\\OUT.TXT", 0, &handle, &status, 0);
        int16_t bytes = 0;
        WRITE_TABBED_LINE(&handle, 0, text, option, &status, &bytes, 0);
        EXPECT_EQ(status, expected_status);
        CLOSE_DATA_FILE(&handle, &status, 0);
        std::string out = file_text("OUT.TXT");
        // The reported byte count must equal what reached the file, CR LF included.
        EXPECT_EQ(bytes, static_cast<int16_t>(out.size()));
        return out;
    }
};

} // namespace

TEST_F(TabbedLines, ReadExpandsTabs)
{
    struct Case {
        const char* name;
        std::string contents;
        uint16_t capacity;
        uint16_t option;
        std::vector<Line> expected;
    };
    // With stops every 8, "A\tB\r\n" expands the tab to 7 blanks to reach column 8, so the line is
    // 9 long while 5 bytes (A, tab, B, CR, LF) are consumed. With capacity 5 only 4 characters
    // fit, so the tab yields just 3 blanks and the next read starts at B.
    const Case cases[] = {
        { "stops every 8", "A\tB\r\n", 80, 3, { { "A       B", 1, 9, 5 }, { "", 2, 0, 0 } } },
        { "stops every 5", "A\tB", 80, 2, { { "A    B", 2, 6, 3 } } },
        { "no tab stops", "A\tB", 80, 1, { { "A B", 2, 3, 3 } } },
        { "LF CR ends a line too", "AB\n\rCD", 80, 0, { { "AB", 1, 2, 4 }, { "CD", 2, 2, 2 } } },
        { "a lone LF is kept", "A\nB\r\n", 80, 0, { { "A\nB", 1, 3, 5 }, { "", 2, 0, 0 } } },
        { "a CR at the end of the file", "AB\r", 80, 0, { { "AB", 1, 2, 3 }, { "", 2, 0, 0 } } },
        { "the end-of-file mark is consumed, not stored",
            "AB\x1A"
            "CD",
            80, 0, { { "AB", 2, 2, 3 } } },
        { "a full line ends with status 1", "ABCDEF", 4, 0,
            { { "ABC", 1, 3, 3 }, { "DEF", 1, 3, 3 }, { "", 2, 0, 0 } } },
        { "expansion stops at the capacity", "A\tB", 5, 3, { { "A   ", 1, 4, 2 }, { "B", 2, 1, 1 } } },
    };
    for (const auto& c : cases) {
        auto got = read_all(c.contents, c.capacity, c.option);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.expected[i].text) << c.name << ", line " << i;
            EXPECT_EQ(got[i].status, c.expected[i].status) << c.name << ", line " << i;
            EXPECT_EQ(got[i].length, c.expected[i].length) << c.name << ", line " << i;
            EXPECT_EQ(got[i].consumed, c.expected[i].consumed) << c.name << ", line " << i;
        }
    }
}

TEST_F(TabbedLines, WriteCompressesBlanks)
{
    // With stops every 8, the 17 leading blanks of the last non-empty case become two tabs to
    // column 16; the one blank left stays a blank because its run ends before column 24.
    const struct {
        const char* text;
        uint16_t option;
        std::string file;
    } cases[] = {
        { "AB      C", 3, "AB\tC\r\n" },
        { "AB      C", 1, "AB      C\r\n" }, // no tab stops: blanks stay blanks
        { "ABCDEFG C", 3, "ABCDEFG C\r\n" }, // a single blank ending at the stop stays a blank
        { "AB   C", 3, "AB   C\r\n" },       // the run ends before the stop
        { "A         B", 2, "A\t\tB\r\n" },  // 4 blanks to column 5, 5 more to column 10
        { "                 X", 3, "\t\t X\r\n" },
        { "", 3, "\r\n" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(written(c.text, c.option), c.file) << c.text << " option " << c.option;
    // A handle of 0 names no file, so the write must fail with status 3.
    int16_t none = 0;
    uint8_t status = 0;
    int16_t bytes = 0;
    WRITE_TABBED_LINE(&none, 0, "x", 3, &status, &bytes, 0);
    EXPECT_EQ(status, 3);
}
