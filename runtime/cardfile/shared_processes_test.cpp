// Several real processes on one cardfile: workers add, replace, delete and retrieve at the same time;
// afterwards every card a worker was told it added (and did not delete) is there once and whole, the
// user count is back to 0 and the companion table file is gone. And a process that dies without
// closing leaves its companion table for the next opener to take over.
#include "runtime/cardfile/cardfile_fixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <vector>

namespace cardfile {
namespace {

std::string worker_program()
{
    const char* bin = std::getenv("DRAVIK_BIN");
    return std::string(bin ? bin : "bin") + "/cardfile_worker";
}

TEST_F(CardfileTest, WorkersInSeveralProcessesLoseAndDamageNoCard)
{
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\SHARED.CRD"), 1);
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);

    constexpr int kWorkers = 4;
    std::vector<FILE*> pipes;
    for (int w = 1; w <= kWorkers; ++w) {
        std::string command
            = worker_program() + " 'C:\\SHARED.CRD' " + std::to_string(w) + " 150 " + std::to_string(w * 7);
        FILE* p = ::popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        pipes.push_back(p);
    }
    std::multiset<int32_t> added;
    std::set<int32_t> deleted;
    for (FILE* p : pipes) {
        char kind = 0;
        int32_t num = 0;
        while (std::fscanf(p, " %c %d", &kind, &num) == 2) {
            if (kind == 'A')
                added.insert(num);
            else if (kind == 'D')
                deleted.insert(num);
        }
        int status = ::pclose(p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a worker reported a failure";
    }
    ASSERT_FALSE(added.empty());

    EXPECT_FALSE(host_exists("SHARED.~CT"));
    EXPECT_EQ(header_u16("SHARED.CRD", kHeaderFlags) & kFlagUserCountMask, 0);
    ASSERT_EQ(open(h, 257, "C:\\SHARED.CRD"), 1);
    std::map<int32_t, int> found;
    uint32_t count = 0, position = 0;
    GET_CARDFILE_INFO(h, &count, &position);
    for (uint32_t n = 1; n <= count; ++n) {
        ASSERT_EQ(go(h, 5, n), 1);
        ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
        int32_t num = m_card.get_num();
        EXPECT_EQ(m_card.get_name(), "card-" + std::to_string(num)) << "card " << n << " is damaged";
        auto draws = m_card.get_draws();
        if (!draws.empty()) {
            EXPECT_EQ(draws[0], num % 1000) << "card " << n << " has a damaged list";
        }
        ++found[num];
    }
    for (int32_t num : added) {
        if (deleted.count(num)) {
            EXPECT_EQ(found.count(num), 0u) << num << " was deleted";
        } else {
            EXPECT_EQ(found[num], 1) << num << " should be there once";
        }
    }
    EXPECT_EQ(count, added.size() - deleted.size());
}

// A worker started with its output on a pipe, so that it can be killed and its reports read.
struct Worker {
    pid_t pid = -1;
    FILE* out = nullptr;

    Worker(const std::string& cardfile, int number, int operations, int start)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::close(fds[1]);
            std::string program = worker_program();
            std::string n = std::to_string(number), ops = std::to_string(operations), s = std::to_string(start);
            ::execl(program.c_str(), program.c_str(), cardfile.c_str(), n.c_str(), ops.c_str(), s.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(fds[1]);
        out = ::fdopen(fds[0], "r");
    }

    // The worker's reports: what it was told it added and deleted, and the change it had begun last.
    struct Reports {
        std::set<int32_t> added, deleted;
        std::vector<int32_t> failed_operations; // indexes of the operations that went wrong
        char begun = 0;
        int32_t begun_num = 0;
    };
    Reports read_reports()
    {
        Reports r;
        auto take = [&r](char kind, int32_t num) {
            if (kind == 'F') {
                r.failed_operations.push_back(num);
                return;
            }
            if (kind == 'A')
                r.added.insert(num);
            else if (kind == 'D')
                r.deleted.insert(num);
            r.begun = kind;
            r.begun_num = num;
        };
        if (first)
            take(first->first, first->second);
        char kind = 0;
        int32_t num = 0;
        while (out && std::fscanf(out, " %c %d", &kind, &num) == 2)
            take(kind, num);
        if (out)
            std::fclose(out);
        out = nullptr;
        return r;
    }
    // Waits for the worker's first report: a kill after it meets the worker at work, however slowly the
    // worker started (a build with the sanitizers starts slowly).
    void wait_until_working()
    {
        char kind = 0;
        int32_t num = 0;
        if (out && std::fscanf(out, " %c %d", &kind, &num) == 2)
            first = std::pair<char, int32_t> { kind, num };
    }
    std::optional<std::pair<char, int32_t>> first; // the report wait_until_working() took
    int wait_status()
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }
};

class KilledWriterTest : public CardfileTest {
protected:
    void make_empty()
    {
        std::error_code ignored;
        std::filesystem::remove(host("KILL.CRD"), ignored);
        std::filesystem::remove(host("KILL.~CT"), ignored);
        std::filesystem::remove(host("KILL.~CJ"), ignored);
        void* h = new_handle();
        ASSERT_EQ(open(h, 257, "C:\\KILL.CRD"), 1);
        ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    }

    // Every other trial the workers move even short table tails as journalled shifts, in steps of two
    // card entries, so that a kill often lands in the middle of a step's move.
    static void short_shifts(bool on)
    {
        if (on) {
            ::setenv("DRAVIK_SHIFT_TAILS_FROM", "0", 1);
            ::setenv("DRAVIK_SHIFT_STEPS_OF", "24", 1);
        } else {
            ::unsetenv("DRAVIK_SHIFT_TAILS_FROM");
            ::unsetenv("DRAVIK_SHIFT_STEPS_OF");
        }
    }

    static void kill_at_random(Worker& victim, std::mt19937& random)
    {
        victim.wait_until_working();
        ::usleep(static_cast<useconds_t>(random() % 100000));
        ::kill(victim.pid, SIGKILL);
    }

    // The victim's reports, once it is gone; it must have been killed at work, with nothing gone wrong.
    static Worker::Reports reports_of_killed(Worker& victim, const std::string& context)
    {
        auto killed = victim.read_reports();
        int status = victim.wait_status();
        EXPECT_TRUE(WIFSIGNALED(status)) << context << ": the victim ended before it was killed";
        EXPECT_TRUE(killed.failed_operations.empty())
            << context << ": the victim's operation " << killed.failed_operations.front() << " went wrong";
        return killed;
    }

    // Opens the cardfile the writers left and checks it against their reports: every card reported added
    // and not reported deleted is there once, whole; the only other card is the killed writer's add that
    // was cut short, and the only missing one its delete that was cut short. Gives whether the kill met a
    // change in flight.
    bool expect_nothing_lost(
        void* h, const Worker::Reports& killed, const Worker::Reports* alive, const std::string& context)
    {
        EXPECT_EQ(open(h, 0x0301, "C:\\KILL.CRD"), 1) << context;
        std::map<int32_t, int> found;
        uint32_t count = 0, position = 0;
        GET_CARDFILE_INFO(h, &count, &position);
        for (uint32_t n = 1; n <= count; ++n) {
            EXPECT_EQ(go(h, 5, n), 1);
            EXPECT_EQ(op(RETRIEVE_CARD, h), 1) << context;
            int32_t num = m_card.get_num();
            EXPECT_EQ(m_card.get_name(), "card-" + std::to_string(num)) << context << ": card " << n << " damaged";
            auto draws = m_card.get_draws();
            if (!draws.empty()) {
                EXPECT_EQ(draws[0], num % 1000) << context << ": card " << n << " has a damaged list";
            }
            ++found[num];
        }
        EXPECT_EQ(op(CLOSE_CARDFILE, h), 1) << context;
        EXPECT_FALSE(host_exists("KILL.~CT")) << context << ": the last close left the companion";
        EXPECT_FALSE(host_exists("KILL.~CJ")) << context << ": the last close left the journal";
        EXPECT_FALSE(host_exists("KILL.~CL")) << context << ": the last close left the commit log";
        EXPECT_EQ(header_u16("KILL.CRD", kHeaderFlags) & kFlagUserCountMask, 0) << context;

        std::vector<const Worker::Reports*> all { &killed };
        if (alive)
            all.push_back(alive);
        for (const Worker::Reports* reports : all) {
            for (int32_t num : reports->added) {
                bool deleting = reports == &killed && killed.begun == 'd' && killed.begun_num == num;
                if (reports->deleted.count(num)) {
                    EXPECT_EQ(found.count(num), 0u) << context << ": " << num << " was deleted";
                } else if (!deleting) {
                    EXPECT_EQ(found[num], 1) << context << ": " << num << " was reported added";
                }
            }
        }
        for (auto [num, times] : found) {
            EXPECT_EQ(times, 1) << context << ": " << num << " twice";
            bool reported = killed.added.count(num) || (alive && alive->added.count(num));
            bool cut = killed.begun == 'a' && killed.begun_num == num;
            EXPECT_TRUE(reported || cut) << context << ": " << num << " was never reported";
        }
        return (killed.begun == 'a' && !killed.added.count(killed.begun_num)) || killed.begun == 'd';
    }
};

TEST_F(KilledWriterTest, SharedWriterKilledAtRandomMomentsLosesAndDamagesNoReportedCard)
{
    std::mt19937 random(20261213);
    int cut_short = 0;
    for (int trial = 0; trial < 32; ++trial) {
        std::string context = "trial " + std::to_string(trial);
        make_empty();
        short_shifts(trial % 2 == 1);
        Worker victim("C:\\KILL.CRD", 1, 100000, trial * 2 + 1);
        Worker survivor("C:\\KILL.CRD", 2, 150, trial * 2 + 2);
        ASSERT_GT(victim.pid, 0);
        ASSERT_GT(survivor.pid, 0);
        kill_at_random(victim, random);
        auto killed = reports_of_killed(victim, context);
        auto alive = survivor.read_reports();
        int survivor_status = survivor.wait_status();
        EXPECT_TRUE(WIFEXITED(survivor_status) && WEXITSTATUS(survivor_status) == 0)
            << context << ": the survivor met an error";
        cut_short += expect_nothing_lost(new_handle(), killed, &alive, context);
    }
    short_shifts(false);
    // The kills met changes in flight: the sweep tested what it is meant to.
    EXPECT_GT(cut_short, 0);
}

// A writer that holds the cardfile alone writes its small ranges and its journal in place and gives its
// companion table room; killed at any moment, the next opener still finds every card it reported.
TEST_F(KilledWriterTest, SoleWriterKilledAtRandomMomentsLosesAndDamagesNoReportedCard)
{
    std::mt19937 random(20261214);
    int cut_short = 0;
    ::setenv("DRAVIK_WORKER_ALONE", "1", 1);
    for (int trial = 0; trial < 32; ++trial) {
        // Every other pair of trials flushes: the victim then ends its changes in its commit log.
        bool flush = trial % 4 >= 2;
        flush_changes(flush);
        std::string context = "trial " + std::to_string(trial) + (flush ? ", flushing" : "");
        make_empty();
        short_shifts(trial % 2 == 1);
        Worker victim("C:\\KILL.CRD", 1, 100000, trial + 101);
        ASSERT_GT(victim.pid, 0);
        kill_at_random(victim, random);
        auto killed = reports_of_killed(victim, context);
        cut_short += expect_nothing_lost(new_handle(), killed, nullptr, context);
    }
    ::unsetenv("DRAVIK_WORKER_ALONE");
    short_shifts(false);
    EXPECT_GT(cut_short, 0);
}

class GoToByIdTest : public CardfileTest {
protected:
    // Adds cards numbered 1 to 20 at the end; gives the ID each was given.
    std::map<int32_t, std::array<uint8_t, 8>> add_twenty(void* h)
    {
        std::map<int32_t, std::array<uint8_t, 8>> ids;
        for (int32_t num = 1; num <= 20; ++num) {
            EXPECT_EQ(go(h, 4), 2);
            GET_NEXT_CARD_ID(h, ids[num].data());
            EXPECT_EQ(add(h, num, "card"), 1);
        }
        for (auto& [num, id] : ids)
            EXPECT_EQ(card_at_id(h, id), num) << "card " << num << " is found by its ID";
        return ids;
    }
    // In another process: opens the cardfile in `mode` with `card` (the test card when null), deletes card
    // `deleted`, adds a first card numbered `first` under a copy of `id` and, with `add_last`, a last card
    // numbered 100, and closes it. `set_num` sets the number of `card` (the test card's when empty).
    void change_elsewhere(const char* path, uint16_t mode, uint32_t deleted, const std::array<uint8_t, 8>& id,
        int32_t first, bool add_last, void* card = nullptr, std::function<void(int32_t)> set_num = {})
    {
        if (!card)
            card = m_card.card;
        if (!set_num)
            set_num = [this](int32_t v) { m_card.set_num(v); };
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            void* other = TAVALLOC(kHandleSize);
            uint8_t s = 0, ok = 1;
            uint32_t p = 0;
            OPEN_CARDFILE(mode, other, path, card, &s);
            ok &= s == 1;
            GOTO_CARDFILE_CARD(5, other, deleted, &p, &s);
            DELETE_CARD(other, &s);
            ok &= s == 1;
            GOTO_CARDFILE_CARD(3, other, 0, &p, &s);
            std::copy(id.begin(), id.end(), HandleView(other).next_id().begin());
            set_num(first);
            ADD_CARD(other, &s);
            ok &= s == 1;
            if (add_last) {
                GOTO_CARDFILE_CARD(4, other, 0, &p, &s);
                set_num(100);
                ADD_CARD(other, &s);
                ok &= s == 1;
            }
            CLOSE_CARDFILE(other, &s);
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The number of the card that going to an ID lands on: 0 when it finds none, -1 when the card
    // cannot be read.
    int32_t card_at_id(void* h, const std::array<uint8_t, 8>& id)
    {
        uint32_t position = 0;
        if (go(h, 6, reinterpret_cast<uintptr_t>(id.data()), &position) != 1)
            return 0;
        return op(RETRIEVE_CARD, h) == 1 ? m_card.get_num() : -1;
    }
};

// Going to a card by ID uses a hint of where each ID stood; another process that deletes, moves and adds
// cards between two calls, and adds a card under a forced copy of an existing ID, never makes it land on
// a wrong card.
TEST_F(GoToByIdTest, FollowsAnotherProcessesChanges)
{
    void* h = new_handle();
    ASSERT_EQ(open(h, 0x0301, "C:\\IDS.CRD"), 1);
    auto ids = add_twenty(h);
    ASSERT_FALSE(HasFailure());
    auto landed_on = [&](const std::array<uint8_t, 8>& id) { return card_at_id(h, id); };

    // Card 4 goes: the cards after it move down. A new first card under card 10's ID moves every card up
    // again: card 10 is back where it was, and its entry there still holds its ID, but it is no longer
    // the first card with it. A last card is added too.
    change_elsewhere("C:\\IDS.CRD", 0x0301, 4, ids[10], 110, true);

    // Card 10's ID first, while the hint made before the changes would still confirm its old place.
    EXPECT_EQ(landed_on(ids[10]), 110);
    for (auto& [num, id] : ids) {
        int32_t expected = num == 4 ? 0 : num == 10 ? 110 : num;
        EXPECT_EQ(landed_on(id), expected) << "the card numbered " << num;
    }
}

// Another process deletes the card whose record was written last and adds one card in its place: the
// header counts are then as they were. Neither a forced copy of an ID in front of the card that holds it
// nor a new ID may be missed by going to it.
TEST_F(GoToByIdTest, IsNotMisledWhenAnotherProcessLeavesTheCountsAsTheyWere)
{
    cards::DesignBuilder b("Plain");
    uint16_t num = b.variable_offset(b.add_number(4, "Num"));
    void* card = b.build_in_block();
    auto num_of = [&] {
        return static_cast<int32_t>(get_u32({ cards::CardDesign::of(card)->data_area().data() + num, 4 }, 0));
    };
    auto set_num = [&](int32_t v) {
        put_u32({ cards::CardDesign::of(card)->data_area().data() + num, 4 }, 0, static_cast<uint32_t>(v));
    };

    void* h = new_handle();
    ASSERT_EQ(open(h, 0x0301, "C:\\SAME.CRD", card), 1);
    std::map<int32_t, std::array<uint8_t, 8>> ids;
    auto add_at = [&](void* handle, uint32_t number, int32_t v) {
        uint8_t s = 0;
        uint32_t p = 0;
        GOTO_CARDFILE_CARD(number ? 5 : 4, handle, number, &p, &s);
        set_num(v);
        GET_NEXT_CARD_ID(handle, ids[v].data());
        ADD_CARD(handle, &s);
        return s;
    };
    for (int32_t v = 1; v <= 20; ++v)
        ASSERT_EQ(add_at(h, 0, v), 1);
    ASSERT_EQ(add_at(h, 5, 99), 1); // card 99 at number 5: its record is the last written
    auto landed_on = [&](const std::array<uint8_t, 8>& id) -> int32_t {
        uint32_t position = 0;
        if (go(h, 6, reinterpret_cast<uintptr_t>(id.data()), &position) != 1)
            return 0;
        return op(RETRIEVE_CARD, h) == 1 ? num_of() : -1;
    };
    auto counts = [&] {
        uint32_t n = 0, p = 0;
        GET_CARDFILE_INFO(h, &n, &p);
        std::vector<uint8_t> copy(HandleView(h).header_copy().begin(), HandleView(h).header_copy().end());
        return copy;
    };
    // The hint is made once the clock has moved on from the last change, so that it is trusted.
    ::usleep(30000);
    for (auto& [v, id] : ids)
        ASSERT_EQ(landed_on(id), v);

    // The other process deletes card `gone` (at number `at`, its record the last written) and adds card
    // `v` at number 1 under the ID `id`.
    auto other_replaces = [&](uint32_t at, int32_t v, const std::array<uint8_t, 8>& id) {
        auto before = counts();
        change_elsewhere("C:\\SAME.CRD", 0x0301, at, id, v, false, card, set_num);
        ASSERT_EQ(counts(), before) << "the other process changed the counts";
    };

    // Card 99 goes, and card 110 comes first under card 10's ID; card 10 stays where it was.
    other_replaces(5, 110, ids[10]);
    EXPECT_EQ(landed_on(ids[10]), 110);
    EXPECT_EQ(landed_on(ids[99]), 0);
    ::usleep(30000);
    EXPECT_EQ(landed_on(ids[1]), 1);
    // Card 110 goes (its record now the last written), and card 120 comes under an ID never seen.
    std::array<uint8_t, 8> fresh = { 'N', 'E', 'W', ' ', 'C', 'A', 'R', 'D' };
    other_replaces(1, 120, fresh);
    EXPECT_EQ(landed_on(fresh), 120);
    EXPECT_EQ(landed_on(ids[10]), 10);
    EXPECT_EQ(op(CLOSE_CARDFILE, h), 1);
}

// A handle that does not share its cardfile trusts its hint without looking at the files, because nobody
// else can change them while it is open. Once it closes, another process deletes a card and adds one in
// front under a copy of an ID, leaving the count as it was: reopened, the handle lands on the new first
// holder, not where the ID stood before.
TEST_F(GoToByIdTest, AfterReopeningSeesWhatAnotherProcessChanged)
{
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\ALONE.CRD"), 1);
    auto ids = add_twenty(h);
    ASSERT_FALSE(HasFailure());
    auto landed_on = [&](const std::array<uint8_t, 8>& id) { return card_at_id(h, id); };
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);

    change_elsewhere("C:\\ALONE.CRD", 257, 15, ids[10], 110, false);

    ASSERT_EQ(open(h, 257, "C:\\ALONE.CRD"), 1);
    // Card 10's ID first: the place known for it before the close still holds it.
    EXPECT_EQ(landed_on(ids[10]), 110);
    for (auto& [num, id] : ids) {
        int32_t expected = num == 15 ? 0 : num == 10 ? 110 : num;
        EXPECT_EQ(landed_on(id), expected) << "the card numbered " << num;
    }
    EXPECT_EQ(op(CLOSE_CARDFILE, h), 1);
}

TEST_F(CardfileTest, NextOpenerTakesOverTheTableOfAProcessThatDied)
{
    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\DIED.CRD"), 1);
    ASSERT_EQ(add(h, 1, "before"), 1);
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child adds a card and ends without closing, as a killed program would.
        uint8_t s = 0;
        OPEN_CARDFILE(0x0301, h, "C:\\DIED.CRD", m_card.card, &s);
        m_card.set_num(2);
        m_card.set_name("by the dead");
        m_card.set_draws({ 2 });
        if (s == 1)
            ADD_CARD(h, &s);
        ::_exit(s == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(host_exists("DIED.~CT"));
    EXPECT_EQ(header_u16("DIED.CRD", kHeaderFlags) & kFlagUserCountMask, 1);

    ASSERT_EQ(open(h, 0x0301, "C:\\DIED.CRD"), 1);
    // The dead user no longer counts: the takeover mends the count to the users really there.
    EXPECT_EQ(HandleView(h).user_count(), 1);
    EXPECT_EQ(HandleView(h).card_count(), 2u);
    ASSERT_EQ(go(h, 3), 1); // the child added at its position 0
    ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
    EXPECT_EQ(m_card.get_name(), "by the dead");
    EXPECT_EQ(m_card.get_draws(), (std::vector<int16_t> { 2 }));
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);
    // The last real user's close brings the dead user's card into the cardfile and removes the companion.
    EXPECT_FALSE(host_exists("DIED.~CT"));
    EXPECT_EQ(header_u16("DIED.CRD", kHeaderFlags) & kFlagUserCountMask, 0);
    EXPECT_EQ(header_u32("DIED.CRD", kHeaderCardCount), 2u);
}

} // namespace
} // namespace cardfile
