// Find first / find next: the files of a directory whose names match a DOS wildcard pattern.
//
// The pattern is the last component of a DOS path ("D:\GAMES\*.CRD"); the directory part is resolved
// as any DOS path is (dos_path.h). Names are matched as short names (dos_short_names.h): a host name that
// is not a valid 8.3 name is found, reported and matched under its alias, and a pattern without
// wildcards also finds a host name it equals without regard to case.
//
// The attribute mask says which entries besides plain files are wanted: hidden (0x02), system (0x04)
// and directories (0x10) only when their bit is set; read-only and archive files always. The volume
// label is never reported (our drives have none). As on DOS, a directory other than a drive's root
// also lists "." and ".." when directories are wanted.
//
// A search takes its list of entries when it starts, in the byte order of the host names (after "." and
// ".."), so files made or removed during a search do not disturb it.
#pragma once

#include "platform/kernel/dos_date_time.h"
#include "platform/kernel/dos_error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kernel {

struct FoundFile {
    uint8_t attributes = 0;
    DosDateTime when;
    uint32_t size = 0;  // 4 GB - 1 for larger files
    char name[13] = {}; // the short name, zero-terminated, as DOS gives it
    std::string host_name;
};

// The state of one search. Callers keep it between find first and find next.
class FileSearch {
public:
    bool active() const { return m_next < m_found.size(); }

private:
    friend DosResult<FoundFile> dos_find_first(const char*, uint8_t, FileSearch&);
    friend DosResult<FoundFile> dos_find_next(FileSearch&);

    std::vector<FoundFile> m_found;
    size_t m_next = 0;
};

// Starts a search and gives its first entry. NoMoreFiles (18) when nothing matches, PathNotFound when
// the directory does not exist.
DosResult<FoundFile> dos_find_first(const char* pattern, uint8_t attribute_mask, FileSearch& search);
// The next entry of a search; NoMoreFiles after the last.
DosResult<FoundFile> dos_find_next(FileSearch& search);

} // namespace kernel
