// Arbitrary records as the journal of a change that a program did not finish, and as the commit log of
// the changes before it: the next opener applies the log and rolls the journal back over a cardfile of
// a few cards, its companion table and an index file beside it, then reads every card and closes. The
// records are closed with their checksums here, so that the input reaches the undo and the replay
// themselves instead of ending at the first checksum.
#include "fuzz/cardfile_fuzz_world.h"

#include "runtime/cardfile/change_journal.h"
#include "runtime/cardfile/journal_format.h"
#include "runtime/cardfile/le_bytes.h"

#include <string>
#include <vector>

namespace {

namespace journal = cardfile::journal;

// Reads the input a piece at a time; past its end every read gives zeros.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint32_t dword()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t { byte() } << (8 * i);
        return v;
    }
    bool done() const { return at >= size; }
};

void put_dword(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A range record's offset, length and bytes.
void put_range(std::vector<uint8_t>& r, Input& in)
{
    put_dword(r, in.dword() % 0x20000);
    uint32_t length = in.byte();
    put_dword(r, length);
    for (uint32_t i = 0; i < length; ++i)
        r.push_back(in.byte());
}

const char* const kPaths[] = { "C:\\F.IDX", "C:\\F.CRD", "C:\\F.~CT", "C:\\SUB\\F.IDX", "C:\\..\\F.IDX", "F.IDX" };

constexpr uint32_t kJournalStart = 0x2D5A1C03u;

std::vector<uint8_t> journal_of(Input& in)
{
    uint32_t chain = kJournalStart;
    std::vector<uint8_t> j = journal::journal_head(chain);
    // The rest of the input goes to the log.
    int count = in.byte() % 17;
    for (int records = 0; records < count && !in.done(); ++records) {
        std::vector<uint8_t> r { static_cast<uint8_t>(1 + in.byte() % 3), static_cast<uint8_t>(in.byte() % 4) };
        if (r[0] == journal::kFileRecord) {
            put_dword(r, in.dword() % 0x20000);
            std::string path = kPaths[in.byte() % std::size(kPaths)];
            r.push_back(static_cast<uint8_t>(path.size()));
            r.insert(r.end(), path.begin(), path.end());
        } else if (r[0] == journal::kRangeRecord) {
            put_range(r, in);
        } else {
            put_dword(r, in.dword() % 0x20000);
            uint32_t tail = in.dword() % 0x20000;
            put_dword(r, tail);
            uint8_t by = in.byte() % 20;
            r.push_back(by);
            r.push_back(1 + in.byte() % 2);
            put_dword(r, in.byte() % 64); // the step
        }
        chain = cardfile::journal_record_checksum(chain, r);
        j.insert(j.end(), r.begin(), r.end());
        put_dword(j, chain);
        if (r[0] == journal::kShiftRecord) {
            // The shift's progress, a step in flight now and then, with its check mostly right; then
            // the step's slot.
            j.resize(j.size() + journal::shift_padding(static_cast<uint32_t>(j.size())), 0);
            uint32_t progress = in.dword() % 0x20000 | (in.byte() % 4 == 0 ? journal::kShiftInFlight : 0);
            put_dword(j, progress);
            put_dword(j, journal::progress_check(progress, chain) ^ (in.byte() % 8 == 0 ? 1u : 0u));
            uint32_t step = coding::get_u32(r, journal::kShiftStep);
            uint32_t slot
                = journal::kShiftSlots * journal::shift_slot_size(step, coding::get_u32(r, journal::kShiftTail));
            for (uint32_t i = 0; i < slot; ++i)
                j.push_back(in.byte());
        }
    }
    j.push_back(journal::kEndOfRecords);
    return j;
}

// A commit log: file, range and commit records, the commit records now and then naming the journal's
// change.
std::vector<uint8_t> log_of(Input& in)
{
    uint32_t chain = 0x51C0FFEEu;
    std::vector<uint8_t> log(journal::kLogMark, journal::kLogMark + journal::kMarkSize);
    put_dword(log, chain);
    for (int records = 0; records < 16 && !in.done(); ++records) {
        uint8_t kind = in.byte() % 3;
        std::vector<uint8_t> r { kind == 0 ? journal::kFileRecord
                : kind == 1                ? journal::kRangeRecord
                                           : journal::kCommitRecord,
            static_cast<uint8_t>(in.byte() % 3) };
        if (r[0] == journal::kFileRecord) {
            put_dword(r, in.dword() % 0x20000);
            r.push_back(0);
        } else if (r[0] == journal::kRangeRecord) {
            put_range(r, in);
        } else {
            put_dword(r, in.byte() % 2 == 0 ? kJournalStart : in.dword());
        }
        chain = cardfile::journal_record_checksum(chain, r);
        log.insert(log.end(), r.begin(), r.end());
        put_dword(log, chain);
    }
    return log;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& w = cardfile_fuzz::world();
    struct Base {
        std::vector<uint8_t> cardfile, companion;
    };
    static Base base = [&w] {
        // A cardfile of a few cards with lists, still open in shared mode so its companion table is on
        // disk, copied as it is.
        uint8_t s = 0;
        w.remove("BASE.CRD");
        w.remove("BASE.~CT");
        OPEN_CARDFILE(0x0303, w.handle, "C:\\BASE.CRD", w.card, &s);
        for (int i = 0; i < 5; ++i)
            ADD_CARD(w.handle, &s);
        auto read = [&w](const char* name) {
            std::ifstream in(w.dir + "/" + name, std::ios::binary);
            return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
        };
        Base b { read("BASE.CRD"), read("BASE.~CT") };
        CLOSE_CARDFILE(w.handle, &s);
        return b;
    }();
    Input in { data, size };
    std::vector<uint8_t> j = journal_of(in);
    std::vector<uint8_t> log = log_of(in);
    w.write("F.CRD", base.cardfile.data(), base.cardfile.size());
    w.write("F.~CT", base.companion.data(), base.companion.size());
    const uint8_t index[64] = { 1, 2, 3 };
    w.write("F.IDX", index, sizeof index);
    w.write("F.~CJ", j.data(), j.size());
    w.write("F.~CL", log.data(), log.size());
    uint8_t s = 0;
    OPEN_CARDFILE(0x0302, w.handle, "C:\\F.CRD", w.card, &s);
    if (s == 1) {
        cardfile_fuzz::walk_cards(w.handle, 64);
        CLOSE_CARDFILE(w.handle, &s);
    }
    w.remove("F.~CT");
    w.remove("F.~CJ");
    w.remove("F.~CL");
    return 0;
}
