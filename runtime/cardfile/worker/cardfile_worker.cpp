// cardfile_worker <cardfile> <worker number> <operations> <random start>
//
// Opens a cardfile in shared mode (or alone) and adds, replaces, deletes and retrieves cards among other workers.
// Every card it adds carries its own number in Num, a name made from that number and a list whose first
// item is the number's last three digits, so that any reader can tell a whole card from a damaged one.
// It prints "A <num>" for every card it was told it added and "D <num>" for every card it deleted, each
// line on its way at once, and before each add or delete "a <num>" or "d <num>", so that whoever kills
// it knows which change may have been cut short. It ends with 0 when every card it read was whole and
// every operation reported what was expected. DRAVIK_SHIFT_TAILS_FROM=<bytes> in its environment makes
// table tails from that many bytes on move as journalled shifts (0: all of them).
#include "runtime/cardfile/file_bytes.h"
#include "runtime/cardfile/le_bytes.h"
#include "runtime/designs/design_builder.h"
#include "runtime/designs/design_reader.h"
#include "runtime/tavlib.h"
#include "runtime/values/lists.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace cardfile;

namespace {

struct Card {
    void* card = nullptr;
    uint16_t num = 0, name = 0, draws = 0;
    uint8_t* data() const { return cards::CardDesign::of(card)->data_area().data(); }
};

Card make_card()
{
    cards::DesignBuilder b("Games");
    size_t num = b.add_number(4, "Num");
    size_t name = b.add_text("Name", 20);
    size_t draws = b.add_number_list(5, "Draws", 50, cards::ListForm::Detached);
    b.add_push_button("OK", "OK");
    Card c;
    c.card = b.build_in_block();
    c.num = b.variable_offset(num);
    c.name = b.variable_offset(name);
    c.draws = b.variable_offset(draws);
    return c;
}

// What the worker tells its test: a (adding), A (added), d (deleting), D (deleted) with the card's
// number, and F with the operation's index for any failure, so that a test that kills the worker
// still learns what went wrong before.
void report(char what, int32_t num)
{
    std::printf("%c %d\n", what, num);
    std::fflush(stdout);
}

std::string name_of(int32_t num) { return "card-" + std::to_string(num); }

void fill(const Card& c, int32_t num, uint16_t items)
{
    uint8_t* d = c.data();
    put_u32({ d + c.num, 4 }, 0, static_cast<uint32_t>(num));
    std::memset(d + c.name, 0, 20);
    std::string n = name_of(num);
    std::memcpy(d + c.name, n.data(), n.size());
    uint8_t* block = tav::detached_list_block(d + c.draws, 5, 50);
    if (!block)
        return;
    std::memset(block, 0, 16 + 100);
    put_u16({ block, 16 }, 0x0C, 50);
    put_u16({ block, 16 }, 4, static_cast<uint16_t>(items * 2));
    put_u16({ block, 16 }, 6, items);
    for (uint16_t i = 0; i < items; ++i)
        put_u16({ block + 16 + 2 * i, 2 }, 0, static_cast<uint16_t>(i == 0 ? num % 1000 : i));
}

// Whether the card in memory is whole: its name and list agree with its number.
bool whole(const Card& c, int32_t* num)
{
    uint8_t* d = c.data();
    *num = static_cast<int32_t>(get_u32({ d + c.num, 4 }, 0));
    if (std::string(reinterpret_cast<const char*>(d + c.name)) != name_of(*num))
        return false;
    uint8_t* block = tav::cell_block(d + c.draws);
    if (!block)
        return true;
    uint16_t count = get_u16({ block, 16 }, 6);
    return count == 0 || get_u16({ block + 16, 2 }, 0) == *num % 1000;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: cardfile_worker <cardfile> <worker> <operations> <random start>\n");
        return 2;
    }
    const char* path = argv[1];
    int worker = std::atoi(argv[2]);
    int operations = std::atoi(argv[3]);
    std::mt19937 random(static_cast<uint32_t>(std::atoi(argv[4])));
    // A test can have every moved table tail go as a journalled shift, however short.
    if (const char* from = std::getenv("DRAVIK_SHIFT_TAILS_FROM"))
        cardfile::shift_tails_from(static_cast<uint32_t>(std::atoi(from)));
    if (const char* steps = std::getenv("DRAVIK_SHIFT_STEPS_OF"))
        cardfile::shift_steps_of(static_cast<uint32_t>(std::atoi(steps)));

    Card c = make_card();
    void* h = TAVALLOC(120);
    uint8_t s = 0;
    // A test can have the worker hold the cardfile alone, as the program does, instead of sharing it.
    bool alone = std::getenv("DRAVIK_WORKER_ALONE") != nullptr;
    OPEN_CARDFILE(alone ? 257 : 0x0301, h, path, c.card, &s);
    if (s != 1) {
        std::fprintf(stderr, "worker %d: open gave %d\n", worker, s);
        return 1;
    }
    int failures = 0;
    struct Mine {
        int32_t num;
        uint8_t id[8];
    };
    std::vector<Mine> mine;
    for (int i = 0; i < operations; ++i) {
        int what = static_cast<int>(random() % 10);
        if (what < 5 || mine.empty()) {
            int32_t num = worker * 100000 + i;
            fill(c, num, static_cast<uint16_t>(random() % 6));
            uint32_t position = 0;
            GOTO_CARDFILE_CARD(random() % 2 ? 3 : 4, h, 0, &position, &s);
            Mine m { num, {} };
            GET_NEXT_CARD_ID(h, m.id);
            report('a', num);
            ADD_CARD(h, &s);
            if (s != 1) {
                std::fprintf(stderr, "worker %d: add gave %d\n", worker, s);
                report('F', i);
                ++failures;
                continue;
            }
            mine.push_back(m);
            report('A', num);
        } else if (what < 8) {
            uint32_t count = 0, position = 0;
            GET_CARDFILE_INFO(h, &count, &position);
            if (count == 0)
                continue;
            GOTO_CARDFILE_CARD(5, h, 1 + random() % count, &position, &s);
            RETRIEVE_CARD(h, &s);
            int32_t num = 0;
            if (s == 1 && !whole(c, &num)) {
                std::fprintf(stderr, "worker %d: card %d is damaged\n", worker, num);
                report('F', i);
                ++failures;
            }
        } else {
            // Replace or delete one of its own cards, found by ID under the write lock.
            size_t k = random() % mine.size();
            if (!LOCK_CARDFILE_HANDLE(h, 2))
                continue;
            uint32_t position = 0;
            GOTO_CARDFILE_CARD(6, h, reinterpret_cast<uintptr_t>(mine[k].id), &position, &s);
            if (s == 1)
                RETRIEVE_CARD(h, &s);
            int32_t num = 0;
            if (s != 1 || !whole(c, &num) || num != mine[k].num) {
                std::fprintf(stderr, "worker %d: own card %d not found whole (%d)\n", worker, mine[k].num, s);
                report('F', i);
                ++failures;
            } else if (what == 8) {
                fill(c, num, static_cast<uint16_t>(random() % 12));
                REPLACE_CARD(h, &s);
                if (s != 1) {
                    report('F', i);
                    ++failures;
                }
            } else {
                report('d', num);
                DELETE_CARD(h, &s);
                if (s == 1) {
                    report('D', num);
                    mine.erase(mine.begin() + static_cast<long>(k));
                } else {
                    report('F', i);
                    ++failures;
                }
            }
            UNLOCK_CARDFILE_HANDLE(h, 2);
        }
    }
    CLOSE_CARDFILE(h, &s);
    if (s != 1) {
        std::fprintf(stderr, "worker %d: close gave %d\n", worker, s);
        ++failures;
    }
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}
