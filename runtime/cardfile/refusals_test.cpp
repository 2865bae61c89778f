// Damaged cardfiles are refused before anything is written through the damage: the open or the
// operation reports "not a cardfile" (open status 4, card status 8), says inside which check failed,
// and the file's bytes stay as they were. And the other failures of an open stay told apart inside.
#include "runtime/cardfile/cardfile_fixture.h"
#include "runtime/cardfile/change_journal.h"
#include "runtime/cardfile/journal_format.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace cardfile {
namespace {

class RefusalTest : public CardfileTest {
protected:
    static constexpr const char* kPath = "C:\\D.CRD";

    // A closed cardfile of two cards with lists.
    std::vector<uint8_t> two_cards()
    {
        std::error_code ignored;
        std::filesystem::remove(host("D.CRD"), ignored);
        std::filesystem::remove(host("D.~CT"), ignored);
        void* h = new_handle();
        EXPECT_EQ(open(h, 257, kPath), 1);
        EXPECT_EQ(add(h, 1, "one", { 1 }), 1);
        EXPECT_EQ(go(h, 4), 2);
        EXPECT_EQ(add(h, 2, "two", { 2, 2 }), 1);
        EXPECT_EQ(op(CLOSE_CARDFILE, h), 1);
        return host_bytes("D.CRD");
    }

    void write_host(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(host(relative), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
    tav::Operation check;
};

TEST_F(RefusalTest, OpenRefusesDamageAtKnownOffsetsAndWritesNothing)
{
    auto table = [](std::vector<uint8_t>& b) { return get_u32(b, kHeaderTableOffset); };
    const Damage cases[] = {
        { "table offset 0", [](auto& b) { put_u32(b, kHeaderTableOffset, 0); }, tav::Operation::CheckHeader },
        { "table offset 0x10", [](auto& b) { put_u32(b, kHeaderTableOffset, 0x10); }, tav::Operation::CheckHeader },
        { "table offset past the end",
            [](auto& b) { put_u32(b, kHeaderTableOffset, static_cast<uint32_t>(b.size()) + 1); },
            tav::Operation::CheckHeader },
        { "first sentinel overwritten",
            [&](auto& b) {
                put_u32(b, table(b) + picture_offset_offset({ 2, 0, 2 }, 0), 0x1234);
            },
            tav::Operation::CheckCompanion },
        // A picture count the table does not hold moves where the second sentinel should be.
        { "sentinels moved", [](auto& b) { put_u32(b, kHeaderPictureCount, 1); }, tav::Operation::CheckCompanion },
        { "descriptor count 0xFFFF",
            [&](auto& b) {
                put_u16(b, kHeaderFlags, kFlagIndexes);
                uint32_t at = table(b) + index_count_offset({ 2, 0, 2 });
                b.resize(std::max<size_t>(b.size(), at + kIndexCountSize), 0);
                put_u16(b, at, 0xFFFF);
            },
            tav::Operation::CheckCompanion },
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> bytes = two_cards();
        d.apply(bytes);
        write_host("D.CRD", bytes);
        void* h = new_handle();
        EXPECT_EQ(open(h, 0x0301, kPath), 4) << d.name;
        EXPECT_EQ(last_failure().operation(), d.check) << d.name << ": " << tav::describe(last_failure().operation());
        EXPECT_TRUE(last_failure().is(kernel::DosError::InvalidData)) << d.name;
        EXPECT_EQ(host_bytes("D.CRD"), bytes) << d.name;
        EXPECT_FALSE(host_exists("D.~CT")) << d.name;
    }
}

TEST_F(RefusalTest, ReplaceOverARecordOffsetOfZeroIsRefused)
{
    std::vector<uint8_t> bytes = two_cards();
    put_u32(bytes, get_u32(bytes, kHeaderTableOffset) + card_entry_offset(0) + kCardEntryRecordOffset, 0);
    write_host("D.CRD", bytes);
    void* h = new_handle();
    ASSERT_EQ(open(h, 0x0301, kPath), 1);
    ASSERT_EQ(go(h, 3), 1);
    m_card.set_num(7);
    EXPECT_EQ(op(REPLACE_CARD, h), 8);
    EXPECT_TRUE(last_failure().is(kernel::DosError::InvalidData));
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    EXPECT_EQ(host_bytes("D.CRD"), bytes); // the stored design is whole, nothing else moved
}

TEST_F(RefusalTest, SharedUsersRefuseDamageFoundAtTheHeaderRefresh)
{
    two_cards();
    void* h = new_handle();
    ASSERT_EQ(open(h, 0x0301, kPath), 1);
    // Another program damages the files while the cardfile is in use: first a picture sentinel of the
    // companion table, then the header's table offset.
    auto companion = host_bytes("D.~CT");
    auto damaged = companion;
    damaged[picture_offset_offset({ 2, 0, 2 }, 0)] = 0;
    write_host("D.~CT", damaged);
    EXPECT_EQ(add(h, 3, "three"), 8);
    EXPECT_EQ(last_failure().operation(), tav::Operation::CheckCompanion);
    EXPECT_EQ(host_bytes("D.~CT"), damaged);
    write_host("D.~CT", companion);

    auto bytes = host_bytes("D.CRD");
    auto header_damaged = bytes;
    put_u32(header_damaged, kHeaderTableOffset, 0x10);
    write_host("D.CRD", header_damaged);
    EXPECT_EQ(add(h, 3, "three"), 8);
    EXPECT_EQ(op(RETRIEVE_CARD, h), 8);
    EXPECT_EQ(last_failure().operation(), tav::Operation::CheckHeader);
    EXPECT_EQ(host_bytes("D.CRD"), header_damaged);
    write_host("D.CRD", bytes);
    EXPECT_EQ(add(h, 3, "three"), 1);
}

TEST_F(RefusalTest, FailedOpensStayToldApartInside)
{
    two_cards();
    void* h = new_handle();
    EXPECT_EQ(open(h, 2, "C:\\MISSING.CRD"), 2);
    EXPECT_EQ(last_failure().operation(), tav::Operation::FindFile);
    EXPECT_TRUE(last_failure().is(kernel::DosError::FileNotFound));
    EXPECT_STREQ(last_failure().path(), "C:\\MISSING.CRD");

    auto bytes = host_bytes("D.CRD");
    auto bad_magic = bytes;
    put_u16(bad_magic, kHeaderMagic, 0x1234);
    write_host("D.CRD", bad_magic);
    EXPECT_EQ(open(h, 0x0301, kPath), 4);
    EXPECT_EQ(last_failure().operation(), tav::Operation::CheckHeader);

    auto short_design = bytes;
    short_design.resize(kDesignOffset + 0x10);
    write_host("D.CRD", short_design);
    EXPECT_EQ(open(h, 0x0301, kPath), 4);
    EXPECT_EQ(last_failure().operation(), tav::Operation::CheckDesign);
    EXPECT_TRUE(last_failure().is(kernel::DosError::InvalidData));

    write_host("D.CRD", bytes);
    TestCard other = TestCard::make(true);
    EXPECT_EQ(open(h, 0x0001, kPath, other.card), 5);
    EXPECT_EQ(last_failure().operation(), tav::Operation::CheckDesign);
    EXPECT_TRUE(last_failure().is(kernel::DosError::InvalidParameter));
    TAVDEALLOC(other.card);

    ASSERT_EQ(open(h, 0x0301, kPath), 1);
    EXPECT_TRUE(last_failure().ok());
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
}

// Two programs opening one cardfile without sharing could each believe they own it and lose cards.
TEST_F(RefusalTest, NonSharedOpenKeepsEveryOtherOpenerOut)
{
    two_cards();
    void* first = new_handle();
    void* second = new_handle();
    ASSERT_EQ(open(first, 257, kPath), 1);
    EXPECT_EQ(open(second, 257, kPath), 9);
    EXPECT_EQ(last_failure().operation(), tav::Operation::Lock);
    EXPECT_EQ(open(second, 0x0301, kPath), 9);
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(go(first, 4), 2);
        ASSERT_EQ(add(first, 100 + i, "mine"), 1);
    }
    ASSERT_EQ(op(CLOSE_CARDFILE, first), 1);

    // And the other way round: a shared user keeps a non-shared opener out.
    ASSERT_EQ(open(second, 0x0301, kPath), 1);
    EXPECT_EQ(open(first, 257, kPath), 9);
    uint32_t count = 0, position = 0;
    GET_CARDFILE_INFO(second, &count, &position);
    EXPECT_EQ(count, 52u);
    ASSERT_EQ(op(CLOSE_CARDFILE, second), 1);
    EXPECT_EQ(open(first, 257, kPath), 1);
}

} // namespace
} // namespace cardfile

namespace cardfile {
namespace {

// A journal record closed by its chained checksum.
void put_record(std::vector<uint8_t>& journal, std::vector<uint8_t> record, uint32_t& chain)
{
    chain = journal_record_checksum(chain, record);
    journal.insert(journal.end(), record.begin(), record.end());
    for (int i = 0; i < 4; ++i)
        journal.push_back(static_cast<uint8_t>(chain >> (8 * i)));
}

// A journal that says file 2 (an index file) at `path` held "OLD!" in its first four bytes.
std::vector<uint8_t> journal_restoring(const std::string& path)
{
    uint32_t chain = 0x2D5A1C03u;
    std::vector<uint8_t> j = journal::journal_head(chain);
    std::vector<uint8_t> file { journal::kFileRecord, journal::kFirstIndexNumber, 8, 0, 0, 0,
        static_cast<uint8_t>(path.size()) };
    file.insert(file.end(), path.begin(), path.end());
    put_record(j, file, chain);
    put_record(
        j, { journal::kRangeRecord, journal::kFirstIndexNumber, 0, 0, 0, 0, 4, 0, 0, 0, 'O', 'L', 'D', '!' }, chain);
    j.push_back(journal::kEndOfRecords);
    return j;
}

// A journal is a file every user of a shared cardfile can write. The files it has restored are the
// cardfile's own: an index file beside the cardfile, never a file elsewhere that it names.
TEST_F(RefusalTest, AJournalRestoresOnlyFilesBesideItsCardfile)
{
    struct Case {
        const char* named; // as the journal names it
        const char* host;  // where that is
        bool restored;
    };
    const Case cases[] = {
        { "C:\\D.IDX", "D.IDX", true },
        { "C:\\OTHER\\D.IDX", "OTHER/D.IDX", false },
        { "C:\\OTHER\\..\\VICTIM.TXT", "VICTIM.TXT", false },
        { "D:\\D.IDX", "", false },
    };
    std::filesystem::create_directories(host("OTHER"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        two_cards();
        std::string target = c.host[0] ? c.host : "D.IDX";
        write_host(target, { 'n', 'e', 'w', 'e', 'r', '.', '.', '.' });
        write_host("D.~CJ", journal_restoring(c.named));
        void* h = new_handle();
        ASSERT_EQ(open(h, 0x0301, kPath), 1) << "the journal is taken at open";
        ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
        auto bytes = host_bytes(target);
        std::string text(bytes.begin(), bytes.end());
        EXPECT_EQ(text, c.restored ? std::string("OLD!r...") : std::string("newer..."));
        EXPECT_FALSE(std::filesystem::exists(host("D.~CJ")));
    }
}

// A journal that says the 8 bytes at the start of the index file D.IDX (10 bytes long) move up by 2, in
// steps of 128, with the progress and check given and the first slot holding "ABCDEFGH".
std::vector<uint8_t> journal_of_shift(uint32_t progress, bool check_agrees)
{
    uint32_t chain = 0x2D5A1C03u;
    std::vector<uint8_t> j = journal::journal_head(chain);
    std::string path = "C:\\D.IDX";
    std::vector<uint8_t> file { journal::kFileRecord, journal::kFirstIndexNumber, 10, 0, 0, 0,
        static_cast<uint8_t>(path.size()) };
    file.insert(file.end(), path.begin(), path.end());
    put_record(j, file, chain);
    put_record(j,
        { journal::kShiftRecord, journal::kFirstIndexNumber, 0, 0, 0, 0, 8, 0, 0, 0, 2, journal::kShiftUp, 128, 0, 0,
            0 },
        chain);
    j.resize(j.size() + journal::shift_padding(static_cast<uint32_t>(j.size())), 0);
    uint32_t check = journal::progress_check(progress, chain) ^ (check_agrees ? 0u : 1u);
    for (uint32_t word : { progress, check })
        for (int i = 0; i < 4; ++i)
            j.push_back(static_cast<uint8_t>(word >> (8 * i)));
    std::string slots = "ABCDEFGH--------";
    j.insert(j.end(), slots.begin(), slots.end());
    j.push_back(journal::kEndOfRecords);
    return j;
}

// How far a shift got is taken from its progress only when the check beside it agrees (a torn journal
// write leaves older bytes there); a step in flight is finished from its slot before the move goes back.
TEST_F(RefusalTest, AShiftGoesBackFromItsProgressWhenItsCheckAgrees)
{
    struct Case {
        const char* name;
        uint32_t progress;
        bool check_agrees;
        std::string before, after;
    };
    const Case cases[] = {
        { "moved", 8, true, "xxABCDEFGH", "ABCDEFGHGH" },
        { "moved, check torn", 8, false, "xxABCDEFGH", "xxABCDEFGH" },
        { "step in flight", journal::kShiftInFlight, true, "xxAB\xEE\xEE\xEE\xEE\xEE\xEE", "ABCDEFGHGH" },
        { "step in flight, check torn", journal::kShiftInFlight, false, "xxAB\xEE\xEE\xEE\xEE\xEE\xEE",
            "xxAB\xEE\xEE\xEE\xEE\xEE\xEE" },
        { "nothing moved", 0, true, "ABCDEFGH..", "ABCDEFGH.." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        two_cards();
        write_host("D.IDX", std::vector<uint8_t>(c.before.begin(), c.before.end()));
        write_host("D.~CJ", journal_of_shift(c.progress, c.check_agrees));
        void* h = new_handle();
        ASSERT_EQ(open(h, 0x0301, kPath), 1) << "the journal is taken at open";
        ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
        auto bytes = host_bytes("D.IDX");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.after);
        EXPECT_FALSE(std::filesystem::exists(host("D.~CJ")));
    }
}

} // namespace
} // namespace cardfile
