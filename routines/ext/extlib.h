// EXTLIB: the extended routine library. Programs bind its routines by name at start-up; every routine
// is a C function with the upper-case name it is bound by.
//
// Argument forms as in BASLIB (routines/std/baslib.h): texts are const char*, output texts a capacity
// and a buffer, statuses a uint8_t* (1 = success), and the calling card window comes last. Data files
// are the DOS file handles of BASLIB's data-file routines, kept in a 32767 number passed by reference.
#pragma once

#include "platform/types.h"

#include <cstdint>

extern "C" {

// ---- Files, disks and data files ---------------------------------------------------------------------

// Copies a file through a 65536-byte buffer and gives the copy the source's time stamp. Status 1
// copied; 6 source access denied; 7 target access denied; 8 no memory; 9 the target could not be
// written in full; otherwise the system's error code. A failed copy leaves no partial target.
void COPY_A_FILE(const char* source, const char* target, uint8_t* status, HWND window);
// Creates a file only when none of that name exists. Status 1; 2 path not found; 3 exists; 4 other.
void CREATE_NEW_DATA_FILE(const char* name, uint16_t attributes, int16_t* handle, uint8_t* status, HWND window);
// Deletes a directory with everything below it; symbolic links inside are removed, never followed.
// Status 1; 2 a directory could not be entered or removed; 3 the path names no directory below a
// backslash.
void DELETE_DIRECTORY_TREE(const char* path, uint8_t* status, HWND window);
// Status 1; 2 bad drive letter or the drive cannot be read.
void GET_DISK_SPACE_AVAILABLE(
    const char* drive, int32_t* total_bytes, int32_t* free_bytes, uint8_t* status, HWND window);
// Status 1; 4 access denied; otherwise the system's error code (attributes 0).
void GET_FILE_ATTRIBUTES(const char* name, int16_t* attributes, uint8_t* status, HWND window);
// The calling program's directory, ending with a backslash.
void GET_HOME_DIRECTORY(uint16_t capacity, char* directory, HWND window);
// Status 1 locked; 2 locked by another user; 3 no file or invalid handle; 4 other failure.
void LOCK_A_DATA_FILE(int16_t* handle, const int32_t* length, const int32_t* start, uint8_t* status, HWND window);
// Reads the width of the type (low byte of the type word). Status 1; 2 the file ended first; 3 access
// denied; 4 invalid handle; 5 unknown type; other = the system's error code - 2.
void READ_FILE_VARIABLE(int16_t* handle, uint16_t type_word, void* variable, uint8_t* status, HWND window);
// Tab option (low byte): below 2 a tab is one blank, 2 tab stops every 5 columns, above 2 every 8.
// Status 1 line read; 2 end of file or end-of-file mark; 3 read error.
void READ_TABBED_LINE(int16_t* handle, uint16_t capacity, char* line, uint16_t tab_option, uint8_t* status,
    int16_t* length, int16_t* consumed, HWND window);
// Sets the cardfile lock attempts to retries + 1 and gives back the previous count less one.
void SET_CARDFILE_LOCK_RETRY(int16_t retries, int16_t* previous, HWND window);
// The value 0x08 stands for the archive bit. Status 1; 4 access denied; otherwise the system's code.
void SET_FILE_ATTRIBUTES(const char* name, uint16_t attributes, uint8_t* status, HWND window);
// Status 1 unlocked; 3 no file or invalid handle; 2 other failure.
void UNLOCK_A_DATA_FILE(int16_t* handle, const int32_t* length, const int32_t* start, uint8_t* status, HWND window);
// Status as READ_FILE_VARIABLE, 2 meaning fewer bytes written (disk full).
void WRITE_FILE_VARIABLE(int16_t* handle, uint16_t type_word, void* variable, uint8_t* status, HWND window);
// Writes the text and CR LF, compressing runs of blanks into tabs with tab stops. The capacity is not
// read. Status 1; 2 disk full; 3 write error; 4 access denied.
void WRITE_TABBED_LINE(int16_t* handle, uint16_t capacity, const char* line, uint16_t tab_option, uint8_t* status,
    int16_t* bytes_written, HWND window);

} // extern "C"
