// Reading many cards at once from the cardfile's record area and its companion table file.
#include "routines/std/record_scan.h"

#include "runtime/cardfile/cardfile_format.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/le_bytes.h"
#include "runtime/values/list_format.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace baslib {

namespace {

// A pool of piece buffers shared by every RecordArea and guarded by its mutex: let_go hands
// buffers back here, and take_piece hands them out again before it allocates anything new.
struct SparePieces {
    std::mutex mutex;
    std::vector<std::unique_ptr<uint8_t[]>> pieces;
};

SparePieces& spare_pieces()
{
    // Constructed once, on first use; the language guarantees that only one thread constructs it.
    static SparePieces spare;
    return spare;
}

// A piece's memory, every one as large as a whole piece so that any can be used again.
std::unique_ptr<uint8_t[]> take_piece()
{
    SparePieces& spare = spare_pieces();
    {
        std::lock_guard<std::mutex> lock(spare.mutex);
        if (!spare.pieces.empty()) {
            auto p = std::move(spare.pieces.back());
            spare.pieces.pop_back();
            return p;
        }
    }
    // The bytes start unset; piece() exposes only the first size bytes of a piece, and all of
    // those were read.
    return std::make_unique_for_overwrite<uint8_t[]>(RecordArea::kPieceBytes);
}

void give_back(std::unique_ptr<uint8_t[]> p)
{
    SparePieces& spare = spare_pieces();
    std::lock_guard<std::mutex> lock(spare.mutex);
    // A null pointer, from a slot that was never read, is dropped. Once 64 spares are held, any
    // further buffer is freed when p goes out of scope.
    if (p && spare.pieces.size() < RecordArea::kSparePieces)
        spare.pieces.push_back(std::move(p));
}

} // namespace

// One empty slot per piece, rounded up in 64 bits so that an end near 4 GB cannot overflow. An end
// of 600 KB gives (614400 + 262143) / 262144 = 3 slots.
RecordArea::RecordArea(HFILE file, uint32_t end)
    : m_file(file)
    , m_end(end)
    , m_pieces((uint64_t { end } + kPieceBytes - 1) / kPieceBytes)
{
}

const RecordArea::Piece* RecordArea::piece(uint32_t number)
{
    if (number >= m_pieces.size())
        return nullptr;
    if (m_pieces[number].bytes)
        return &m_pieces[number];
    // Reading one more piece past the 96 MB bound (384 full pieces) first sends every kept piece
    // back to the pool. Spans handed out earlier then no longer point at this area's bytes, which
    // is why record() keeps a copy.
    if (m_kept + kPieceBytes > kKeptBytes)
        let_go();
    uint32_t start = number * kPieceBytes;
    // The last piece may be short: with an end of 600 KB, piece 2 starts at 512 KB and asks for 88
    // KB.
    uint32_t want = std::min(kPieceBytes, m_end - start);
    Piece p { take_piece(), 0 };
    auto read = cardfile::io::read_at(m_file, start, { p.bytes.get(), want });
    if (!read) {
        give_back(std::move(p.bytes));
        return nullptr;
    }
    // A short read keeps what it got: a record inside it is still whole.
    p.size = *read;
    // The bound counts the bytes asked for, not the bytes a short read got.
    m_kept += want;
    m_pieces[number] = std::move(p);
    return &m_pieces[number];
}

RecordArea::~RecordArea() { let_go(); }

const uint8_t* RecordArea::address_of(uint32_t offset)
{
    if (offset >= m_end)
        return nullptr;
    const Piece* p = piece(offset / kPieceBytes);
    uint32_t at = offset % kPieceBytes;
    // An offset beyond what a short read returned counts as unreadable.
    return p && at < p->size ? p->bytes.get() + at : nullptr;
}

void RecordArea::let_go()
{
    for (auto& p : m_pieces) {
        give_back(std::move(p.bytes));
        p = {};
    }
    m_kept = 0;
}

std::span<const uint8_t> RecordArea::bytes(uint32_t offset, uint32_t length, std::vector<uint8_t>& joined)
{
    if (uint64_t { offset } + length > m_end)
        return {};
    uint32_t first = offset / kPieceBytes;
    // A zero length stays within the first piece. Offset 262140 with length 8 gives pieces 0 and
    // 1, so it takes the joining path.
    uint32_t last = length ? (offset + length - 1) / kPieceBytes : first;
    if (first == last) {
        const auto* p = piece(first);
        uint32_t at = offset - first * kPieceBytes;
        if (!p || uint64_t { at } + length > p->size)
            return {};
        return { p->bytes.get() + at, length };
    }
    // Each piece is copied out before the next is fetched, so a let_go inside piece() cannot drop
    // bytes that still have to be copied.
    joined.resize(length);
    uint32_t done = 0;
    for (uint32_t n = first; n <= last; ++n) {
        const auto* p = piece(n);
        // The offset within piece n, nonzero only for the first piece. In the example, piece 0
        // gives at 262140 and take 4, then piece 1 gives at 0 and take 4.
        uint32_t at = offset + done - n * kPieceBytes;
        uint32_t take = std::min(length - done, kPieceBytes - at);
        if (!p || uint64_t { at } + take > p->size)
            return {};
        std::memcpy(joined.data() + done, p->bytes.get() + at, take);
        done += take;
    }
    return joined;
}

CardEntries::CardEntries(HFILE table, uint32_t cards) : m_table(table), m_cards(cards) { }

std::span<const uint8_t> CardEntries::entry(uint32_t position)
{
    if (position >= m_cards)
        return {};
    uint32_t held = static_cast<uint32_t>(m_block.size() / cardfile::kCardEntrySize);
    if (position < m_first || position >= m_first + held) {
        // Blocks are aligned, so that a walk backwards reads each block once as well.
        m_first = position - position % kBlockEntries;
        uint32_t count = std::min(kBlockEntries, m_cards - m_first);
        m_block.resize(size_t { count } * cardfile::kCardEntrySize);
        if (!cardfile::io::read_all(m_table, cardfile::card_entry_offset(m_first), m_block)) {
            // Emptied so that held becomes 0 and the next call reads the block again.
            m_block.clear();
            return {};
        }
    }
    return { m_block.data() + size_t { position - m_first } * cardfile::kCardEntrySize, cardfile::kCardEntrySize };
}

// The record area is taken as the cardfile's bytes before its table offset, while card entries
// come from the table file.
StoredCards::StoredCards(const cardfile::HandleView& h, uint32_t record_length)
    : m_count(h.card_count())
    , m_record_length(record_length)
    , m_entries(h.table_file(), h.card_count())
    , m_area(h.file(), h.table_offset())
{
}

std::optional<StoredCards> StoredCards::of(const cardfile::HandleView& h, uint32_t record_length)
{
    StoredCards cards(h, record_length);
    cardfile::TableCounts counts { h.card_count(), h.picture_count(), h.list_count() };
    // All stored-list entries, 12 bytes each, are read into memory once; with no lists nothing is
    // read.
    cards.m_list_entries.resize(size_t { counts.lists } * cardfile::kListEntrySize);
    if (!cards.m_list_entries.empty()
        && !cardfile::io::read_all(h.table_file(), cardfile::list_entries_offset(counts), cards.m_list_entries))
        return std::nullopt;
    return cards;
}

std::span<const uint8_t> StoredCards::record(uint32_t position)
{
    auto e = m_entries.entry(position);
    if (e.empty())
        return {};
    // The card entry gives the record's offset, and every card's record has the same length.
    auto bytes = m_area.bytes(cardfile::get_u32(e, cardfile::kCardEntryRecordOffset), m_record_length, m_joined);
    // A copy of its own: reading a stored list may let go of the piece the record lies in.
    m_record.assign(bytes.begin(), bytes.end());
    if (bytes.empty())
        return {};
    return m_record;
}

std::span<const uint8_t> StoredCards::record_in_place(uint32_t position)
{
    auto e = m_entries.entry(position);
    if (e.empty())
        return {};
    // The span lies either in a kept piece or in m_joined, and the next call may replace either of
    // them.
    return m_area.bytes(cardfile::get_u32(e, cardfile::kCardEntryRecordOffset), m_record_length, m_joined);
}

void StoredCards::prefetch(uint32_t position)
{
    auto e = m_entries.entry(position);
    if (e.empty())
        return;
    // address_of reads the record's piece if needed, so a prefetch also brings that piece in from
    // the file; the prefetch itself is only a hint to the processor.
    if (const uint8_t* at = m_area.address_of(cardfile::get_u32(e, cardfile::kCardEntryRecordOffset)))
        __builtin_prefetch(at);
}

std::span<const uint8_t> StoredCards::stored_list(std::span<const uint8_t> cell, uint32_t room)
{
    namespace lf = tav::list_format;
    if (cell.size() < lf::kCellSize)
        return {};
    uint32_t number = cardfile::get_u32(cell, lf::kCellStoredList);
    // List numbers start at 1, and 0 names no list. The 64-bit product keeps a huge number from
    // wrapping past the check.
    if (number == 0 || uint64_t { number } * cardfile::kListEntrySize > m_list_entries.size())
        return {};
    std::span<const uint8_t> e { m_list_entries.data() + size_t { number - 1 } * cardfile::kListEntrySize,
        cardfile::kListEntrySize };
    uint32_t length = std::min(cardfile::get_u32(e, cardfile::kListEntryLength), room);
    return m_area.bytes(cardfile::get_u32(e, cardfile::kListEntryOffset), length, m_joined);
}

} // namespace baslib
