// The system's file entry points, a thin face over the DOS file table (dos_file_table.h). They report
// failure as HFILE_ERROR (-1, or 0xFFFF for counts) and leave the DOS error code in last_dos_error().
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <cstdint>

constexpr HFILE HFILE_ERROR = -1;

// _lopen modes: the access in the low bits and the sharing mode above it, as in the DOS open-mode byte.
constexpr int16_t OF_READ = 0x0000;
constexpr int16_t OF_WRITE = 0x0001;
constexpr int16_t OF_READWRITE = 0x0002;
constexpr int16_t OF_SHARE_COMPAT = 0x0000;
constexpr int16_t OF_SHARE_EXCLUSIVE = 0x0010;
constexpr int16_t OF_SHARE_DENY_WRITE = 0x0020;
constexpr int16_t OF_SHARE_DENY_READ = 0x0030;
constexpr int16_t OF_SHARE_DENY_NONE = 0x0040;

// OpenFile actions, above the access and sharing bits.
constexpr UINT OF_PARSE = 0x0100;  // only fill in the full path
constexpr UINT OF_DELETE = 0x0200; // delete the file
constexpr UINT OF_VERIFY = 0x0400;
constexpr UINT OF_SEARCH = 0x0400;
constexpr UINT OF_CANCEL = 0x0800;
constexpr UINT OF_CREATE = 0x1000; // create the file, or empty it
constexpr UINT OF_PROMPT = 0x2000;
constexpr UINT OF_EXIST = 0x4000;  // open and close again: does the file exist?
constexpr UINT OF_REOPEN = 0x8000; // open the path kept in the OFSTRUCT

constexpr size_t OFS_MAXPATHNAME = 128;

// The record OpenFile fills in: its own length, whether the file is on a fixed disk, the DOS error of a
// failure, two reserved words (the file's packed date and time), and the full DOS path of the file.
struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    UINT nErrCode;
    BYTE reserved[4];
    char szPathName[OFS_MAXPATHNAME];
};
static_assert(sizeof(OFSTRUCT) == 136);
static_assert(offsetof(OFSTRUCT, nErrCode) == 2);
static_assert(offsetof(OFSTRUCT, szPathName) == 8);

// Opens, creates, deletes or checks a file by the flags above and records the outcome in the OFSTRUCT.
// Returns the handle (for OF_EXIST and OF_DELETE, a positive number once the file is closed or gone;
// for OF_PARSE, 0), or HFILE_ERROR with the DOS error in nErrCode. OF_SEARCH looks only at the name as
// given, and OF_PROMPT shows nothing: the program's own file routines search paths and ask the user.
HFILE OpenFile(const char* path, OFSTRUCT* record, UINT style);

// _llseek origins.
constexpr int16_t FILE_BEGIN = 0;
constexpr int16_t FILE_CURRENT = 1;
constexpr int16_t FILE_END = 2;

HFILE _lopen(const char* path, int16_t mode);
// Creates (or empties) a file for reading and writing; attribute 0 normal, 1 read-only, 2 hidden,
// 3 system (DOS attribute bits).
HFILE _lcreat(const char* path, int16_t attribute);
HFILE _lclose(HFILE file); // 0 on success
UINT _lread(HFILE file, void* buffer, UINT count);
UINT _lwrite(HFILE file, const void* buffer, UINT count); // a short count means the disk is full
int32_t _hread(HFILE file, void* buffer, int32_t count);
int32_t _hwrite(HFILE file, const void* buffer, int32_t count);
int32_t _llseek(HFILE file, int32_t offset, int16_t origin);
