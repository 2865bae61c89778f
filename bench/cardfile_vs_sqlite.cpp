// The cardfile beside SQLite on the same work at the same durability, at several cardfile sizes, so that
// the growth shows. Each cardfile change keeps its rollback journal, as SQLite keeps its log; SQLite keeps
// one table with the same fields and an index on the card ID (the cardfile goes to cards by ID), each
// operation its own transaction as a cardfile operation is.
//
//   process dies, power stays:  cardfile journal without flushing  beside  SQLite WAL, synchronous=OFF
//   power loss too:             cardfile journal with flushing     beside  SQLite WAL, synchronous=FULL
//
// For each size n both sides are first filled with n cards (not timed: the cardfile by adding them, the
// index file written whole). Then, repeated and interleaved (the cardfile's phase, then SQLite's, the order
// turned round each repeat), each row is a phase of a number of operations: add at the end, at the front
// and in the middle (SQLite: a key below all, between two, above all), retrieve and replace cards at random
// numbers, go to cards by ID, delete the cards the adds brought (the cardfile: at random numbers), and add
// with an index on a random key. Each row prints the median over the repeats of operations per second and
// the ratio cardfile / SQLite (above 1: the cardfile is faster).
//
// Adding away from the end and deleting move the card entries behind the place, 12 bytes per later card
// (16 per later entry of an index file): the format sets that floor. Those rows also print the floor,
// measured as memmoves of the same byte counts in memory, and the cardfile's share of it. Last the peak
// memory of the process (getrusage) is printed.
//
// bench_cardfile_vs_sqlite [--sizes=1000,10000,100000,1000000] [--repeats=5] [--ops=1000]
//                          [--flushed-size=1000] [--flushed-ops=50] [--cardfile-row=N] [--row-flushed]
// --cardfile-row runs the cardfile side of row N alone (rows numbered from 0 as printed), for a profiler;
// with --row-flushed its changes flush.
// The environment variable DRAVIK_BENCH_SIZES (say "1000,10000") stands for --sizes, for a quick run.
#include "platform/kernel/drives.h"
#include "platform/kernel/profile.h"
#include "runtime/cardfile/cardfile_format.h"
#include "runtime/cardfile/index_format.h"
#include "runtime/cardfile/le_bytes.h"
#include "runtime/designs/design_builder.h"
#include "runtime/designs/design_reader.h"
#include "runtime/tavlib.h"
#include "runtime/values/value_types.h"

#include <sqlite3.h>
#include <sys/resource.h>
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
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace cardfile;

namespace {

void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    }
}

double seconds(const std::function<void()>& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

enum Row : size_t { kAddEnd, kAddFront, kAddMiddle, kRetrieve, kReplace, kGotoId, kDelete, kIndexedAdd, kRows };
const char* const kRowNames[kRows] = { "add at the end", "add at the front", "add in the middle", "retrieve", "replace",
    "go to by card ID", "delete", "add, random-key index" };

// One repeat of one side: seconds per operation for each row, and for the rows the format bounds the
// bytes each operation moved.
struct Run {
    std::array<double, kRows> per_op {};
    std::array<std::vector<uint64_t>, kRows> moved;
};

// Where the table area's card entries end and the rest of it begins: sentinels and the password block
// (and, in the indexed cardfile, the index count and one descriptor).
constexpr uint64_t kTableRest = 8 + 64;
constexpr uint64_t kIndexedTableRest = kTableRest + 2 + 16;
constexpr uint64_t kIndexEntry = 16;

int64_t built_key(int64_t i) { return i << 20; }

std::array<uint8_t, 8> fake_id(int64_t i)
{
    std::array<uint8_t, 8> id {};
    put_u32(id, 0, static_cast<uint32_t>(i * 2654435761u));
    put_u32(id, 4, static_cast<uint32_t>(i));
    return id;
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

class Cardfile {
public:
    explicit Cardfile(const GameCard& card) : m_card(card) { }

    void open(const char* path)
    {
        uint8_t s = 0;
        OPEN_CARDFILE(257, m_handle, path, m_card.card, &s);
        require(s == 1, "cardfile open");
        m_open = true;
    }
    void close()
    {
        uint8_t s = 0;
        CLOSE_CARDFILE(m_handle, &s);
        require(s == 1, "cardfile close");
        m_open = false;
    }
    bool is_open() const { return m_open; }
    uint32_t count()
    {
        uint32_t n = 0, p = 0;
        GET_CARDFILE_INFO(m_handle, &n, &p);
        return n;
    }
    void go(uint16_t mode, uintptr_t target = 0)
    {
        uint32_t p = 0;
        uint8_t s = 0;
        GOTO_CARDFILE_CARD(mode, m_handle, target, &p, &s);
        require(s == 1 || s == 2, "go to");
    }
    void add(int32_t v)
    {
        m_card.set(v);
        run(ADD_CARD, "add");
    }
    void retrieve() { run(RETRIEVE_CARD, "retrieve"); }
    void replace(int32_t v)
    {
        m_card.set(v);
        run(REPLACE_CARD, "replace");
    }
    void remove() { run(DELETE_CARD, "delete"); }
    std::array<uint8_t, 8> id_at(uint32_t number)
    {
        go(5, number);
        std::array<uint8_t, 8> id {};
        uint8_t s = 0;
        GET_CARD_ID(m_handle, id.data(), &s);
        require(s == 1, "card ID");
        return id;
    }

private:
    // One card routine on the handle, which must succeed.
    void run(void (*routine)(void*, uint8_t*), const char* what)
    {
        uint8_t s = 0;
        routine(m_handle, &s);
        require(s == 1, what);
    }

    const GameCard& m_card;
    void* m_handle = TAVALLOC(120);
    bool m_open = false;
};

// The indexed cardfile: a copy of the closed plain one with an index over Num registered at the end of
// its table area, and the index file written whole (card i has Num 2i: the index is in card order). Both
// are written in pieces, so that the setting up does not show in the peak memory.
void make_indexed_copy(const std::string& dir, uint16_t num_offset)
{
    std::string path = dir + "/INDEXED.CRD";
    std::filesystem::copy_file(dir + "/BENCH.CRD", path, std::filesystem::copy_options::overwrite_existing);
    std::fstream crd(path, std::ios::binary | std::ios::in | std::ios::out);
    std::array<uint8_t, kHeaderSize> header {};
    crd.read(reinterpret_cast<char*>(header.data()), header.size());
    uint32_t table = get_u32(header, kHeaderTableOffset);
    uint32_t cards = get_u32(header, kHeaderCardCount);
    require(std::filesystem::file_size(path) == table + kCardEntrySize * uint64_t { cards } + kTableRest,
        "plain cardfile layout");
    std::array<uint8_t, kIndexCountSize + kIndexDescriptorSize> descriptor {};
    put_u16(descriptor, 0, 1);
    std::memcpy(descriptor.data() + kIndexCountSize + kIndexDescriptorName, "NUM.IDX", 7);
    crd.seekp(0, std::ios::end);
    crd.write(reinterpret_cast<const char*>(descriptor.data()), descriptor.size());
    put_u16(header, kHeaderFlags, kFlagIndexes);
    crd.seekp(0);
    crd.write(reinterpret_cast<const char*>(header.data()), header.size());

    std::vector<uint8_t> index(index_entries_offset(1), 0);
    put_u16(index, kIndexMarkField, kIndexMark);
    put_u16(index, kIndexKeyCountField, 1);
    put_u16(index, kIndexEntrySizeField, static_cast<uint16_t>(kIndexEntry));
    index[kIndexHeaderSize + kKeyFieldType] = tav::type_code::kBillion;
    put_u16(index, kIndexHeaderSize + kKeyFieldWidth, 4);
    put_u16(index, kIndexHeaderSize + kKeyFieldVariable, num_offset);
    put_u16(index, kIndexHeaderSize + kKeyFieldEntryOffset, kCardEntrySize);
    std::ofstream idx(dir + "/NUM.IDX", std::ios::binary);
    idx.write(reinterpret_cast<const char*>(index.data()), static_cast<std::streamsize>(index.size()));
    constexpr uint32_t kPiece = 4096;
    std::vector<uint8_t> entries(kCardEntrySize * kPiece), out(kIndexEntry * kPiece);
    crd.seekg(table);
    for (uint32_t first = 0; first < cards; first += kPiece) {
        uint32_t n = std::min(kPiece, cards - first);
        crd.read(reinterpret_cast<char*>(entries.data()), kCardEntrySize * n);
        for (uint32_t i = 0; i < n; ++i) {
            std::memcpy(out.data() + kIndexEntry * i, entries.data() + kCardEntrySize * i, kCardEntrySize);
            put_u32(out, kIndexEntry * i + kCardEntrySize, 2 * (first + i));
        }
        idx.write(reinterpret_cast<const char*>(out.data()), kIndexEntry * n);
    }
    require(crd.good() && idx.good(), "indexed copy");
}

// The cardfile side of one size: the cardfiles are made once, then each repeat runs every phase.
class CardfileSide {
public:
    CardfileSide(std::string dir, int n) : m_dir(std::move(dir)), m_n(n)
    {
        std::error_code ignored;
        for (const char* f : { "BENCH.CRD", "INDEXED.CRD", "NUM.IDX" })
            std::filesystem::remove(m_dir + "/" + f, ignored);
        m_plain.open("C:\\BENCH.CRD");
        for (int i = 0; i < n; ++i) {
            m_plain.go(4);
            m_plain.add(2 * i);
        }
        m_plain.close();
        make_indexed_copy(m_dir, m_card.num);
    }

    // One phase of `ops` operations of a row; `order` is the random source of this repeat.
    void phase(Row row, int ops, std::mt19937_64& order, Run& run)
    {
        if (row == kIndexedAdd)
            return indexed_phase(ops, order, run);
        if (row == kAddEnd && !m_plain.is_open())
            m_plain.open("C:\\BENCH.CRD");
        uint32_t count = m_plain.count();
        auto random_number = [&] { return static_cast<uint32_t>(order() % count) + 1; };
        std::vector<uint32_t> numbers;
        std::vector<std::array<uint8_t, 8>> ids;
        if (row == kRetrieve || row == kReplace)
            for (int k = 0; k < ops; ++k)
                numbers.push_back(random_number());
        if (row == kGotoId)
            for (int k = 0; k < ops; ++k)
                ids.push_back(m_plain.id_at(random_number()));
        // The delete phase takes away as many cards as the three add phases brought.
        int times = row == kDelete ? 3 * ops : ops;
        auto& moved = run.moved[row];
        double s = seconds([&] {
            for (int k = 0; k < times; ++k)
                operate(row, k, count, numbers, ids, order, moved);
        });
        run.per_op[row] = s / times;
        if (row == kDelete)
            m_plain.close();
    }

private:
    void operate(Row row, int k, uint32_t& count, const std::vector<uint32_t>& numbers,
        const std::vector<std::array<uint8_t, 8>>& ids, std::mt19937_64& order, std::vector<uint64_t>& moved)
    {
        switch (row) {
        case kAddEnd:
            m_plain.go(4);
            m_plain.add(k);
            ++count;
            break;
        case kAddFront:
            m_plain.go(3);
            m_plain.add(k);
            moved.push_back(kCardEntrySize * uint64_t { count } + kTableRest);
            ++count;
            break;
        case kAddMiddle:
            m_plain.go(5, count / 2 + 1);
            m_plain.add(k);
            moved.push_back(kCardEntrySize * uint64_t { count - count / 2 } + kTableRest);
            ++count;
            break;
        case kRetrieve:
            m_plain.go(5, numbers[static_cast<size_t>(k)]);
            m_plain.retrieve();
            break;
        case kReplace:
            m_plain.go(5, numbers[static_cast<size_t>(k)]);
            m_plain.replace(k);
            break;
        case kGotoId: m_plain.go(6, reinterpret_cast<uintptr_t>(ids[static_cast<size_t>(k)].data())); break;
        case kDelete: {
            uint32_t p = static_cast<uint32_t>(order() % count);
            m_plain.go(5, p + 1);
            m_plain.remove();
            moved.push_back(kCardEntrySize * uint64_t { count - p - 1 } + kTableRest);
            --count;
            break;
        }
        default: break;
        }
    }

    // Cards with odd random keys go between the built cards' even ones: the bytes the index moves are
    // those of the entries above the key.
    void indexed_phase(int ops, std::mt19937_64& order, Run& run)
    {
        m_indexed.open("C:\\INDEXED.CRD");
        uint32_t count = m_indexed.count();
        std::vector<int32_t> keys(static_cast<size_t>(ops));
        for (int32_t& key : keys)
            key = 2 * static_cast<int32_t>(order() % static_cast<uint64_t>(m_n)) + 1;
        auto& moved = run.moved[kIndexedAdd];
        for (int32_t key : keys) {
            uint64_t below = static_cast<uint64_t>(key / 2 + 1)
                + static_cast<uint64_t>(
                    std::lower_bound(m_added_keys.begin(), m_added_keys.end(), key) - m_added_keys.begin());
            moved.push_back(kIndexEntry * (count - below));
            m_added_keys.insert(std::upper_bound(m_added_keys.begin(), m_added_keys.end(), key), key);
            ++count;
        }
        run.per_op[kIndexedAdd] = seconds([&] {
            for (int32_t key : keys) {
                m_indexed.go(4);
                m_indexed.add(key);
            }
        }) / ops;
        m_indexed.close();
    }

    std::string m_dir;
    int m_n;
    GameCard m_card;
    Cardfile m_plain { m_card }, m_indexed { m_card };
    std::vector<int32_t> m_added_keys; // keys added to the indexed cardfile by earlier repeats, sorted
};

// ---- SQLite --------------------------------------------------------------------------------------

struct Sqlite {
    sqlite3* db = nullptr;
    Sqlite(const std::string& path, bool index_num, bool full)
    {
        for (const char* end : { "", "-wal", "-shm" })
            std::filesystem::remove(path + end);
        require(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite open");
        exec("PRAGMA journal_mode=WAL");
        exec(full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
        exec("CREATE TABLE cards(pos INTEGER PRIMARY KEY, card_id BLOB, num INTEGER, name TEXT, score REAL)");
        exec("CREATE INDEX cards_id ON cards(card_id)");
        if (index_num)
            exec("CREATE INDEX cards_num ON cards(num)");
    }
    ~Sqlite() { sqlite3_close(db); }
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;
    void exec(const char* sql) { require(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql); }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        require(sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK, sql);
        return st;
    }
    void step(sqlite3_stmt* st, int expected = SQLITE_DONE)
    {
        require(sqlite3_step(st) == expected, "sqlite step");
        sqlite3_reset(st);
    }
    void insert(sqlite3_stmt* st, int64_t pos, int64_t id_of, int32_t num)
    {
        auto id = fake_id(id_of);
        char name[24];
        std::snprintf(name, sizeof name, "game %d", num);
        sqlite3_bind_int64(st, 1, pos);
        sqlite3_bind_blob(st, 2, id.data(), 8, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, num);
        sqlite3_bind_text(st, 4, name, -1, SQLITE_TRANSIENT);
        step(st);
    }
};

const char* const kInsert = "INSERT INTO cards(pos, card_id, num, name, score) VALUES(?,?,?,?,0)";

class SqliteSide {
public:
    SqliteSide(const std::string& dir, int n, bool full)
        : m_n(n)
        , m_plain(dir + "/cards.db", false, full)
        , m_indexed(dir + "/indexed.db", true, full)
    {
        for (Sqlite* db : { &m_plain, &m_indexed }) {
            sqlite3_stmt* insert = db->prepare(kInsert);
            db->exec("BEGIN");
            for (int i = 0; i < n; ++i)
                db->insert(insert, built_key(i), i, 2 * i);
            db->exec("COMMIT");
            sqlite3_finalize(insert);
        }
        m_insert = m_plain.prepare(kInsert);
        m_insert_indexed = m_indexed.prepare(kInsert);
        m_select = m_plain.prepare("SELECT card_id, num, name, score FROM cards WHERE pos = ?");
        m_update = m_plain.prepare("UPDATE cards SET num = ?, name = ? WHERE pos = ?");
        m_by_id = m_plain.prepare("SELECT pos FROM cards WHERE card_id = ?");
        m_delete = m_plain.prepare("DELETE FROM cards WHERE pos = ?");
    }
    ~SqliteSide()
    {
        for (sqlite3_stmt* st : { m_insert, m_insert_indexed, m_select, m_update, m_by_id, m_delete })
            sqlite3_finalize(st);
    }
    SqliteSide(const SqliteSide&) = delete;
    SqliteSide& operator=(const SqliteSide&) = delete;

    void phase(Row row, int ops, std::mt19937_64& order, Run& run)
    {
        std::vector<int64_t> picks;
        for (int k = 0; k < ops; ++k)
            picks.push_back(static_cast<int64_t>(order() % static_cast<uint64_t>(m_n)));
        int times = row == kDelete ? static_cast<int>(m_added.size()) : ops;
        run.per_op[row] = seconds([&] {
            for (int k = 0; k < times; ++k)
                operate(row, k, picks);
        }) / std::max(times, 1);
        if (row == kDelete)
            m_added.clear();
    }

private:
    void operate(Row row, int k, const std::vector<int64_t>& picks)
    {
        int64_t pick = picks[static_cast<size_t>(k) % picks.size()];
        switch (row) {
        case kAddEnd: add((int64_t { 1 } << 50) + m_serial++); break;
        case kAddFront: add(-1 - m_serial++); break;
        case kAddMiddle: add(built_key(m_n / 2) + 1 + m_serial++); break;
        case kRetrieve:
            sqlite3_bind_int64(m_select, 1, built_key(pick));
            m_plain.step(m_select, SQLITE_ROW);
            break;
        case kReplace: {
            char name[24];
            std::snprintf(name, sizeof name, "game %d", k);
            sqlite3_bind_int(m_update, 1, k);
            sqlite3_bind_text(m_update, 2, name, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(m_update, 3, built_key(pick));
            m_plain.step(m_update);
            break;
        }
        case kGotoId: {
            auto id = fake_id(pick);
            sqlite3_bind_blob(m_by_id, 1, id.data(), 8, SQLITE_TRANSIENT);
            m_plain.step(m_by_id, SQLITE_ROW);
            break;
        }
        case kDelete:
            sqlite3_bind_int64(m_delete, 1, m_added[static_cast<size_t>(k)]);
            m_plain.step(m_delete);
            break;
        case kIndexedAdd:
            ++m_serial;
            m_indexed.insert(
                m_insert_indexed, (int64_t { 1 } << 50) + m_serial, m_n + m_serial, 2 * static_cast<int32_t>(pick) + 1);
            break;
        default: break;
        }
    }
    void add(int64_t pos)
    {
        m_plain.insert(m_insert, pos, m_n + m_serial, static_cast<int32_t>(m_serial));
        m_added.push_back(pos);
    }

    int m_n;
    Sqlite m_plain, m_indexed;
    sqlite3_stmt *m_insert = nullptr, *m_insert_indexed = nullptr, *m_select = nullptr, *m_update = nullptr,
                 *m_by_id = nullptr, *m_delete = nullptr;
    int64_t m_serial = 0;
    std::vector<int64_t> m_added; // keys the add phases brought, for the delete phase
};

// ---- The floor -----------------------------------------------------------------------------------

// Seconds per operation of memmoves of the byte counts given, by 12 bytes (16 for an index) up, in a
// buffer as large as the largest.
double memmove_floor(const std::vector<uint64_t>& counts, size_t step)
{
    if (counts.empty())
        return 0;
    uint64_t largest = *std::max_element(counts.begin(), counts.end());
    std::vector<uint8_t> buffer(largest + step, 1);
    double s = seconds([&] {
        for (uint64_t c : counts)
            std::memmove(buffer.data() + step, buffer.data(), c);
    });
    return s / static_cast<double>(counts.size());
}

// ---- Running and printing ------------------------------------------------------------------------

struct Options {
    std::vector<int> sizes = { 1000, 10000, 100000, 1000000 };
    int repeats = 5;
    int ops = 1000;
    int flushed_size = 1000;
    int flushed_ops = 50;
    int cardfile_row = -1; // one row's cardfile side alone
    bool row_flushed = false;
};

std::vector<int> parse_sizes(const std::string& text)
{
    std::vector<int> sizes;
    std::stringstream in(text);
    for (std::string piece; std::getline(in, piece, ',');)
        if (int n = std::atoi(piece.c_str()); n > 0)
            sizes.push_back(n);
    return sizes;
}

Options parse_options(int argc, char** argv)
{
    Options o;
    if (const char* env = std::getenv("DRAVIK_BENCH_SIZES"))
        o.sizes = parse_sizes(env);
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            size_t len = std::strlen(name);
            return arg.compare(0, len, name) == 0 ? arg.c_str() + len : nullptr;
        };
        const char* v = nullptr;
        if ((v = value("--sizes=")))
            o.sizes = parse_sizes(v);
        else if ((v = value("--repeats=")))
            o.repeats = std::max(1, std::atoi(v));
        else if ((v = value("--ops=")))
            o.ops = std::max(1, std::atoi(v));
        else if ((v = value("--flushed-size=")))
            o.flushed_size = std::atoi(v);
        else if ((v = value("--flushed-ops=")))
            o.flushed_ops = std::max(1, std::atoi(v));
        else if ((v = value("--cardfile-row=")) && std::atoi(v) >= 0 && std::atoi(v) < int { kRows })
            o.cardfile_row = std::atoi(v);
        else if (std::strcmp(argv[i], "--row-flushed") == 0)
            o.row_flushed = true;
        else {
            std::fprintf(stderr,
                "usage: %s [--sizes=1000,10000,...] [--repeats=5] [--ops=1000] [--flushed-size=1000] "
                "[--flushed-ops=50] [--cardfile-row=0..%d] [--row-flushed]\n",
                argv[0], int { kRows } - 1);
            std::exit(2);
        }
    }
    require(!o.sizes.empty(), "no sizes");
    return o;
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

bool format_bound(size_t row) { return row == kAddFront || row == kAddMiddle || row == kDelete || row == kIndexedAdd; }

void print_size(const char* title, int n, int ops, const std::vector<Run>& cardfile, const std::vector<Run>& sqlite,
    bool with_floor)
{
    std::printf("\n%s\n%d cards, %d operations per row (delete: as many as the adds brought), median of %zu\n", title,
        n, ops, cardfile.size());
    std::printf("%-24s %12s %12s %7s", "operations per second", "cardfile", "sqlite", "ratio");
    if (with_floor)
        std::printf(" %14s %9s", "memmove floor", "of floor");
    std::printf("\n");
    for (size_t row = 0; row < kRows; ++row) {
        std::vector<double> c, q, f;
        for (const Run& r : cardfile)
            c.push_back(r.per_op[row]);
        for (const Run& r : sqlite)
            q.push_back(r.per_op[row]);
        double cps = 1 / median(c), qps = 1 / median(q);
        std::printf("%-24s %12.0f %12.0f %7.2f", kRowNames[row], cps, qps, cps / qps);
        if (with_floor && format_bound(row)) {
            for (const Run& r : cardfile)
                f.push_back(memmove_floor(r.moved[row], row == kIndexedAdd ? kIndexEntry : kCardEntrySize));
            double fps = 1 / median(f);
            std::printf(" %14.0f %9.2f", fps, cps / fps);
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

// Runs every repeat of one size; the two sides' phases alternate, their order turned round each repeat.
// Runs the cardfile side of one row alone, repeat after repeat, and prints its time per operation: a
// profiler then sees that row only.
void run_cardfile_row(const std::string& dir, int n, int ops, int repeats, bool full, Row row)
{
    use_profile(dir, false);
    CardfileSide cardfile(dir, n);
    use_profile(dir, full);
    Run run;
    std::mt19937_64 order(1);
    for (int r = 0; r < repeats; ++r) {
        // The delete phase closes the cardfile; the phase that adds at the end opens it again.
        if ((r == 0 && row != kAddEnd) || row == kDelete)
            cardfile.phase(kAddEnd, row == kDelete ? 3 * ops : 1, order, run);
        cardfile.phase(row, ops, order, run);
    }
    std::printf("%s, %d cards: %.2f us per operation (last repeat)\n", kRowNames[row], n, run.per_op[row] * 1e6);
}

void run_size(const std::string& dir, int n, int ops, int repeats, bool full, const char* title, bool with_floor)
{
    use_profile(dir, false);
    CardfileSide cardfile(dir, n);
    SqliteSide sqlite(dir, n, full);
    // The cards are in place; the phases open the cardfiles, which read the setting again.
    use_profile(dir, full);
    std::vector<Run> c(static_cast<size_t>(repeats)), q(static_cast<size_t>(repeats));
    for (int r = 0; r < repeats; ++r) {
        std::mt19937_64 cardfile_order(static_cast<uint64_t>(r) + 1), sqlite_order(static_cast<uint64_t>(r) + 1);
        for (size_t row = 0; row < kRows; ++row) {
            auto run_cardfile = [&] { cardfile.phase(static_cast<Row>(row), ops, cardfile_order, c[size_t(r)]); };
            auto run_sqlite = [&] { sqlite.phase(static_cast<Row>(row), ops, sqlite_order, q[size_t(r)]); };
            if (r % 2 == 0) {
                run_cardfile();
                run_sqlite();
            } else {
                run_sqlite();
                run_cardfile();
            }
        }
    }
    print_size(title, n, ops, c, q, with_floor);
}

double peak_megabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on this system
}

} // namespace

int main(int argc, char** argv)
{
    Options o = parse_options(argc, argv);
    std::string dir = std::filesystem::temp_directory_path() / ("cardfile-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    setenv("DRAVIK_WIN_INI", (dir + "/win.ini").c_str(), 1);

    if (o.cardfile_row >= 0) {
        for (int n : o.sizes)
            run_cardfile_row(dir, n, std::min(o.ops, n), o.repeats, o.row_flushed, static_cast<Row>(o.cardfile_row));
        std::filesystem::remove_all(dir);
        return 0;
    }
    for (int n : o.sizes) {
        run_size(dir, n, std::min(o.ops, n), o.repeats, false,
            "Journal without flushing beside SQLite WAL synchronous=OFF", true);
        std::printf("peak memory of the process so far (ru_maxrss): %.1f MB\n", peak_megabytes());
    }
    if (o.flushed_size > 0) {
        run_size(dir, o.flushed_size, std::min(o.flushed_ops, o.flushed_size), o.repeats, true,
            "Journal with flushing beside SQLite WAL synchronous=FULL", false);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
