/*
 * Drives the data-file routines through a test drive. A fixture helper opens a file, and another
 * writes a text into a file, reads it back line by line and closes it, recording each line's text,
 * status and consumed count. The tests check the line-end rules, writing and seeking with raw
 * bytes, the statuses of failed opens and of a zero handle, and how a full disk and failing reads
 * are reported. The last two are produced by a fault-injecting file system installed for that
 * test's scope. Status 1 means success throughout; higher numbers report a failure or the end of
 * the file.
 */
#include "platform/kernel/dos_test_drive.h"
#include "platform/kernel/fault_file_system.h"
#include "platform/kernel/file_system.h"
#include "routines/std/baslib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DataFiles : public DosTestDrive {
protected:
    // Opens a data file, by default in mode 3, and fails the test unless the routine reports
    // status 1; the handle is returned either way.
    int16_t open(const char* name, int16_t mode = 3)
    {
        int16_t handle = 0;
        uint8_t status = 0;
        OPEN_DATA_FILE(name, &handle, mode, &status, 0);
        EXPECT_EQ(status, 1) << name;
        return handle;
    }

    // One result of READ_TEXT_LINE: the text up to its terminator, the status (1 when more
    // follows, 2 at the end of the file) and how many bytes of the file the call used, line end
    // included.
    struct Line {
        std::string text;
        uint8_t status;
        int16_t consumed;
        bool operator==(const Line&) const = default;
    };

    // Reads lines into a text of the given capacity until the end of the file.
    std::vector<Line> lines(const std::string& contents, uint16_t capacity)
    {
        make_file("lines.txt", contents);
        int16_t handle = open("C:\\LINES.TXT", 1);
        std::vector<Line> out;
        // The cap of 20 calls ends the loop even if status 1 keeps coming.
        for (int i = 0; i < 20; ++i) {
            // Two guard bytes sit past the capacity, and the check below fails if the routine
            // writes there, so text and terminator together must fit in capacity bytes.
            std::string buffer(capacity + 2u, '#');
            uint8_t status = 0;
            int16_t consumed = -1;
            READ_TEXT_LINE(&handle, capacity, buffer.data(), &status, &consumed, 0);
            EXPECT_EQ(buffer.substr(capacity), "##") << "wrote past the capacity";
            // c_str() cuts the text at the routine's terminator, dropping the unwritten '#' bytes.
            out.push_back({ buffer.c_str(), status, consumed });
            // Any status but 1 ends the loop, after that call's result has been kept.
            if (status != 1)
                break;
        }
        uint8_t status = 0;
        CLOSE_DATA_FILE(&handle, &status, 0);
        return out;
    }
};

} // namespace

TEST_F(DataFiles, ReadTextLineRules)
{
    struct Case {
        const char* name;
        std::string contents;
        uint16_t capacity;
        std::vector<Line> expected;
    };
    // Worked: for ABCDEFGH then CR LF then X with capacity 4, each part holds capacity - 1 = 3
    // characters, so ABC and DEF use 3 bytes each, GH uses 4 with its CR LF, and X, having no line
    // end, comes with status 2. A line end right after a full buffer is taken with it, a zero byte
    // followed by LF counts as one line end, and an end-of-file mark is consumed while nothing
    // after it is read.
    const Case cases[] = {
        { "CR LF, then a last line without a line end", "ABC\r\nDEF", 80, { { "ABC", 1, 5 }, { "DEF", 2, 3 } } },
        { "a lone CR ends a line", "AB\rCD\r\n", 80, { { "AB", 1, 3 }, { "CD", 1, 4 }, { "", 2, 0 } } },
        { "a lone LF ends a line", "AB\nCD\n", 80, { { "AB", 1, 3 }, { "CD", 1, 3 }, { "", 2, 0 } } },
        { "LF CR is two line ends", "A\n\rB", 80, { { "A", 1, 2 }, { "", 1, 1 }, { "B", 2, 1 } } },
        { "a zero byte ends a line", std::string("AB\0CD", 5), 80, { { "AB", 1, 3 }, { "CD", 2, 2 } } },
        { "a zero byte and LF end a line", std::string("AB\0\nCD", 6), 80, { { "AB", 1, 4 }, { "CD", 2, 2 } } },
        { "an end-of-file mark ends reading",
            "AB\x1A"
            "CD",
            80, { { "AB", 2, 3 } } },
        { "an empty file", "", 80, { { "", 2, 0 } } },
        { "a long line comes in parts of capacity - 1", "ABCDEFGH\r\nX", 4,
            { { "ABC", 1, 3 }, { "DEF", 1, 3 }, { "GH", 1, 4 }, { "X", 2, 1 } } },
        { "a full buffer followed by CR LF takes the line end", "ABC\r\nD", 4, { { "ABC", 1, 5 }, { "D", 2, 1 } } },
        { "a full buffer at the end of the file", "ABC", 4, { { "ABC", 2, 3 } } },
        { "a full buffer followed by the end-of-file mark", "ABC\x1A", 4, { { "ABC", 2, 4 } } },
        { "a CR in the buffer's last place, its LF still in the file", "AB\r\nCD", 4,
            { { "AB", 1, 4 }, { "CD", 2, 2 } } },
        { "a lone CR in the buffer's last place", "AB\rCD", 4, { { "AB", 1, 3 }, { "CD", 2, 2 } } },
    };
    for (const auto& c : cases) {
        auto got = lines(c.contents, c.capacity);
        // ASSERT leaves the test on a count mismatch, so the loop below never indexes past the
        // shorter vector.
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.expected[i].text) << c.name << ", line " << i;
            EXPECT_EQ(got[i].status, c.expected[i].status) << c.name << ", line " << i;
            EXPECT_EQ(got[i].consumed, c.expected[i].consumed) << c.name << ", line " << i;
        }
    }
}

TEST_F(DataFiles, WriteTextLineAndRawBytes)
{
    int16_t handle = 0;
    uint8_t status = 0;
    // The handle created here is used for writing and, after seeking, for reading too.
    CREATE_DATA_FILE("C:\\OUT.DAT", 0, &handle, &status, 0);
    ASSERT_EQ(status, 1);
    int16_t written = 0;
    // written counts the text's 6 bytes; the CR LF the routine appends (seen in the final file
    // text) is not counted, so the file holds 8 bytes after this.
    WRITE_TEXT_LINE(&handle, "draw 1", &status, &written, 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(written, 6);
    const char raw[] = "xyz";
    WRITE_DATA_FILE(&handle, raw, 3, &status, &written, 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(written, 3);
    // Writes 4 bytes from the low byte of 0x141 only, which gives the AAAA at the end of the now
    // 15-byte file.
    FILL_FILE_WITH_VALUE(&handle, 4, 0x141, 0);
    int32_t position = -1;
    // Method 1 counts from the start of the file: offset 2 lands on the a of draw.
    MOVE_FILE_POSITION(&handle, 2, 1, &position, &status, 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(position, 2);
    char buffer[8] = {};
    int16_t got = 0;
    READ_DATA_FILE(&handle, 100, buffer, 4, &status, &got, 0); // bounded by the buffer's size
    EXPECT_EQ(status, 1);
    EXPECT_EQ(got, 4);
    EXPECT_EQ(std::string(buffer, 4), "aw 1");
    // Method 3 counts from the end: 15 - 3 = 12, the first of the last three A bytes.
    MOVE_FILE_POSITION(&handle, -3, 3, &position, &status, 0);
    EXPECT_EQ(position, 12);
    // Asks for 8 bytes at position 12 of 15, so only 3 arrive and the position ends at 15.
    READ_DATA_FILE(&handle, 8, buffer, 8, &status, &got, 0);
    EXPECT_EQ(status, 2); // fewer bytes than asked: the end of the file
    EXPECT_EQ(got, 3);
    MOVE_FILE_POSITION(&handle, -1, 2, &position, &status, 0); // from the current position
    EXPECT_EQ(status, 1);
    // The previous read left the position at 15, so 15 - 1 = 14.
    EXPECT_EQ(position, 14);
    // Moving before the start fails with status 2 and reports position 0.
    MOVE_FILE_POSITION(&handle, -100, 2, &position, &status, 0);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(position, 0);
    CLOSE_DATA_FILE(&handle, &status, 0);
    EXPECT_EQ(status, 1);
    EXPECT_NE(handle, 0); // closing leaves the program's variable alone
    EXPECT_EQ(file_text("OUT.DAT"), "draw 1\r\nxyzAAAA");
}

TEST_F(DataFiles, OpenModesAndFailures)
{
    make_file("ro.dat", "x");
    int16_t handle = 0;
    uint8_t status = 0;
    // Only the last entry opens anything; the loop leaves its read-only handle in handle for the
    // writes below, so it must stay last.
    const struct {
        const char* name;
        int16_t mode;
        uint8_t status;
    } opens[] = {
        { "C:\\NONE.DAT", 1, 2 },
        { "C:\\RO.DAT", 0, 2 },
        { "C:\\RO.DAT", 4, 2 },
        { "C:\\RO.DAT", 1, 1 },
    };
    for (const auto& o : opens) {
        status = 0;
        OPEN_DATA_FILE(o.name, &handle, o.mode, &status, 0);
        EXPECT_EQ(status, o.status) << o.name << " mode " << o.mode;
    }
    // A read-only handle refuses writes, a handle of 0 is no file.
    int16_t written = 7;
    // Status 4 for a write through a read-only handle, and written drops from its seed 7 to 0.
    WRITE_DATA_FILE(&handle, "a", 1, &status, &written, 0);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(written, 0);
    // A handle of 0 gives status 3 from reading and writing, and 2 from closing.
    int16_t none = 0;
    WRITE_DATA_FILE(&none, "a", 1, &status, &written, 0);
    EXPECT_EQ(status, 3);
    char buffer[4];
    int16_t got = 7;
    READ_DATA_FILE(&none, 1, buffer, 4, &status, &got, 0);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(got, 0);
    CLOSE_DATA_FILE(&none, &status, 0);
    EXPECT_EQ(status, 2);
    READ_TEXT_LINE(&none, sizeof buffer, buffer, &status, &got, 0);
    EXPECT_EQ(status, 3);
    WRITE_TEXT_LINE(&none, "a", &status, &written, 0);
    EXPECT_EQ(status, 3);
    CREATE_DATA_FILE("C:\\NO\\DIR.DAT", 0, &handle, &status, 0);
    EXPECT_EQ(status, 2); // path not found (3) less one
}

TEST_F(DataFiles, FullDiskAndReadErrors)
{
    int16_t handle = 0;
    uint8_t status = 0;
    // Created before the fault file system is installed, so the create itself meets no fault.
    CREATE_DATA_FILE("C:\\FULL.DAT", 0, &handle, &status, 0);
    ASSERT_EQ(status, 1);
    kernel::FaultFileSystem faults;
    // The fault file system is used only while installed lives, up to the end of the test.
    kernel::ScopedFileSystem installed(faults);
    kernel::FaultPlan plan;
    plan.disk_full_after_bytes = 3;
    faults.set_plan(plan);
    int16_t written = 0;
    // Only 3 of the text's bytes fit, so the line is reported as failed with status 2 and written
    // 3.
    WRITE_TEXT_LINE(&handle, "draw 1", &status, &written, 0);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(written, 3); // the text's bytes that reached the file
    // The disk is already full and nothing lands, yet a raw write reports status 1 and leaves the
    // shortfall to written.
    WRITE_DATA_FILE(&handle, "xyz", 3, &status, &written, 0);
    EXPECT_EQ(status, 1); // a short raw write is no failure: the count tells
    EXPECT_EQ(written, 0);

    // A fresh plan clears the disk-full limit and makes reads fail with EIO.
    plan = {};
    plan.reads = kernel::FaultTrigger { 1, 100, EIO };
    faults.set_plan(plan);
    int32_t position = 0;
    // Back to the start of the file; the status of this move is not checked.
    MOVE_FILE_POSITION(&handle, 0, 1, &position, &status, 0);
    char line[20] = "unchanged";
    int16_t consumed = 7;
    // A failing read gives status 3 and consumed 0, and leaves the buffer as it was.
    READ_TEXT_LINE(&handle, sizeof line, line, &status, &consumed, 0);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(consumed, 0);
    EXPECT_STREQ(line, "unchanged");
}
