// Moving a file's tail: the shared-mapping path (a local disk) and the buffered path (a disk that
// offers no mapping) must leave the same bytes, over moves that cross the buffer's size, at the start,
// in the middle and at the end; and a file moved through a mapping must open again exclusively once its
// handle is closed.
#include "runtime/cardfile/cardfile_fixture.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/file_bytes.h"
#include "runtime/cardfile/test_disks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace cardfile {
namespace {

// Passes everything on and counts the mapped writes it admits, or admits none.
class MappingDisk final : public PassThroughDisk {
public:
    explicit MappingDisk(bool offer) : m_offer(offer) { }
    int admit_mapped_write(int fd, uint64_t o, uint64_t l) override
    {
        if (!m_offer)
            return ENOTSUP;
        int answer = m_inner.admit_mapped_write(fd, o, l);
        m_admitted += answer == 0;
        return answer;
    }
    uint32_t admitted() const { return m_admitted; }

private:
    bool m_offer;
    uint32_t m_admitted = 0;
};

class FileBytesTest : public CardfileTest { };

TEST_F(FileBytesTest, MappedAndBufferedMovesLeaveTheSameBytes)
{
    for (bool mapped : { true, false }) {
        SCOPED_TRACE(mapped ? "mapped" : "buffered");
        MappingDisk disk(mapped);
        kernel::ScopedFileSystem scope(disk);
        // Larger than the buffer twice over, so the buffered path moves it in pieces.
        std::vector<uint8_t> model(150000);
        std::iota(model.begin(), model.end(), uint8_t { 7 });
        auto file = io::create("C:\\MOVE.BIN", io::Create::Replace);
        ASSERT_TRUE(file);
        ASSERT_TRUE(io::write_all(*file, 0, model));
        uint32_t end = static_cast<uint32_t>(model.size());
        const std::vector<uint8_t> fill = { 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC };
        struct Move {
            bool insert;
            uint32_t at;
        };
        for (Move m : { Move { true, 0 }, Move { true, 70001 }, Move { false, 12 }, Move { true, end + 12 },
                 Move { false, 0 }, Move { false, 100000 }, Move { true, 65520 } }) {
            if (m.insert) {
                ASSERT_EQ(insert_bytes(*file, m.at, fill, end), MoveResult::Ok) << m.at;
                model.insert(model.begin() + m.at, fill.begin(), fill.end());
                end += 12;
            } else {
                ASSERT_EQ(remove_bytes(*file, m.at, 12, end), MoveResult::Ok) << m.at;
                model.erase(model.begin() + m.at, model.begin() + m.at + 12);
                end -= 12;
            }
            std::vector<uint8_t> held(end);
            ASSERT_TRUE(io::read_all(*file, 0, held));
            ASSERT_EQ(held, model) << (m.insert ? "insert at " : "remove at ") << m.at;
        }
        EXPECT_EQ(disk.admitted() > 0, mapped);
        io::close(*file);
        release_file_mappings();
    }
}

// A kept mapping is made for the file as it was; inserts that grow the file across the mapping's end
// (here twice the first size, 2 MB, a page multiple) must map it again before moving anything.
TEST_F(FileBytesTest, InsertsGrowingTheFilePastAKeptMappingMapItAgain)
{
    auto file = io::create("C:\\GROW.BIN", io::Create::Replace);
    ASSERT_TRUE(file);
    std::vector<uint8_t> bytes(1048000, 3);
    ASSERT_TRUE(io::write_all(*file, 0, bytes));
    const std::array<uint8_t, 12> fill = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    ASSERT_EQ(insert_bytes(*file, 0, fill, 1048000), MoveResult::Ok);
    uint32_t end = 2097100;
    bytes.assign(end - 1048012, 4);
    ASSERT_TRUE(io::write_all(*file, 1048012, bytes));
    for (; end < 2097400; end += 12)
        ASSERT_EQ(insert_bytes(*file, end - 72, fill, end), MoveResult::Ok) << end;
    std::array<uint8_t, 84> last {};
    ASSERT_TRUE(io::read_all(*file, end - 84, last));
    EXPECT_TRUE(std::equal(fill.begin(), fill.end(), last.begin())) << "the last insert's bytes";
    EXPECT_TRUE(std::all_of(last.begin() + 12, last.end(), [](uint8_t b) { return b == 4; }));
    io::close(*file);
    release_file_mappings();
}

// A mapping is made from an open of its own: the handle's sharing claim goes when the handle closes,
// even while the mapping is kept.
TEST_F(FileBytesTest, FileMovedThroughAMappingOpensAgainExclusivelyAfterClose)
{
    auto file = io::create("C:\\IDX.BIN", io::Create::Replace);
    ASSERT_TRUE(file);
    std::vector<uint8_t> bytes(4096, 1);
    ASSERT_TRUE(io::write_all(*file, 0, bytes));
    io::close(*file);
    for (int round = 0; round < 3; ++round) {
        auto again = io::open_exclusive("C:\\IDX.BIN");
        ASSERT_TRUE(again) << "round " << round;
        std::array<uint8_t, 16> entry {};
        ASSERT_EQ(insert_bytes(*again, 0, entry, static_cast<uint32_t>(4096 + 16 * round)), MoveResult::Ok);
        io::close(*again);
    }
    EXPECT_EQ(host_bytes("IDX.BIN").size(), 4096u + 48u);
    release_file_mappings();
}

} // namespace
} // namespace cardfile
