// Reading many cards at once: the card entries of the companion table file a block at a time, and the
// record area of the cardfile in large pieces, so that a search, a sort or an index walks thousands of
// cards with a handful of reads instead of one retrieval per card. The caller holds a lock that keeps
// other users from changing the cardfile while it reads.
#pragma once

#include "platform/types.h"
#include "runtime/cardfile/cardfile_format.h"
#include "runtime/cardfile/cardfile_handle.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace baslib {

// The record area of a cardfile, read in pieces of 256 KB as they are first needed and kept, so that
// records in any order (a sorted cardfile's records lie in the order they were added) cost one read per
// piece. When more than the memory bound has been read, the kept pieces are let go and read afresh.
class RecordArea {
public:
    RecordArea(HFILE file, uint32_t end);
    ~RecordArea();
    RecordArea(RecordArea&&) = default;
    RecordArea& operator=(RecordArea&&) = default;
    // The bytes [offset, offset + length); empty when they lie past the end or cannot be read. Bytes
    // that straddle two pieces are joined in `joined`, which must outlive the span.
    std::span<const uint8_t> bytes(uint32_t offset, uint32_t length, std::vector<uint8_t>& joined);
    // Where the byte at `offset` is held, reading its piece first; null when it cannot be read.
    const uint8_t* address_of(uint32_t offset);

    static constexpr uint32_t kPieceBytes = 256 * 1024;
    static constexpr uint64_t kKeptBytes = 96ull * 1024 * 1024;
    // Pieces the library keeps between searches, so that the next one does not ask the system for
    // fresh memory again (the library's work blocks).
    static constexpr size_t kSparePieces = 64;

private:
    struct Piece {
        std::unique_ptr<uint8_t[]> bytes; // not cleared first: every byte kept was read
        uint32_t size = 0;
    };
    const Piece* piece(uint32_t number);
    void let_go();

    HFILE m_file;
    uint32_t m_end;
    std::vector<Piece> m_pieces;
    uint64_t m_kept = 0;
};

// The 12-byte card entries of the companion table file, read a block at a time.
class CardEntries {
public:
    CardEntries(HFILE table, uint32_t cards);
    // The entry of a card position; empty when it cannot be read.
    std::span<const uint8_t> entry(uint32_t position);

    static constexpr uint32_t kBlockEntries = 4096;

private:
    HFILE m_table;
    uint32_t m_cards;
    uint32_t m_first = 0;
    std::vector<uint8_t> m_block;
};

// A cardfile's cards as stored: each card's record with the stored lists its detached lists name.
class StoredCards {
public:
    // Reads the stored-list entries; empty when they cannot be read.
    static std::optional<StoredCards> of(const cardfile::HandleView& h, uint32_t record_length);

    uint32_t count() const { return m_count; }
    uint32_t list_count() const { return static_cast<uint32_t>(m_list_entries.size() / cardfile::kListEntrySize); }
    // The card entry of a position.
    std::span<const uint8_t> entry(uint32_t position) { return m_entries.entry(position); }
    // The record of a position; empty when it cannot be read. It stays valid until the next call.
    std::span<const uint8_t> record(uint32_t position);
    // As record(), without a copy of its own: valid only until the next call of any kind, so for a
    // caller that reads no stored list meanwhile.
    std::span<const uint8_t> record_in_place(uint32_t position);
    // Asks the processor to fetch the record of a position ahead of its use: a sorted cardfile's
    // records lie all over the record area, and waiting for each in turn costs more than reading it.
    void prefetch(uint32_t position);
    // The stored list a detached list's cell names: at most `room` bytes of it (header and data);
    // empty when the cell names no stored list or it cannot be read. Valid until the next call.
    std::span<const uint8_t> stored_list(std::span<const uint8_t> cell, uint32_t room);

private:
    StoredCards(const cardfile::HandleView& h, uint32_t record_length);

    uint32_t m_count;
    uint32_t m_record_length;
    CardEntries m_entries;
    RecordArea m_area;
    std::vector<uint8_t> m_list_entries; // 12 bytes each
    std::vector<uint8_t> m_record;
    std::vector<uint8_t> m_joined;
};

} // namespace baslib
