// The change journal: a file beside the companion table file ("LOTTO.~CJ" beside "LOTTO.~CT") that holds
// its mark only while a change of a cardfile in use is in flight; between changes it is empty (or, kept
// by a handle that holds the cardfile alone, the mark's last byte is cleared), and a journal without its
// mark is no journal. It holds, before any of them changes, the
// original bytes of every range the change writes and each changed file's size, so that a change cut
// short (a program killed, a disk that stops) can be undone by whoever next takes a lock. The last record
// written is followed by a byte 0, which no record begins with: a cleared journal's file may still hold
// an earlier change's records after it.
//
// Layout: the 8-byte mark, the dword the checksum chain starts from, then records. Every record ends
// with a dword checksum chained over the previous record's checksum (the chain's start for the first)
// and the record's own bytes, so a record cut short, or bytes left from another journal, end the
// journal there. Every change starts its chain from a value of its own: records an earlier change left
// in the file never chain on to a later one's, even where its first records are byte for byte the same.
// The mark's last byte is written last, after everything else of the first records. A record that fails
// its checksum never had its change started: the write it guards comes only after the record is whole.
//
//   file record:  byte 1, byte file number, dword original size, byte path length, path bytes
//   range record: byte 2, byte file number, dword offset, dword length, the original bytes
//   shift record: byte 3, byte file number, dword offset, dword tail length, byte shift n, byte direction
//                 (1: the tail at the offset moves up by n, 2: the tail after offset + n moves down by n),
//                 dword step, its checksum; then, outside the checksum, 0 to 31 bytes that bring the
//                 slots to a multiple of 32 in the journal, a dword progress, a dword check of the
//                 progress, and two slots of min(step, tail length) bytes each
//
// A shift record stands for the bytes of a file's tail when it moves by a few bytes (a card entry
// inserted or removed). The tail moves in steps of `step` bytes, from the end that nothing overwrites
// first, and the progress dword says how many bytes have moved. At any moment the bytes the progress
// counts as moved are found n bytes from their place and the rest in place, so the move can be undone
// from wherever it stopped. When the step is a multiple of 32 bytes, the first step is shorter (0 to 31
// bytes) so that every later step's target begins on a multiple of 32 in the file. A step overwrites part of its own
// bytes as it goes, so before it starts its bytes are copied into a slot (the first for even steps, the second for odd
// ones) and the progress gets its top bit (this step is in flight); the next step's progress says the step before it is
// done, and its bytes go to the other slot. Whoever finds the top bit writes the slot to the step's target, which
// finishes the step however far it got. The progress and its check (the bitwise complement of progress
// xor the record's checksum) are stored together in one aligned 8-byte store; a pair that does not agree
// was never stored (a torn journal write left older bytes there), and counts as nothing moved. The undo
// goes back n bytes at a time and brings the progress down with it, so that an undo cut short can be
// taken up again. The records are undone from the last to the first.
//
// File number 0 is the cardfile, 1 the companion table file, 2 and up the index files named by path.
// A file's record comes before the first range record of that file.
#pragma once

#include <cstdint>
#include <vector>

namespace cardfile::journal {

constexpr uint8_t kMark[8] = { 'T', 'A', 'V', 'J', 'R', 'N', 'L', 2 };
constexpr uint32_t kMarkSize = 8;
constexpr uint32_t kChainStart = 8; // dword
constexpr uint32_t kRecordsStart = 12;
// A journal of the first layout: records right after the mark, the chain starting from 0.
constexpr uint8_t kFirstMark[8] = { 'T', 'A', 'V', 'J', 'R', 'N', 'L', 1 };
// A commit log's mark (see below).
constexpr uint8_t kLogMark[8] = { 'T', 'A', 'V', 'C', 'L', 'O', 'G', 1 };

// A journal's first bytes (or, with kLogMark, a commit log's): its mark and the value its chain starts from.
inline std::vector<uint8_t> journal_head(uint32_t chain_start, const uint8_t (&mark)[8] = kMark)
{
    std::vector<uint8_t> head(mark, mark + kMarkSize);
    for (int i = 0; i < 4; ++i)
        head.push_back(static_cast<uint8_t>(chain_start >> (8 * i)));
    return head;
}
constexpr uint8_t kEndOfRecords = 0; // follows the last record written

constexpr uint8_t kFileRecord = 1;
constexpr uint8_t kRangeRecord = 2;
constexpr uint8_t kShiftRecord = 3;

constexpr uint32_t kRecordKind = 0;      // byte
constexpr uint32_t kRecordFile = 1;      // byte
constexpr uint32_t kFileSize = 2;        // dword, file record
constexpr uint32_t kFilePathSize = 6;    // byte, file record
constexpr uint32_t kFilePath = 7;        // path bytes, file record
constexpr uint32_t kRangeOffset = 2;     // dword, range record
constexpr uint32_t kRangeLength = 6;     // dword, range record
constexpr uint32_t kRangeBytes = 10;     // original bytes, range record
constexpr uint32_t kShiftOffset = 2;     // dword, shift record
constexpr uint32_t kShiftTail = 6;       // dword, shift record
constexpr uint32_t kShiftBy = 10;        // byte, shift record
constexpr uint32_t kShiftDirection = 11; // byte, shift record
constexpr uint32_t kShiftStep = 12;      // dword, shift record
constexpr uint32_t kShiftSize = 16;      // the checksummed bytes
constexpr uint8_t kShiftUp = 1;
constexpr uint8_t kShiftDown = 2;
constexpr uint32_t kChecksumSize = 4;
constexpr uint32_t kShiftProgressSize = 8;       // progress and its check, after the padding
constexpr uint32_t kShiftInFlight = 0x80000000u; // the progress's top bit: a step's bytes are in the slot

// The bytes between a shift record's checksum, which ends at `checksum_end` in the journal, and its
// progress dword: the slots after the progress and its check begin on a multiple of 32.
constexpr uint32_t shift_padding(uint32_t checksum_end) { return (32 - (checksum_end + 8) % 32) % 32; }
// The size of one of a shift record's two slots.
constexpr uint32_t shift_slot_size(uint32_t step, uint32_t tail) { return step < tail ? step : tail; }
constexpr uint32_t kShiftSlots = 2;
// The check stored beside a progress value.
constexpr uint32_t progress_check(uint32_t progress, uint32_t record_checksum) { return ~(progress ^ record_checksum); }

constexpr uint8_t kCardfileNumber = 0;
constexpr uint8_t kCompanionNumber = 1;
constexpr uint8_t kFirstIndexNumber = 2;

// The journal's extension, in place of the companion table file's ".~CT".
constexpr const char* kExtension = ".~CJ";

// The commit log ("LOTTO.~CL"): when changes flush, a handle that holds its cardfile alone does not
// flush the cardfile and companion table file after every change. It writes what each change left in
// them to the log instead, and flushes the log alone; the files are flushed only now and then (a
// checkpoint), after which the log starts again. So a change costs two flushes (its journal before,
// the log after) instead of four. After a power loss the log's changes, replayed in order over what the
// disk kept, give back every change it holds, and a journal whose change the log holds is not undone.
// Index files are flushed with every change, as before, and never appear in the log.
//
// Layout: the 8-byte log mark, the dword the chain starts from (new at every checkpoint), then the
// records of one change after another, chained as in the journal: for each file the change wrote, a
// file record (its size after the change) and range records (the bytes after the change), then the
// change's commit record. Records after the last commit record belong to no change.
//
//   commit record: byte 4, byte 0, dword the value the chain of the change's journal started from
constexpr uint8_t kCommitRecord = 4;
constexpr uint32_t kCommitChange = 2; // dword, commit record
constexpr uint32_t kCommitSize = 6;   // the checksummed bytes
constexpr const char* kLogExtension = ".~CL";

} // namespace cardfile::journal
