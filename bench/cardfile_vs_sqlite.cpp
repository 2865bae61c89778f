// The cardfile beside SQLite on the same work at the same durability: add cards at the end, retrieve
// each by position, replace each, go to cards by ID, delete every other card, and add with one index
// kept up to date. Each cardfile change keeps its rollback journal, as SQLite keeps its log; SQLite keeps
// one table with the same fields, each operation its own transaction as a cardfile operation is.
//
//   process dies, power stays:  cardfile journal without flushing  beside  SQLite WAL, synchronous=OFF
//   power loss too:             cardfile journal with flushing     beside  SQLite WAL, synchronous=FULL
//
// The four runs are interleaved and repeated; each row prints the median of the repeats in cards per
// second and the ratio cardfile / SQLite (above 1: the cardfile is faster).
//
// bench_cardfile_vs_sqlite [cards] [cards with flushing] [repeats]   (20000, 2000, 3 by default)
#include "platform/kernel/drives.h"
#include "platform/kernel/profile.h"
#include "runtime/cardfile/index_format.h"
#include "runtime/cardfile/le_bytes.h"
#include "runtime/designs/design_builder.h"
#include "runtime/designs/design_reader.h"
#include "runtime/tavlib.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace cardfile;

namespace {

double seconds(const std::function<void()>& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    }
}

// ---- Cardfile ------------------------------------------------------------------------------------

struct GameCard {
    void* card = nullptr;
    uint16_t num = 0, name = 0;

    GameCard()
    {
        cards::DesignBuilder b("Games");
        size_t n = b.add_number(4, "Num");
        size_t t = b.add_text("Name", 24);
        b.add_number(6, "Score");
        card = b.build_in_block();
        num = b.variable_offset(n);
        name = b.variable_offset(t);
    }
    uint8_t* data() const { return cards::CardDesign::of(card)->data_area().data(); }
    void set(int32_t v) const
    {
        put_u32({ data() + num, 4 }, 0, static_cast<uint32_t>(v));
        std::snprintf(reinterpret_cast<char*>(data() + name), 24, "game %d", v);
    }
};

struct CardfileRun {
    GameCard card;
    void* handle = TAVALLOC(120);
    std::vector<std::array<uint8_t, 8>> ids;

    void open(const char* path)
    {
        uint8_t s = 0;
        OPEN_CARDFILE(257, handle, path, card.card, &s);
        require(s == 1, "open");
    }
    void close()
    {
        uint8_t s = 0;
        CLOSE_CARDFILE(handle, &s);
    }
    void go(uint16_t mode, uintptr_t target)
    {
        uint32_t p = 0;
        uint8_t s = 0;
        GOTO_CARDFILE_CARD(mode, handle, target, &p, &s);
        require(s == 1 || s == 2, "go to");
    }
    void add_all(int n)
    {
        uint8_t s = 0;
        for (int i = 0; i < n; ++i) {
            card.set(i);
            go(4, 0);
            std::array<uint8_t, 8> id {};
            GET_NEXT_CARD_ID(handle, id.data());
            ids.push_back(id);
            ADD_CARD(handle, &s);
            require(s == 1, "add");
        }
    }
};

// An index file over Num, registered in the cardfile's table area while it is closed.
void add_index(const std::string& host_dir, const std::string& cardfile, uint16_t num_offset)
{
    std::string path = host_dir + "/" + cardfile;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    uint32_t at = get_u32(bytes, 4) + 8 + 64; // an empty table: sentinels, passwords
    bytes.resize(at + 18, 0);
    put_u16(bytes, at, 1);
    std::memcpy(bytes.data() + at + 4, "NUM.IDX", 7);
    put_u16(bytes, 0x18, 0x0200);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    std::vector<uint8_t> index(20, 0);
    put_u16(index, 0, kIndexMark);
    put_u16(index, 4, 1);
    put_u16(index, 6, 16);
    index[8] = 4;
    put_u16(index, 8 + 4, 4);
    put_u16(index, 8 + 8, num_offset);
    put_u16(index, 8 + 10, 12);
    std::ofstream(host_dir + "/NUM.IDX", std::ios::binary).write(reinterpret_cast<const char*>(index.data()), 20);
}

// ---- SQLite --------------------------------------------------------------------------------------

struct Sqlite {
    sqlite3* db = nullptr;
    Sqlite(const std::string& path, bool index_num, bool full)
    {
        std::filesystem::remove(path);
        std::filesystem::remove(path + "-wal");
        std::filesystem::remove(path + "-shm");
        require(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite open");
        exec("PRAGMA journal_mode=WAL");
        exec(full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
        exec("CREATE TABLE cards(pos INTEGER PRIMARY KEY, card_id BLOB, num INTEGER, name TEXT, score REAL)");
        exec("CREATE INDEX cards_id ON cards(card_id)");
        if (index_num)
            exec("CREATE INDEX cards_num ON cards(num)");
    }
    ~Sqlite() { sqlite3_close(db); }
    void exec(const char* sql) { require(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql); }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        require(sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK, sql);
        return st;
    }
    void step(sqlite3_stmt* st)
    {
        int r = sqlite3_step(st);
        require(r == SQLITE_DONE || r == SQLITE_ROW, "sqlite step");
        sqlite3_reset(st);
    }
};

std::array<uint8_t, 8> fake_id(int i)
{
    std::array<uint8_t, 8> id {};
    put_u32(id, 0, static_cast<uint32_t>(i * 2654435761u));
    put_u32(id, 4, static_cast<uint32_t>(i));
    return id;
}

// The SQLite side of the run, each statement its own transaction.
std::vector<double> sqlite_run(const std::string& dir, int n, int lookups, bool full, bool index_only)
{
    std::vector<double> times;
    Sqlite db(dir + (index_only ? "/indexed.db" : "/cards.db"), index_only, full);
    auto in_txn = [&](const std::function<void()>& work) { work(); };
    sqlite3_stmt* insert = db.prepare("INSERT INTO cards(pos, card_id, num, name, score) VALUES(?,?,?,?,0)");
    times.push_back(seconds([&] {
        in_txn([&] {
            for (int i = 0; i < n; ++i) {
                auto id = fake_id(i);
                std::string name = "game " + std::to_string(i);
                sqlite3_bind_int(insert, 1, i + 1);
                sqlite3_bind_blob(insert, 2, id.data(), 8, SQLITE_TRANSIENT);
                sqlite3_bind_int(insert, 3, i);
                sqlite3_bind_text(insert, 4, name.c_str(), -1, SQLITE_TRANSIENT);
                db.step(insert);
            }
        });
    }));
    sqlite3_finalize(insert);
    if (index_only)
        return times;
    sqlite3_stmt* select = db.prepare("SELECT card_id, num, name, score FROM cards WHERE pos = ?");
    times.push_back(seconds([&] {
        in_txn([&] {
            for (int i = 0; i < n; ++i) {
                sqlite3_bind_int(select, 1, i + 1);
                require(sqlite3_step(select) == SQLITE_ROW, "select");
                sqlite3_reset(select);
            }
        });
    }));
    sqlite3_finalize(select);
    sqlite3_stmt* update = db.prepare("UPDATE cards SET num = ?, name = ? WHERE pos = ?");
    times.push_back(seconds([&] {
        in_txn([&] {
            for (int i = 0; i < n; ++i) {
                std::string name = "game " + std::to_string(i + 1);
                sqlite3_bind_int(update, 1, i + 1);
                sqlite3_bind_text(update, 2, name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(update, 3, i + 1);
                db.step(update);
            }
        });
    }));
    sqlite3_finalize(update);
    sqlite3_stmt* by_id = db.prepare("SELECT pos FROM cards WHERE card_id = ?");
    times.push_back(seconds([&] {
        in_txn([&] {
            for (int k = 0; k < lookups; ++k) {
                auto id = fake_id(static_cast<int>((static_cast<long>(k) * 7919) % n));
                sqlite3_bind_blob(by_id, 1, id.data(), 8, SQLITE_TRANSIENT);
                require(sqlite3_step(by_id) == SQLITE_ROW, "by id");
                sqlite3_reset(by_id);
            }
        });
    }));
    sqlite3_finalize(by_id);
    sqlite3_stmt* remove = db.prepare("DELETE FROM cards WHERE pos = ?");
    times.push_back(seconds([&] {
        in_txn([&] {
            for (int i = 0; i < n; i += 2) {
                sqlite3_bind_int(remove, 1, i + 1);
                db.step(remove);
            }
        });
    }));
    sqlite3_finalize(remove);
    return times;
}

constexpr size_t kRows = 6;
const char* const kRowNames[kRows] = { "add at the end", "retrieve by position", "replace", "go to by card ID",
    "delete every other", "add, one index kept" };

// The cardfile side of the run: the times of the six rows.
std::vector<double> cardfile_run(const std::string& dir, int n, int lookups)
{
    std::error_code ignored;
    for (const char* f : { "BENCH.CRD", "INDEXED.CRD", "NUM.IDX" })
        std::filesystem::remove(dir + "/" + f, ignored);
    std::vector<double> times(kRows);
    CardfileRun run;
    run.open("C:\\BENCH.CRD");
    times[0] = seconds([&] { run.add_all(n); });
    times[1] = seconds([&] {
        uint8_t s = 0;
        for (int i = 1; i <= n; ++i) {
            run.go(5, static_cast<uintptr_t>(i));
            RETRIEVE_CARD(run.handle, &s);
            require(s == 1, "retrieve");
        }
    });
    times[2] = seconds([&] {
        uint8_t s = 0;
        for (int i = 1; i <= n; ++i) {
            run.go(5, static_cast<uintptr_t>(i));
            run.card.set(i);
            REPLACE_CARD(run.handle, &s);
            require(s == 1, "replace");
        }
    });
    times[3] = seconds([&] {
        for (int k = 0; k < lookups; ++k)
            run.go(
                6, reinterpret_cast<uintptr_t>(run.ids[static_cast<size_t>((static_cast<long>(k) * 7919) % n)].data()));
    });
    times[4] = seconds([&] {
        uint8_t s = 0;
        // Deleting the card at position p moves the next one there; every other card goes.
        for (int p = 1; p <= n / 2; ++p) {
            run.go(5, static_cast<uintptr_t>(p));
            DELETE_CARD(run.handle, &s);
            require(s == 1, "delete");
        }
    });
    run.close();

    CardfileRun indexed;
    indexed.open("C:\\INDEXED.CRD");
    indexed.close();
    add_index(dir, "INDEXED.CRD", indexed.card.num);
    indexed.open("C:\\INDEXED.CRD");
    times[5] = seconds([&] { indexed.add_all(n); });
    indexed.close();
    return times;
}

std::vector<double> sqlite_rows(const std::string& dir, int n, int lookups, bool full)
{
    auto times = sqlite_run(dir, n, lookups, full, false);
    times.push_back(sqlite_run(dir, n, lookups, full, true)[0]);
    return times;
}

// The profile the cardfile reads: drive C: on the work directory, and whether changes flush.
void use_profile(const std::string& dir, bool flush)
{
    std::ofstream(dir + "/win.ini") << "[drives]\nC=" << dir << "\n[Cardfiles]\nFlushChanges=" << (flush ? 1 : 0)
                                    << "\n";
    kernel::reload_profile();
    kernel::reset_drives();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void print_table(const char* title, int n, int lookups, const std::vector<std::vector<double>>& cardfile,
    const std::vector<std::vector<double>>& sqlite)
{
    std::printf("\n%s: %d cards (%d lookups by ID), median of %zu runs\n", title, n, lookups, cardfile.size());
    std::printf("%-22s %14s %14s %8s\n", "cards per second", "cardfile", "sqlite", "ratio");
    for (size_t row = 0; row < kRows; ++row) {
        std::vector<double> c, q;
        for (const auto& run : cardfile)
            c.push_back(run[row]);
        for (const auto& run : sqlite)
            q.push_back(run[row]);
        double count = row == 3 ? lookups : row == 4 ? n / 2 : n;
        double cps = count / median(c), qps = count / median(q);
        std::printf("%-22s %14.0f %14.0f %8.2f\n", kRowNames[row], cps, qps, cps / qps);
    }
}

} // namespace

int main(int argc, char** argv)
{
    int n = argc > 1 ? std::atoi(argv[1]) : 20000;
    int n_flushed = argc > 2 ? std::atoi(argv[2]) : 2000;
    int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    int lookups = std::min(10000, n), lookups_flushed = std::min(10000, n_flushed);
    std::string dir = std::filesystem::temp_directory_path() / ("cardfile-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    setenv("DRAVIK_WIN_INI", (dir + "/win.ini").c_str(), 1);

    std::vector<std::vector<double>> plain, sqlite_off, flushed, sqlite_full;
    for (int r = 0; r < repeats; ++r) {
        use_profile(dir, false);
        plain.push_back(cardfile_run(dir, n, lookups));
        sqlite_off.push_back(sqlite_rows(dir, n, lookups, false));
        use_profile(dir, true);
        flushed.push_back(cardfile_run(dir, n_flushed, lookups_flushed));
        sqlite_full.push_back(sqlite_rows(dir, n_flushed, lookups_flushed, true));
    }
    print_table("Journal without flushing beside SQLite WAL synchronous=OFF", n, lookups, plain, sqlite_off);
    print_table(
        "Journal with flushing beside SQLite WAL synchronous=FULL", n_flushed, lookups_flushed, flushed, sqlite_full);
    std::filesystem::remove_all(dir);
    return 0;
}
