// The system's file entry points, a thin face over the DOS file table (dos_file_table.h). They report
// failure as HFILE_ERROR (-1, or 0xFFFF for counts) and leave the DOS error code in last_dos_error().
#pragma once

#include "platform/types.h"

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
