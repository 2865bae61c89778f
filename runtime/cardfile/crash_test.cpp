// A program that dies in the middle of a change: every change is stopped after each of its writes in
// turn (and with that write torn in half), the handle abandoned as a killed program leaves it, and a
// fresh opener must find the change wholly done or wholly undone, every card whole, the indexes agreeing
// with the cards, and the cardfile opening again after it is closed.
#include "runtime/cardfile/card_id_hint.h"
#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/cardfile_fixture.h"
#include "runtime/cardfile/cardfile_users.h"
#include "runtime/cardfile/change_journal.h"
#include "runtime/cardfile/file_bytes.h"
#include "runtime/cardfile/index_format.h"
#include "runtime/cardfile/journal_format.h"
#include "runtime/cardfile/test_disks.h"

#include "platform/kernel/dos_file_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <strings.h>

namespace cardfile {
namespace {

struct CardValue {
    int32_t num = 0;
    std::string name;
    std::vector<int16_t> draws;
    bool operator==(const CardValue&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CardValue& c)
{
    out << "{" << c.num << " " << c.name << " [";
    for (int16_t d : c.draws)
        out << d << " ";
    return out << "]}";
}

const std::vector<CardValue> kBase = { { 1, "one", { 1, 1 } }, { 2, "two", { 2, 2, 2 } }, { 3, "three", { 3 } } };

// One change to stop: what is done before the disk stops, the change itself, and the cards after it.
struct Change {
    const char* name;
    bool indexed;
    std::function<void(void*)> prepare;
    std::function<uint8_t(void*)> run;
    std::vector<CardValue> before, after;
    bool moves_bytes = false; // moves a file's tail in its middle
};

class CrashTest : public CardfileTest {
protected:
    // The small cardfiles here have short tails: they move as shifts all the same.
    void SetUp() override
    {
        CardfileTest::SetUp();
        shift_tails_from(0);
    }
    void TearDown() override
    {
        shift_tails_from(std::nullopt);
        CardfileTest::TearDown();
    }

    static constexpr const char* kPath = "C:\\F.CRD";
    std::vector<CardValue> m_base = kBase;      // the cards every stopped change begins from
    uint16_t m_index_options = kIndexEqualKeys; // of both index files of an indexed base

    void remove_files()
    {
        std::error_code ignored;
        for (const char* f : { "F.CRD", "F.~CT", "F.~CJ", "F.~CL", "NUM.IDX", "NAME.IDX" })
            std::filesystem::remove(host(f), ignored);
    }

    void write_host(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(host(relative), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    static std::vector<uint8_t> empty_index(uint16_t options, uint8_t type, uint16_t width, uint16_t variable)
    {
        std::vector<uint8_t> index(index_entries_offset(1), 0);
        put_u16(index, kIndexMarkField, kIndexMark);
        put_u16(index, kIndexOptionsField, options);
        put_u16(index, kIndexKeyCountField, 1);
        put_u16(index, kIndexEntrySizeField, static_cast<uint16_t>(kEntryCardEntrySize + width));
        index[kIndexHeaderSize + kKeyFieldType] = type;
        put_u16(index, kIndexHeaderSize + kKeyFieldWidth, width);
        put_u16(index, kIndexHeaderSize + kKeyFieldVariable, variable);
        put_u16(index, kIndexHeaderSize + kKeyFieldEntryOffset, kEntryCardEntrySize);
        return index;
    }

    // The cardfile of m_base, closed; with `indexed`, kept in two index files (by Num and by Name).
    void make_base(bool indexed)
    {
        remove_files();
        void* h = new_handle();
        ASSERT_EQ(open(h, 257, kPath), 1);
        ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
        if (indexed) {
            auto bytes = host_bytes("F.CRD");
            uint32_t at = get_u32(bytes, kHeaderTableOffset) + index_count_offset({});
            bytes.resize(at + kIndexCountSize + 2 * kIndexDescriptorSize, 0);
            put_u16(bytes, at, 2);
            put_u16(bytes, at + kIndexCountSize + kIndexDescriptorOptions, m_index_options);
            std::memcpy(bytes.data() + at + kIndexCountSize + kIndexDescriptorName, "NUM.IDX", 7);
            put_u16(bytes, at + kIndexCountSize + kIndexDescriptorSize + kIndexDescriptorOptions, m_index_options);
            std::memcpy(
                bytes.data() + at + kIndexCountSize + kIndexDescriptorSize + kIndexDescriptorName, "NAME.IDX", 8);
            put_u16(bytes, kHeaderFlags, kFlagIndexes);
            write_host("F.CRD", bytes);
            write_host("NUM.IDX", empty_index(m_index_options, tav::type_code::kBillion, 4, m_card.num));
            write_host("NAME.IDX", empty_index(m_index_options, tav::type_code::kText, 20, m_card.name));
        }
        ASSERT_EQ(open(h, 257, kPath), 1);
        for (const CardValue& c : m_base) {
            ASSERT_EQ(go(h, 4), 2);
            ASSERT_EQ(add(h, c.num, c.name, c.draws), 1);
        }
        ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    }

    void put(const CardValue& c)
    {
        m_card.set_num(c.num);
        m_card.set_name(c.name);
        m_card.set_draws(c.draws);
    }

    struct Read {
        std::vector<CardValue> cards;
        std::vector<std::array<uint8_t, 8>> ids;
    };
    Read read_all(void* h)
    {
        Read r;
        uint32_t count = 0, position = 0;
        GET_CARDFILE_INFO(h, &count, &position);
        for (uint32_t n = 1; n <= count; ++n) {
            EXPECT_EQ(go(h, 5, n), 1);
            EXPECT_EQ(op(RETRIEVE_CARD, h), 1);
            r.cards.push_back({ m_card.get_num(), m_card.get_name(), m_card.get_draws() });
            std::array<uint8_t, 8> id {};
            uint8_t s = 0;
            GET_CARD_ID(h, id.data(), &s);
            EXPECT_EQ(s, 1);
            r.ids.push_back(id);
        }
        return r;
    }

    // An index agrees with the cards: one entry per card, in key order, each with its card's ID and key.
    void expect_index_agrees(const char* file, const Read& cards, bool by_name, const std::string& context)
    {
        auto bytes = host_bytes(file);
        uint32_t size = by_name ? 32 : 16;
        uint32_t start = index_entries_offset(1);
        ASSERT_GE(bytes.size(), start + size * cards.cards.size()) << context << " " << file;
        // An index that leaves out equal keys is as long as its entries (the cards here differ in both).
        if (m_index_options != kIndexEqualKeys) {
            EXPECT_EQ(bytes.size(), start + size * cards.cards.size()) << context << " " << file;
        }
        std::vector<std::pair<std::string, std::string>> seen, expected; // (key, ID)
        for (size_t i = 0; i < cards.cards.size(); ++i) {
            auto e = std::span<const uint8_t>(bytes).subspan(start + size * i, size);
            std::string id(e.begin() + kCardEntryId, e.begin() + kCardEntryId + kCardIdSize);
            std::string key = by_name ? std::string(reinterpret_cast<const char*>(e.data() + 12))
                                      : std::to_string(static_cast<int32_t>(get_u32(e, 12)));
            if (i > 0) {
                const std::string& prev = seen.back().first;
                bool in_order
                    = by_name ? strcasecmp(prev.c_str(), key.c_str()) <= 0 : std::stoi(prev) <= std::stoi(key);
                EXPECT_TRUE(in_order) << context << " " << file << " entry " << i;
            }
            seen.push_back({ key, id });
            const CardValue& c = cards.cards[i];
            const auto& cid = cards.ids[i];
            expected.push_back({ by_name ? c.name : std::to_string(c.num), std::string(cid.begin(), cid.end()) });
        }
        std::sort(seen.begin(), seen.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected) << context << " " << file;
    }

    // Stops the change after each of its writes in turn, whole or torn, until it runs to its end; once
    // with the table's bytes moved through a shared mapping, once through reads and writes.
    void stop_at_every_write(const Change& change)
    {
        std::map<bool, int> outcomes; // done or undone, for the sweep's own check
        uint32_t mapped_moves = 0;
        // The table's tail moves as a shift in a mapping, by memmove in a mapping with its bytes kept,
        // and through reads and writes.
        for (const char* path : { "shifted", "mapped", "buffered" }) {
            bool mapped = path != std::string("buffered");
            shift_tails_from(path == std::string("shifted") ? 0 : UINT32_MAX);
            for (bool torn : { false, true }) {
                for (uint32_t k = 0;; ++k) {
                    ASSERT_LT(k, 400u) << change.name << ": the change never ran to its end";
                    make_base(change.indexed);
                    void* h = new_handle();
                    change.prepare(h);
                    uint8_t status = 0;
                    bool stopped = false;
                    {
                        StoppingDisk disk(k, torn, mapped);
                        kernel::ScopedFileSystem scope(disk);
                        status = change.run(h);
                        stopped = disk.stopped();
                        mapped_moves += disk.mapped_writes();
                    }
                    abandon(h);
                    std::string context = std::string(change.name) + ", " + path + (torn ? ", torn" : "")
                        + ", stopped after write " + std::to_string(k);
                    bool done = expect_whole(change, status, context);
                    outcomes[done]++;
                    if (!stopped) {
                        EXPECT_EQ(status, 1) << context;
                        break;
                    }
                }
            }
        }
        shift_tails_from(0);
        if (change.before != change.after) {
            EXPECT_GT(outcomes[false], 0) << change.name << ": no stop left the change undone";
        }
        EXPECT_GT(outcomes[true], 0) << change.name << ": no run finished the change";
        if (change.moves_bytes) {
            EXPECT_GT(mapped_moves, 0u) << change.name << ": the mapped path was never taken";
        }
    }

    // Stops the change in the middle of moving a table's tail, after each of the move's steps in turn;
    // the next opener dies too, halfway through undoing it; the one after must find the change undone.
    void stop_at_every_step(const Change& change)
    {
        for (uint64_t k = 0;; ++k) {
            ASSERT_LT(k, 400u) << change.name << ": the change never ran to its end";
            make_base(change.indexed);
            void* h = new_handle();
            change.prepare(h);
            uint8_t status = 0;
            bool died = false;
            {
                StoppingDisk disk(100000, false);
                kernel::ScopedFileSystem scope(disk);
                stop_shifts_after(k, [&] {
                    disk.stop();
                    died = true;
                });
                status = change.run(h);
                stop_shifts_after(std::nullopt);
            }
            abandon(h);
            std::string context = std::string(change.name) + ", died after step " + std::to_string(k);
            if (!died) {
                EXPECT_EQ(status, 1) << context;
                EXPECT_GT(k, 0u) << change.name << ": no step was taken";
                break;
            }
            EXPECT_NE(status, 1) << context;
            {
                StoppingDisk disk(100000, false);
                kernel::ScopedFileSystem scope(disk);
                stop_shifts_after(k / 2, [&] { disk.stop(); });
                void* next = new_handle();
                (void)open(next, 0x0301, kPath);
                stop_shifts_after(std::nullopt);
                abandon(next);
            }
            EXPECT_FALSE(expect_whole(change, status, context)) << context << ": done although it died";
        }
    }

    // The fresh opener's view; gives whether the change was done.
    bool expect_whole(const Change& change, uint8_t status, const std::string& context)
    {
        void* h = new_handle();
        EXPECT_EQ(open(h, 0x0301, kPath), 1) << context << ": " << tav::describe(last_failure().operation());
        Read cards = read_all(h);
        bool done = cards.cards == change.after;
        if (!done) {
            EXPECT_EQ(cards.cards, change.before) << context << ": neither done nor undone";
        }
        if (status == 1) {
            EXPECT_TRUE(done) << context << ": reported done but undone";
        }
        if (change.indexed) {
            expect_index_agrees("NUM.IDX", cards, false, context);
            expect_index_agrees("NAME.IDX", cards, true, context);
        }
        EXPECT_EQ(op(CLOSE_CARDFILE, h), 1) << context;
        EXPECT_FALSE(host_exists("F.~CJ")) << context;
        EXPECT_FALSE(host_exists("F.~CL")) << context;
        EXPECT_EQ(open(h, 257, kPath), 1) << context;
        uint32_t count = 0, position = 0;
        GET_CARDFILE_INFO(h, &count, &position);
        EXPECT_EQ(count, cards.cards.size()) << context;
        EXPECT_EQ(op(CLOSE_CARDFILE, h), 1) << context;
        return done;
    }

    std::vector<CardValue> with(std::vector<CardValue> cards, size_t at, const CardValue& c)
    {
        cards.insert(cards.begin() + static_cast<long>(at), c);
        return cards;
    }
};

TEST_F(CrashTest, AddInTheMiddleIsWhollyDoneOrUndone)
{
    CardValue four { 4, "four", { 4, 4, 4, 4 } };
    stop_at_every_write({ "add", false,
        [&](void* h) {
            ASSERT_EQ(open(h, 0x0301, kPath), 1);
            ASSERT_EQ(go(h, 5, 2), 1);
            put(four);
        },
        [&](void* h) { return op(ADD_CARD, h); }, kBase, with(kBase, 1, four), true });
}

TEST_F(CrashTest, ReplaceWithAGrownListIsWhollyDoneOrUndone)
{
    auto after = kBase;
    after[0].draws.assign(9, 1); // past the room of its stored-list entry: a new entry is made
    stop_at_every_write({ "replace", false,
        [&](void* h) {
            ASSERT_EQ(open(h, 0x0301, kPath), 1);
            ASSERT_EQ(go(h, 5, 1), 1);
            ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
            m_card.set_draws(after[0].draws);
        },
        [&](void* h) { return op(REPLACE_CARD, h); }, kBase, after });
}

TEST_F(CrashTest, DeleteIsWhollyDoneOrUndone)
{
    auto after = kBase;
    after.erase(after.begin() + 1);
    stop_at_every_write({ "delete", false,
        [&](void* h) {
            ASSERT_EQ(open(h, 0x0301, kPath), 1);
            ASSERT_EQ(go(h, 5, 2), 1);
        },
        [&](void* h) { return op(DELETE_CARD, h); }, kBase, after, true });
}

// Indexes that leave out equal keys are cut to their last entry by a delete; a delete stopped anywhere,
// also in the middle of moving their entries, leaves them as long as their entries and agreeing.
TEST_F(CrashTest, DeleteKeepsIndexesWithoutEqualKeysAsLongAsTheirEntries)
{
    m_index_options = 0;
    auto after = kBase;
    after.erase(after.begin() + 1);
    Change change { "delete, indexes without equal keys", true,
        [&](void* h) {
            ASSERT_EQ(open(h, 0x0301, kPath), 1);
            ASSERT_EQ(go(h, 5, 2), 1);
        },
        [&](void* h) { return op(DELETE_CARD, h); }, kBase, after, true };
    stop_at_every_write(change);
    stop_at_every_step(change);
}

TEST_F(CrashTest, AddWithTwoIndexesKeepsTheIndexesWithTheCards)
{
    CardValue zero { 0, "Alpha", { 9 } };
    stop_at_every_write({ "indexed add", true,
        [&](void* h) {
            ASSERT_EQ(open(h, 0x0301, kPath), 1);
            ASSERT_EQ(go(h, 3), 1);
            put(zero);
        },
        [&](void* h) { return op(ADD_CARD, h); }, kBase, with(kBase, 0, zero), true });
}

// Cards without stored lists change with the fewest writes: an add writes its record and the companion
// table's tail again with the new entry in front, a replace writes its record alone. Each is stopped at
// every write, shared and held alone, after an earlier change whose journal the handle kept (held alone,
// the journal's mark was cleared and its records stay behind it).
TEST_F(CrashTest, ChangesOfCardsWithoutListsAreWhollyDoneOrUndone)
{
    const CardValue five { 5, "five", {} }, four { 4, "four", {} };
    auto before = kBase;
    before.push_back(five);
    auto replaced = before;
    replaced[0] = { 1, "uno", {} };
    for (uint16_t mode : { uint16_t { 0x0301 }, uint16_t { 257 } }) {
        auto earlier_add = [&, mode](void* h) {
            ASSERT_EQ(open(h, mode, kPath), 1);
            ASSERT_EQ(go(h, 4), 2);
            put(five);
            ASSERT_EQ(op(ADD_CARD, h), 1);
        };
        std::string shared = mode == 257 ? " held alone" : " shared";
        std::string add_name = "add without lists" + shared, replace_name = "replace without lists" + shared;
        stop_at_every_write({ add_name.c_str(), false,
            [&](void* h) {
                earlier_add(h);
                ASSERT_EQ(go(h, 5, 2), 1);
                put(four);
            },
            [&](void* h) { return op(ADD_CARD, h); }, before, with(before, 1, four) });
        stop_at_every_write({ replace_name.c_str(), false,
            [&](void* h) {
                earlier_add(h);
                ASSERT_EQ(go(h, 5, 1), 1);
                ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
                put(replaced[0]);
            },
            [&](void* h) { return op(REPLACE_CARD, h); }, before, replaced });
    }
}

TEST_F(CrashTest, CloseLosesNoCardOfTheCompanion)
{
    CardValue four { 4, "four", { 4 } };
    auto after = with(kBase, 3, four);
    stop_at_every_write({ "close", false,
        [&](void* h) {
            ASSERT_EQ(open(h, 0x0301, kPath), 1);
            ASSERT_EQ(go(h, 4), 2);
            put(four);
            ASSERT_EQ(op(ADD_CARD, h), 1);
        },
        [&](void* h) { return op(CLOSE_CARDFILE, h); }, after, after });
}

TEST_F(CrashTest, OpenThatTakesOverADeadUsersTableLosesNothing)
{
    CardValue four { 4, "four", { 4 } };
    auto after = with(kBase, 3, four);
    stop_at_every_write({ "takeover", false,
        [&](void* h) {
            // A user adds a card and dies: the companion holds it, the count says one user.
            void* dead = new_handle();
            ASSERT_EQ(open(dead, 0x0301, kPath), 1);
            ASSERT_EQ(go(dead, 4), 2);
            put(four);
            ASSERT_EQ(op(ADD_CARD, dead), 1);
            abandon(dead);
            (void)h;
        },
        [&](void* h) { return open(h, 0x0301, kPath); }, after, after });
}

// A handle keeps its journal file, empty, from one change to the next; another user's close removes it.
// The handle's next change must keep its journal where a fresh opener finds it, not in the removed file.
TEST_F(CrashTest, ChangeAfterAnotherUsersCloseKeepsItsJournalWhereOthersFindIt)
{
    CardValue four { 4, "four", { 4 } }, five { 5, "five", { 5, 5 } };
    auto before = with(kBase, 3, four);
    stop_at_every_write({ "add after another user's close", false,
        [&](void* h) {
            ASSERT_EQ(open(h, 0x0301, kPath), 1);
            ASSERT_EQ(go(h, 4), 2);
            put(four);
            ASSERT_EQ(op(ADD_CARD, h), 1);
            EXPECT_TRUE(host_exists("F.~CJ"));
            EXPECT_TRUE(host_bytes("F.~CJ").empty());
            void* other = new_handle();
            ASSERT_EQ(open(other, 0x0301, kPath), 1);
            ASSERT_EQ(op(CLOSE_CARDFILE, other), 1);
            EXPECT_FALSE(host_exists("F.~CJ"));
            ASSERT_EQ(go(h, 4), 2);
            put(five);
        },
        [&](void* h) { return op(ADD_CARD, h); }, before, with(before, 4, five) });
}

// A handle that holds the cardfile alone and whose change could not be undone at once (the disk stopped
// answering) keeps its journal: another opener is refused without touching it, and the handle's next
// operation undoes the change itself.
TEST_F(CrashTest, AnotherOpenerLeavesTheJournalOfAHandleThatHoldsTheCardfileAlone)
{
    make_base(false);
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, kPath), 1);
    ASSERT_EQ(go(h, 5, 2), 1);
    uint8_t s = 0;
    {
        StoppingDisk disk(3, false);
        kernel::ScopedFileSystem scope(disk);
        put({ 4, "four", { 4 } });
        ADD_CARD(h, &s);
    }
    ASSERT_EQ(s, 2);
    ASSERT_TRUE(host_exists("F.~CJ"));
    auto journal = host_bytes("F.~CJ");
    void* other = new_handle();
    EXPECT_EQ(open(other, 0x0301, kPath), 9);
    EXPECT_EQ(host_bytes("F.~CJ"), journal);

    Read cards = read_all(h);
    EXPECT_EQ(cards.cards, kBase);
    EXPECT_FALSE(host_exists("F.~CJ"));
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    ASSERT_EQ(open(other, 0x0301, kPath), 1);
    EXPECT_EQ(read_all(other).cards, kBase);
}

// A handle that holds its cardfile alone clears its journal's mark after a change and writes the next
// change's journal over it. A program that dies while it writes the next one's first records may leave
// a valid mark in front of the finished change's records: those never chain on to a new start, so the
// finished change stays done.
TEST_F(CrashTest, RecordsOfAFinishedChangeAreNeverUndoneUnderALaterMark)
{
    make_base(false);
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, kPath), 1);
    ASSERT_EQ(go(h, 5, 2), 1);
    ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
    const CardValue deux { 2, "deux", { 2, 2, 2 } };
    put(deux);
    ASSERT_EQ(op(REPLACE_CARD, h), 1);
    uint32_t first_start = get_u32(host_bytes("F.~CJ"), journal::kChainStart);
    ASSERT_EQ(op(REPLACE_CARD, h), 1); // the same bytes again: the same records, but for their chain
    auto left = host_bytes("F.~CJ");
    ASSERT_GE(left.size(), journal::kRecordsStart);
    ASSERT_EQ(left[journal::kMarkSize - 1], 0) << "the finished change cleared its mark";
    EXPECT_NE(get_u32(left, journal::kChainStart), first_start) << "every change starts a chain of its own";
    // The next change got as far as its head: the mark again, with a start of its own.
    auto head = journal::journal_head(get_u32(left, journal::kChainStart) + 1);
    std::copy(head.begin(), head.end(), left.begin());
    abandon(h);
    write_host("F.~CJ", left);

    void* next = new_handle();
    ASSERT_EQ(open(next, 0x0301, kPath), 1);
    auto expected = kBase;
    expected[1] = deux;
    EXPECT_EQ(read_all(next).cards, expected);
}

// With flushing, a handle that holds its cardfile alone ends each change in its commit log instead of
// flushing the files, and keeps no journal of bytes the log already holds. Each change is stopped at
// every write after earlier changes filled the log; the next opener replays the log.
TEST_F(CrashTest, ChangesEndedInTheCommitLogAreWhollyDoneOrUndone)
{
    flush_changes();
    const CardValue five { 5, "five", { 5 } }, six { 6, "six", {} }, four { 4, "four", { 4, 4 } };
    auto before = with(with(kBase, 3, five), 4, six);
    auto earlier = [&](void* h) {
        ASSERT_EQ(open(h, 257, kPath), 1);
        for (const CardValue& c : { five, six }) {
            ASSERT_EQ(go(h, 4), 2);
            put(c);
            ASSERT_EQ(op(ADD_CARD, h), 1);
        }
        EXPECT_TRUE(host_exists("F.~CL"));
    };
    auto replaced = before, deleted = before;
    replaced[4] = { 6, "sechs", { 6, 6, 6, 6, 6, 6, 6, 6, 6 } };
    deleted.erase(deleted.begin() + 1);
    stop_at_every_write({ "add at the end, logged", false,
        [&](void* h) {
            earlier(h);
            ASSERT_EQ(go(h, 4), 2);
            put(four);
        },
        [&](void* h) { return op(ADD_CARD, h); }, before, with(before, 5, four) });
    stop_at_every_write({ "add in the middle, logged", false,
        [&](void* h) {
            earlier(h);
            ASSERT_EQ(go(h, 5, 2), 1);
            put(four);
        },
        [&](void* h) { return op(ADD_CARD, h); }, before, with(before, 1, four) });
    stop_at_every_write({ "replace with a grown list, logged", false,
        [&](void* h) {
            earlier(h);
            ASSERT_EQ(go(h, 5, 5), 1);
            ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
            put(replaced[4]);
        },
        [&](void* h) { return op(REPLACE_CARD, h); }, before, replaced });
    stop_at_every_write({ "delete, logged", false,
        [&](void* h) {
            earlier(h);
            ASSERT_EQ(go(h, 5, 2), 1);
        },
        [&](void* h) { return op(DELETE_CARD, h); }, before, deleted });
}

// A machine that loses power in the middle of a run of changes, with flushing, held alone: every change
// reported done is found done and the one in flight done or undone, whatever the disk kept of the
// writes since their files were last flushed. The log is started again every few changes, so that the
// power also goes in the middle of that.
TEST_F(CrashTest, PowerLossKeepsEveryChangeReportedDone)
{
    flush_changes();
    checkpoint_logs_at(600);
    struct Step {
        std::function<uint8_t(void*)> run;
        std::function<void(std::vector<CardValue>&)> apply;
    };
    auto add_at = [&](uint32_t number, CardValue c) -> Step {
        return { [this, number, c](void* h) {
                    if ((number == 0 ? go(h, 4) : go(h, 5, number)) == 0)
                        return uint8_t { 0 };
                    put(c);
                    return op(ADD_CARD, h);
                },
            [number, c](std::vector<CardValue>& cards) {
                cards.insert(number == 0 ? cards.end() : cards.begin() + (number - 1), c);
            } };
    };
    Step replace { [this](void* h) {
                      if (go(h, 5, 1) != 1 || op(RETRIEVE_CARD, h) != 1)
                          return uint8_t { 0 };
                      m_card.set_draws(std::vector<int16_t>(12, 7));
                      return op(REPLACE_CARD, h);
                  },
        [](std::vector<CardValue>& cards) { cards[0].draws.assign(12, 7); } };
    Step remove { [this](void* h) { return go(h, 5, 3) == 1 ? op(DELETE_CARD, h) : uint8_t { 0 }; },
        [](std::vector<CardValue>& cards) { cards.erase(cards.begin() + 2); } };
    std::vector<Step> steps = { add_at(0, { 5, "five", { 5 } }), add_at(0, { 6, "six", {} }), replace,
        add_at(2, { 7, "seven", { 7, 7 } }), add_at(0, { 8, "eight", { 8 } }), remove, add_at(0, { 9, "nine", {} }),
        add_at(0, { 10, "ten", { 10 } }) };

    std::mt19937 random(7);
    uint32_t stops = 0;
    std::map<std::string, std::vector<uint8_t>> base;
    for (int kept = 0; kept < 6; ++kept) { // the flushed bytes alone, all written bytes, some of each
        bool indexed = kept >= 3;          // index files are flushed with every change, not logged
        make_base(indexed);
        base.clear();
        for (const char* f : { "F.CRD", "NUM.IDX", "NAME.IDX" })
            if (host_exists(f))
                base[f] = host_bytes(f);
        for (uint32_t k = 0;; ++k) {
            ASSERT_LT(k, 2000u) << "the run never ended";
            remove_files();
            for (auto& [f, bytes] : base)
                write_host(f, bytes);
            std::vector<CardValue> reported = kBase, in_flight;
            void* h = new_handle();
            bool stopped = false;
            {
                PowerLossDisk disk(k, { host("F.CRD") });
                kernel::ScopedFileSystem scope(disk);
                if (open(h, 257, kPath) == 1) {
                    for (const Step& step : steps) {
                        in_flight = reported;
                        step.apply(in_flight);
                        if (step.run(h) != 1)
                            break;
                        reported = in_flight;
                    }
                }
                stopped = disk.stopped();
                abandon(h);
                if (stopped)
                    disk.lose_power([&] { return kept % 3 == 1 || (kept % 3 == 2 && random() % 2 == 0); });
            }
            std::string context = "power lost after write " + std::to_string(k) + ", keeping "
                + (kept % 3 == 0        ? "flushed bytes"
                        : kept % 3 == 1 ? "written bytes"
                                        : "some written bytes")
                + (indexed ? ", indexed" : "");
            void* next = new_handle();
            ASSERT_EQ(open(next, 0x0301, kPath), 1) << context;
            Read cards = read_all(next);
            if (cards.cards != reported) {
                EXPECT_EQ(cards.cards, in_flight) << context << ": a change reported done is lost";
            }
            if (indexed) {
                expect_index_agrees("NUM.IDX", cards, false, context);
                expect_index_agrees("NAME.IDX", cards, true, context);
            }
            EXPECT_EQ(op(CLOSE_CARDFILE, next), 1) << context;
            EXPECT_FALSE(host_exists("F.~CJ")) << context;
            EXPECT_FALSE(host_exists("F.~CL")) << context;
            if (!stopped) {
                EXPECT_EQ(cards.cards, reported) << context;
                break;
            }
            ++stops;
        }
    }
    checkpoint_logs_at(std::nullopt);
    EXPECT_GT(stops, 30u);
}

} // namespace
} // namespace cardfile

namespace cardfile {
namespace {

TEST_F(CrashTest, TailMovesCutShortAtEveryStepAreUndone)
{
    CardValue four { 4, "four", { 4, 4, 4, 4 } }, zero { 0, "Alpha", { 9 } };
    auto at = [&](uint32_t number, const CardValue* card, uint16_t mode = 0x0301) {
        return [this, number, card, mode](void* h) {
            ASSERT_EQ(open(h, mode, kPath), 1);
            ASSERT_EQ(go(h, 5, number), 1);
            if (card)
                put(*card);
        };
    };
    auto every_tail_move = [&] {
        const auto& base = m_base;
        auto deleted = base;
        deleted.erase(deleted.begin() + 1);
        stop_at_every_step(
            { "add", false, at(2, &four), [&](void* h) { return op(ADD_CARD, h); }, base, with(base, 1, four), true });
        // A handle that holds the cardfile alone ends its changes by clearing the journal's mark, not by
        // cutting the file: its next shift is written over the records of the one before.
        stop_at_every_step({ "add, cardfile held alone", false,
            [&](void* h) {
                at(2, &four, 257)(h);
                ASSERT_EQ(op(ADD_CARD, h), 1); // its records stay behind the cleared mark
                ASSERT_EQ(op(DELETE_CARD, h), 1);
                ASSERT_EQ(go(h, 5, 2), 1);
            },
            [&](void* h) { return op(ADD_CARD, h); }, base, with(base, 1, four), true });
        stop_at_every_step(
            { "delete", false, at(2, nullptr), [&](void* h) { return op(DELETE_CARD, h); }, base, deleted, true });
        stop_at_every_step({ "indexed add", true, at(1, &zero), [&](void* h) { return op(ADD_CARD, h); }, base,
            with(base, 0, zero), true });
    };
    // Steps of one card entry (three quarters of an index entry), of 36 bytes (three card entries), and
    // of the 128 bytes that a move keeps in registers; the last also over tails of many steps.
    for (std::optional<uint32_t> step :
        { std::optional<uint32_t>(12), std::optional<uint32_t>(36), std::optional<uint32_t>() }) {
        SCOPED_TRACE("steps of " + std::to_string(step.value_or(128)) + " bytes");
        shift_steps_of(step);
        every_tail_move();
    }
    SCOPED_TRACE("forty cards");
    for (int i = 5; m_base.size() < 40; ++i)
        m_base.push_back({ i, "card " + std::to_string(i), { static_cast<int16_t>(i) } });
    every_tail_move();
    shift_steps_of(std::nullopt);
}

} // namespace
} // namespace cardfile
