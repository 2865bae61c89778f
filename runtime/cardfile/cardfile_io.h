// The file services the cardfile engine uses, over the platform's DOS file layer. Reads and writes
// name their offset, because every cardfile operation works at known places of the cardfile, the
// companion table file and the index files; a short count is reported as it happened.
#pragma once

#include "platform/kernel/dos_error.h"
#include "platform/types.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace cardfile::io {

using kernel::DosError;
using kernel::DosResult;

// Opens an existing file for reading and writing with sharing allowed.
DosResult<HFILE> open_shared(const std::string& path);
// Opens an existing file for reading and writing, refusing every other opener (index files).
DosResult<HFILE> open_exclusive(const std::string& path);
enum class Create : uint8_t { Replace, NewOnly };
DosResult<HFILE> create(const std::string& path, Create mode);
void close(HFILE file);
DosResult<void> remove(const std::string& path);
bool exists(const std::string& path);
// The path in full DOS form ("D:\GAMES\LOTTO.CRD"), so that a later change of the current directory
// cannot make the companion table file unreachable; the path as given when it cannot be resolved.
std::string full_path(const std::string& path);

// Bytes read or written at an offset; fewer than asked at the end of the file or on a full disk. The
// file's position stays where it was: whoever reads or writes "here" sets it first.
DosResult<uint32_t> read_at(HFILE file, uint32_t offset, std::span<uint8_t> bytes);
DosResult<uint32_t> write_at(HFILE file, uint32_t offset, std::span<const uint8_t> bytes);
// Whole reads and writes: false unless every byte was transferred.
bool read_all(HFILE file, uint32_t offset, std::span<uint8_t> bytes);
bool write_all(HFILE file, uint32_t offset, std::span<const uint8_t> bytes);
// Reads and writes at the file's current position (the copy routine for the routine library).
DosResult<uint32_t> read_here(HFILE file, std::span<uint8_t> bytes);
DosResult<uint32_t> write_here(HFILE file, std::span<const uint8_t> bytes);
// A file's length: as the change in flight follows it (cardfile_io.h's watcher), or asked of the file.
DosResult<uint32_t> length(HFILE file);
DosResult<void> commit(HFILE file);
// Writes the file's data through to the disk with its size, not its times (a finished change).
DosResult<void> commit_data(HFILE file);

// Cuts or extends a file to `size` bytes (undoing a change that grew it).
DosResult<void> truncate(HFILE file, uint32_t size);
// Whether a host file exists, by host path: one cheap question asked before every lock.
bool host_file_exists(const std::string& host_path);
// The host path a DOS path names, existing or not; "" when its directory cannot be found.
std::string host_path_of(const std::string& path);

// Sees every write of the cardfile routines before it happens: the change journal keeps the bytes a
// write is about to replace. A watcher that answers false stops the write, which then fails.
class WriteWatcher {
public:
    virtual bool before_write(HFILE file, uint32_t offset, uint32_t length) = 0;
    // How a write it was told of went: `whole` when every byte was put.
    virtual void after_write(HFILE file, uint32_t offset, uint32_t length, bool whole) = 0;
    // How many bytes a file holds, when the watcher follows it; nothing otherwise (the file is asked).
    virtual std::optional<uint32_t> size_now(HFILE file) = 0;
    // The file's bytes [offset, offset + length), to read or write in place (a mapping of the file that
    // the watcher knows holds them; for a write it may first give the file room), or null: the bytes go
    // through the file services.
    virtual uint8_t* in_place(HFILE file, uint32_t offset, uint32_t length, bool write) = 0;

protected:
    ~WriteWatcher() = default;
};
// The watcher of the change in flight on this thread, or none; gives the previous one.
WriteWatcher* set_write_watcher(WriteWatcher* watcher);
// Tells the watcher of a write before it happens: a move of many chunks is announced once, whole.
bool announce_write(HFILE file, uint32_t offset, uint32_t length);
// How many writes have been announced for a file handle (wrapping round): whoever saw the same count
// before has seen every write the cardfile routines made to the file since. Cuts, writes at the file's
// position, and the handle's opening and closing count too, so that a count seen on one file never
// vouches for another given the same handle.
uint32_t write_count(HFILE file);

// What is known of each file, by file handle, for as long as no write of the cardfile routines came
// after it was learned (its write count has not moved since).
template<typename T>
class KnownWhileUnwritten {
public:
    void remember(HFILE file, const T& value) { m_known[file] = { write_count(file), value }; }
    void forget(HFILE file) { m_known.erase(file); }
    const T* find(HFILE file) const
    {
        auto known = m_known.find(file);
        return known != m_known.end() && known->second.first == write_count(file) ? &known->second.second : nullptr;
    }

private:
    std::map<HFILE, std::pair<uint32_t, T>> m_known;
};

// One attempt at a byte-range lock; the caller retries.
DosResult<void> lock(HFILE file, uint32_t offset, uint32_t length);
DosResult<void> unlock(HFILE file, uint32_t offset, uint32_t length);

} // namespace cardfile::io
