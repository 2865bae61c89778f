// The cardfile maintenance routines beside SQLite on the same cards: making an index of 100,000 cards
// beside CREATE INDEX, sorting them beside rewriting the table in ORDER BY order, finding the last
// card by a listed field beside a LIKE scan, and compacting the cardfile beside VACUUM. SQLite keeps one table with the
// same fields, in WAL mode with synchronous=OFF, as the cardfile's journal runs without flushing.
//
// The phases are interleaved and repeated; each row prints the median seconds of both and the ratio
// SQLite / cardfile (above 1: the cardfile is faster), by the clock and by the processor time the
// process spent (user and system), which a machine shared with other work disturbs less.
//
// bench_cardfile_maintenance_vs_sqlite [cards] [repeats]   (100000, 5 by default)
#include "platform/kernel/drives.h"
#include "platform/kernel/profile.h"
#include "routines/std/baslib.h"
#include "runtime/cardfile/le_bytes.h"
#include "runtime/designs/design_builder.h"
#include "runtime/designs/design_reader.h"
#include "runtime/tavlib.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

double processor_seconds()
{
    struct rusage u { };
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One measured run of a phase: seconds by the clock and of processor time.
struct Timing {
    double clock = 0;
    double processor = 0;
};

Timing seconds(const std::function<void()>& work)
{
    double cpu = processor_seconds();
    auto start = std::chrono::steady_clock::now();
    work();
    return { std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
        processor_seconds() - cpu };
}

void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    }
}

double median(const std::vector<Timing>& runs, double Timing::*field)
{
    std::vector<double> v;
    for (const Timing& t : runs)
        v.push_back(t.*field);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A text list header with the given items, as a program passes a key list.
uint8_t* names_list(const std::vector<std::string>& items)
{
    std::string data;
    for (const auto& item : items)
        data += item + "\n\r";
    data.push_back('\0');
    auto* block = static_cast<uint8_t*>(TAVALLOC(static_cast<uint32_t>(32 + data.size())));
    std::memset(block, 0, 16 + data.size());
    cardfile::put_u16({ block, 16 }, 4, static_cast<uint16_t>(data.size()));
    cardfile::put_u16({ block, 16 }, 6, static_cast<uint16_t>(items.size()));
    cardfile::put_u16({ block, 16 }, 0x0C, static_cast<uint16_t>(data.size() + 16));
    std::memcpy(block + 16, data.data(), data.size());
    return block;
}

int32_t shuffled(int32_t i, int32_t n) { return static_cast<int32_t>((int64_t { i } * 7919) % n); }

struct Cardfile {
    void* card = nullptr;
    void* handle = nullptr;
    uint16_t num = 0, name = 0;

    explicit Cardfile(int32_t n)
    {
        cards::DesignBuilder b("Games");
        size_t nu = b.add_number(4, "Num");
        size_t t = b.add_text("Name", 24);
        b.add_number(6, "Score");
        card = b.build_in_block();
        num = b.variable_offset(nu);
        name = b.variable_offset(t);
        handle = TAVALLOC(120);
        uint8_t s = 0;
        OPEN_CARDFILE(3, handle, "C:\\BENCH.CRD", card, &s);
        require(s == 1, "open");
        uint32_t p = 0;
        for (int32_t i = 0; i < n; ++i) {
            set(shuffled(i, n));
            GOTO_CARDFILE_CARD(4, handle, 0, &p, &s);
            ADD_CARD(handle, &s);
            require(s == 1, "add");
        }
    }
    uint8_t* data() const { return cards::CardDesign::of(card)->data_area().data(); }
    void set(int32_t v) const
    {
        cardfile::put_u32({ data() + num, 4 }, 0, static_cast<uint32_t>(v));
        std::memset(data() + name, 0, 24);
        std::snprintf(reinterpret_cast<char*>(data() + name), 24, "game %d", v);
    }
};

struct Sqlite {
    sqlite3* db = nullptr;
    void exec(const char* sql) { require(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql); }

    Sqlite(const std::string& path, int32_t n)
    {
        require(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite open");
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=OFF");
        exec("CREATE TABLE games(num INTEGER, name TEXT, score REAL)");
        exec("BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO games VALUES(?, ?, 0)", -1, &insert, nullptr);
        for (int32_t i = 0; i < n; ++i) {
            int32_t v = shuffled(i, n);
            std::string text = "game " + std::to_string(v);
            sqlite3_bind_int(insert, 1, v);
            sqlite3_bind_text(insert, 2, text.c_str(), -1, SQLITE_TRANSIENT);
            require(sqlite3_step(insert) == SQLITE_DONE, "insert");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        exec("COMMIT");
    }
    ~Sqlite() { sqlite3_close(db); }
};

} // namespace

int main(int argc, char** argv)
{
    int32_t n = argc > 1 ? std::atoi(argv[1]) : 100000;
    int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    std::string base = "/tmp/dravik-bench-XXXXXX";
    require(::mkdtemp(base.data()) != nullptr, "temporary directory");
    std::ofstream(base + "/win.ini") << "[drives]\nC=" << base << "\n";
    ::setenv("DRAVIK_WIN_INI", (base + "/win.ini").c_str(), 1);
    kernel::reload_profile();
    kernel::reset_drives();

    std::printf("making %d cards and rows...\n", n);
    Cardfile cf(n);
    Sqlite sql(base + "/bench.db", n);
    uint8_t* by_num = names_list({ "Num" });
    uint8_t* by_name = names_list({ "Name" });

    std::vector<Timing> index_cf, index_sql, sort_cf, sort_sql, find_cf, find_sql, compact_cf, compact_sql;
    for (int r = 0; r < repeats; ++r) {
        uint8_t s = 0;
        index_cf.push_back(seconds([&] {
            char name[] = "NUM.IDX";
            INDEX_A_CARDFILE(cf.handle, 0x0207, 1000, by_num, 1, name, &s, 0);
        }));
        require(s == 1, "index");
        REMOVE_INDEX(cf.handle, "NUM.IDX", &s, 0);
        index_sql.push_back(seconds([&] { sql.exec("CREATE INDEX games_num ON games(num)"); }));
        sql.exec("DROP INDEX games_num");

        sort_cf.push_back(
            seconds([&] { SORT_A_CARDFILE(cf.handle, 0x0207, 1000, r % 2 ? by_num : by_name, 0, &s, 0); }));
        require(s == 1, "sort");
        sort_sql.push_back(seconds([&] {
            sql.exec(r % 2 ? "CREATE TABLE sorted AS SELECT * FROM games ORDER BY num"
                           : "CREATE TABLE sorted AS SELECT * FROM games ORDER BY name");
        }));
        sql.exec("DROP TABLE sorted");

        // The card sought is the last one in the cardfile's present order.
        uint32_t p = 0;
        GOTO_CARDFILE_CARD(5, cf.handle, static_cast<uint32_t>(n), &p, &s);
        RETRIEVE_CARD(cf.handle, &s);
        std::string sought(reinterpret_cast<const char*>(cf.data() + cf.name));
        GOTO_CARDFILE_CARD(3, cf.handle, 0, &p, &s);
        int32_t number = 0;
        find_cf.push_back(seconds([&] { FIND_CARD_USING_LIST(cf.handle, cf.card, by_name, 0x0008, &number, &s, 0); }));
        require(s == 1 && number == n, "find");
        std::string like = "SELECT rowid FROM games WHERE name LIKE '" + sought + "' LIMIT 1";
        find_sql.push_back(seconds([&] { sql.exec(like.c_str()); }));

        compact_cf.push_back(seconds([&] { COMPACT_A_CARDFILE(cf.handle, "C:\\BENCH.CRD", &s, 0); }));
        require(s == 1, "compact");
        compact_sql.push_back(seconds([&] { sql.exec("VACUUM"); }));
    }
    auto row = [](const char* what, const std::vector<Timing>& ours, const std::vector<Timing>& theirs) {
        double a = median(ours, &Timing::clock), b = median(theirs, &Timing::clock);
        double pa = median(ours, &Timing::processor), pb = median(theirs, &Timing::processor);
        std::printf("%-40s cardfile %8.4f s   SQLite %8.4f s   ratio %5.2f   (processor time ratio %5.2f)\n", what, a,
            b, b / a, pa > 0 ? pb / pa : 0.0);
    };
    row("index of all cards / CREATE INDEX", index_cf, index_sql);
    row("sort / table rewritten in ORDER BY order", sort_cf, sort_sql);
    row("FIND_CARD_USING_LIST / LIKE scan", find_cf, find_sql);
    row("COMPACT_A_CARDFILE / VACUUM", compact_cf, compact_sql);
    TAVDEALLOC(by_num);
    TAVDEALLOC(by_name);
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
    return 0;
}
