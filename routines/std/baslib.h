// BASLIB: the standard routine library. Programs bind its routines by name at start-up; every routine
// is a C function with the upper-case name it is bound by.
//
// Argument forms: a text is const char*; an output text is its capacity (terminator included) followed
// by the buffer, and the routine writes at most capacity - 1 characters and a zero; a status is a
// uint8_t* that receives 1 for success and the routine's own failure codes from 2 on. The last argument
// of every routine is the card window from which the call is made; routines that do not need it ignore
// it. 32767 numbers are int16_t, 2-billion numbers int32_t, decimals double and check boxes one byte.
#pragma once

#include "platform/types.h"

#include <cstdint>

extern "C" {

// ---- Text -------------------------------------------------------------------------------------------
// Positions are 1-based character positions.

// Copies `count` characters of the source from `source_position` over the destination from
// `destination_position`, padding a short destination with blanks first. Status 1 all copied; 2 cut
// short by the capacity or the source's end; 3 bad source position; 4 bad destination position.
void COPY_TEXT_FROM_TEXT(const char* source, int16_t source_position, uint16_t capacity, char* destination,
    int16_t destination_position, int16_t count, uint8_t* status, HWND window);
// Compares up to `count` characters; mode 2 compares bytes, any other mode folds a-z to upper case.
// Status 1 equal; 2 A ends first; 3 B ends first; 4 A before B; 5 A after B. The difference position
// is the 1-based position in A of the first unequal character, 0 when equal.
void COMPARE_TEXT_TO_TEXT(const char* a, int16_t position_a, const char* b, int16_t position_b, int16_t count,
    uint16_t mode, int16_t* difference, uint8_t* status, HWND window);
// Status 1 found (position stored); 2 not found (position 0); 3 bad start.
void FIND_TEXT_IN_TEXT(const char* searched, int16_t start, const char* sought, uint16_t mode, uint8_t* status,
    int16_t* position, HWND window);
void GET_TEXT_OBJECT_LENGTH(const char* text, int16_t* length, HWND window);
void CONVERT_TO_UPPER_CASE(const char* source, uint16_t capacity, char* destination, HWND window);
void CONVERT_TO_LOWER_CASE(const char* source, uint16_t capacity, char* destination, HWND window);
// Stores the low byte of `code` at the position when 1 <= position < capacity; the terminator stays.
void PUT_ASCII_INTO_TEXT(uint16_t capacity, char* text, int16_t position, uint16_t code, HWND window);
// The byte at the position (0 to 255), or 0 when the position is 0 or above the capacity.
void GET_CHARACTER_S_VALUE(uint16_t capacity, char* text, int16_t position, int16_t* code, HWND window);

// ---- Numbers ----------------------------------------------------------------------------------------
// The readers never fail: a text that holds no number gives 0. The writers format through the run
// time's number formatter (places in the low byte; flags 0x01 right-align before the position, 0x02
// thousands separators, 0x04 currency sign, 0x08 exponent form, 0x10 no trailing zeros).

void TEXT_TO____32767(const char* text, int16_t position, int16_t* number, HWND window);
void TEXT_TO____2_BILLION(const char* text, int16_t position, int32_t* number, HWND window);
void TEXT_TO_DECIMAL(const char* text, int16_t position, double* number, HWND window);
void ___32767_TO_TEXT(const int16_t* number, uint16_t capacity, char* text, int16_t position, uint16_t places,
    uint16_t flags, HWND window);
void ___2_BILLION_TO_TEXT(const int32_t* number, uint16_t capacity, char* text, int16_t position, uint16_t places,
    uint16_t flags, HWND window);
void DECIMAL_TO_TEXT(const double* number, uint16_t capacity, char* text, int16_t position, uint16_t places,
    uint16_t flags, HWND window);
void NUMBER_TO_CHECKBOX(uint8_t* checkbox, int16_t number, HWND window);
void CHECKBOX_TO_NUMBER(const uint8_t* checkbox, int16_t* number, HWND window);
// Rounds the decimal in place to `places` decimals, halves away from zero.
void ROUND_A_NUMBER(double* number, int16_t places, HWND window);
// A pseudo-random number from 0 to `maximum`, from the library's one generator.
void GENERATE_A_RANDOM_NUMBER(int16_t maximum, int16_t* number, HWND window);

// ---- Dates and times --------------------------------------------------------------------------------
// A valid date has month 1-12, day 1-31 and year 1-32767 (the day is not checked against the month).

// Builds a date text (the text must hold 20 bytes). Style 1 "-", 2 "/", 3 long month names, others
// short names; the format orders the parts. Status 1 done; 2 invalid date (the text is unchanged).
void ASSEMBLE_DATE(int16_t day, int16_t month, int16_t year, uint16_t style, uint16_t format, char* text,
    uint8_t* status, HWND window);
// Reads a date; order 1 month day year, 3 year month day, others day month year. Status 1 valid; 2 not.
void UNASSEMBLE_DATE(
    const char* text, uint16_t order, int16_t* day, int16_t* month, int16_t* year, uint8_t* status, HWND window);
// days = day number of date 1 - day number of date 2. Status 1; 2 first date invalid; 3 second invalid.
void DAYS_BETWEEN_DATES(int16_t day1, int16_t month1, int16_t year1, int16_t day2, int16_t month2, int16_t year2,
    int32_t* days, uint8_t* status, HWND window);
// Status 1 done; 2 start date invalid; 3 result outside the years 1 to 32767.
void GET_NEW_DATE(int16_t day, int16_t month, int16_t year, const int32_t* days, int16_t* new_day, int16_t* new_month,
    int16_t* new_year, uint8_t* status, HWND window);
// Weekday 1 = Monday to 7 = Sunday.
void GET_THE_DATE(int16_t* weekday, int16_t* month, int16_t* day, int16_t* year, HWND window);
void GET_THE_TIME(int16_t* hours, int16_t* minutes, int16_t* seconds, HWND window);

// ---- Data files ------------------------------------------------------------------------------------
// A data file is its DOS file handle, kept by the program in a 32767 number passed by reference; a
// handle of 0 means no file. Open modes: 1 read, 2 write, 3 read and write.

void OPEN_DATA_FILE(const char* name, int16_t* handle, int16_t mode, uint8_t* status, HWND window);
void CREATE_DATA_FILE(const char* name, uint16_t attributes, int16_t* handle, uint8_t* status, HWND window);
void CLOSE_DATA_FILE(int16_t* handle, uint8_t* status, HWND window);
void READ_DATA_FILE(int16_t* handle, int16_t count, void* buffer, int16_t buffer_size, uint8_t* status,
    int16_t* bytes_read, HWND window);
void WRITE_DATA_FILE(
    int16_t* handle, const void* buffer, int16_t count, uint8_t* status, int16_t* bytes_written, HWND window);
// Method 1 from the start, 2 from the current position, 3 from the end.
void MOVE_FILE_POSITION(
    int16_t* handle, int32_t offset, int16_t method, int32_t* position, uint8_t* status, HWND window);
// Status 1 line read; 2 end of file; 3 read error.
void READ_TEXT_LINE(int16_t* handle, uint16_t capacity, char* line, uint8_t* status, int16_t* consumed, HWND window);
// Writes the text and a CR LF. Status 1 written; 2 disk full; 3 write error.
void WRITE_TEXT_LINE(int16_t* handle, const char* line, uint8_t* status, int16_t* bytes_written, HWND window);
void FILL_FILE_WITH_VALUE(int16_t* handle, int16_t count, uint16_t value, HWND window);
// Open a file found along the search path; the path found is written back into the name.
void OPEN_PATHED_DATAFILE(uint16_t capacity, char* name, uint16_t mode, int16_t* handle, uint8_t* status, HWND window);
void OPEN_PATHED_CARDFILE(
    uint16_t mode, void* cardfile, uint16_t capacity, char* name, void* card, uint8_t* status, HWND window);

// ---- Files, disks and directories ------------------------------------------------------------------

void DELETE_A_FILE(const char* name, uint8_t* status, HWND window);
void RENAME_A_FILE(
    int16_t unused1, int16_t unused2, const char* old_name, const char* new_name, uint8_t* status, HWND window);
void GET_FILE_TIME_AND_DATE(int16_t* handle, int16_t* seconds, int16_t* minutes, int16_t* hours, int16_t* day,
    int16_t* month, int16_t* year, uint8_t* status, HWND window);
void SET_FILE_TIME_AND_DATE(int16_t* handle, const int16_t* seconds, const int16_t* minutes, const int16_t* hours,
    const int16_t* day, const int16_t* month, const int16_t* year, uint8_t* status, HWND window);
void FIND_FIRST_FILE(const char* pattern, int16_t attribute_mask, uint16_t capacity, char* name, uint8_t* attributes,
    uint8_t* status, HWND window);
void FIND_NEXT_FILE(uint16_t capacity, char* name, uint8_t* attributes, uint8_t* status, HWND window);
// The directory of the calling program's module file followed by the file name.
void GET_FULL_PATH_NAME(uint16_t capacity, char* full_path, const char* name, HWND window);
void FIX_FILE_NAME_EXTENSION(uint16_t capacity, char* name, const char* extension, HWND window);
void GET_CURRENT_DISK(uint16_t capacity, char* drive, HWND window);
void SET_CURRENT_DISK(const char* drive, uint8_t* status, HWND window);
void GET_CURRENT_DIRECTORY(const char* drive, uint16_t capacity, char* directory, uint8_t* status, HWND window);
void SET_CURRENT_DIRECTORY(const char* directory, uint8_t* status, HWND window);
void MAKE_A_NEW_DIRECTORY(const char* directory, uint8_t* status, HWND window);
void REMOVE_A_DIRECTORY(const char* directory, uint8_t* status, HWND window);
void GET_COMMAND_LINE(uint16_t capacity, char* command_line, HWND window);

// ---- Cardfile maintenance ---------------------------------------------------------------------------
// The cardfile handle is the caller's 120-byte record, passed by reference.

// Finds the first card that matches the example card. Options: 0x0001 start after the current card;
// 0x0002 texts with regard to case; 0x0004 every criterion must match; 0x0008 texts must be equal;
// 0x0010 texts must begin with the example; 0x0020 backwards. FIND_A_CARD takes every object whose
// example value is not empty; FIND_CARD_USING_LIST the objects named in the text list `names` (a list
// header). The current card stays current and the example card shows the example again. Status 1
// found (number = its 1-based position); 2 not found; 3 no memory; 4 no criteria, bad handle or a card
// that could not be read.
void FIND_A_CARD(void* handle, void* card, int16_t options, int32_t* number, uint8_t* status, HWND window);
void FIND_CARD_USING_LIST(
    void* handle, void* card, const uint8_t* names, int16_t options, int32_t* number, uint8_t* status, HWND window);

// Sorts the cards by the fields a key list names (type word, capacity and list, in order of
// precedence). Options: 0x0001 the work file lies beside the cardfile; 0x0002 descending; 0x0004 texts
// with regard to case. Status 1 sorted; 2 no memory; 3 bad handle or a short read; 4 the new order not
// written; 6 not lockable; 7 a key unknown or of a type that cannot be a key; 8 no key; 9 keys wider
// than 65535 bytes or no work file.
void SORT_A_CARDFILE(
    void* handle, uint16_t type_word, uint16_t capacity, void* key_list, int16_t options, uint8_t* status, HWND window);

// Makes an index file of the cards by a key list, in the companion table file's directory under `name`
// (upper-cased in place, at most 12 characters). Options: 0x0001 equal keys allowed; 0x0002
// descending. Status 1 made; 2, 3, 7 as the sort; 4 descriptor not written; 5 bad handle; 6 not
// lockable; 8 equal keys not allowed; 9 index or work file not created; 10 the index exists.
void INDEX_A_CARDFILE(void* handle, uint16_t type_word, uint16_t capacity, void* key_list, int16_t options, char* name,
    uint8_t* status, HWND window);
// Status 1 selected (removed); 2 bad handle or not lockable; 3 no such index.
void SELECT_INDEX(void* handle, const char* name, uint8_t* status, HWND window);
void REMOVE_INDEX(void* handle, const char* name, uint8_t* status, HWND window);
// The first card whose key in the selected index is not below the example's. Status 1 equal key; 2 no
// equal key (the ID of the first greater key, or zero); 3 bad handle; 5 no index selected or readable.
void FIND_AN_INDEXED_CARD(void* handle, void* card, uint8_t* id, uint8_t* status, HWND window);
// Directions: 0 and 1 next, 2 previous, 3 first, higher the last. Status as the go-to; 2 no such card;
// 3 already at the first; 4 bad handle; 5 no index.
void GO_TO_AN_INDEXED_CARD(void* handle, int16_t direction, uint8_t* status, HWND window);
// Entry `number` (1-based, 0 counts as 1). Status as the go-to; 2 no such entry; 3 bad handle; 4 no index.
void GO_TO_INDEX_NUMBER(void* handle, int32_t number, uint8_t* status, HWND window);
// The last index position reached, 1-based.
void GET_CURRENT_INDEX__(int32_t* number, HWND window);

// Copies every card into a fresh cardfile that takes the old one's place under `name`, then opens it
// again in the handle as it was. Status 1 compacted; 2 compacted but kept under its temporary name;
// 3 not reopened; 4 the old cardfile not closed; 5 not lockable; 6 other users have it open; 7 the
// temporary cardfile not made; 8 bad handle; 9 a card not readable; 10 no memory; 11 a card not written.
void COMPACT_A_CARDFILE(void* handle, const char* name, uint8_t* status, HWND window);

// Locks through the run time's lock kinds. Status 1 done; 2 refused; 3 the cardfile is not open.
void LOCK_A_CARD(void* handle, uint8_t* status, HWND window);
void UNLOCK_A_CARD(void* handle, uint8_t* status, HWND window);
void LOCK_A_CARDFILE(void* handle, uint8_t* status, HWND window);
void UNLOCK_A_CARDFILE(void* handle, uint8_t* status, HWND window);
// Status 1 not protected; 2 to 5 protected, access level 0 to 3 granted; 6 not open.
void GET_CARDFILE_PROTECTION(void* handle, uint8_t* status, HWND window);
void PROTECT_CARDFILE(void* handle, uint8_t* status, HWND window);
// The protection dialog's procedure.
BOOL PROTECTPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The cardfile's size as it will stand when closed, its dead bytes and its picture count.
void GET_MORE_CARDFILE_INFO(void* handle, int32_t* size, int32_t* dead_bytes, int32_t* pictures, HWND window);
// The forced card ID (words 0x1111, 0x2222, 0x3333, 0x4444) and the cleared one.
void FORCE_A_CARD_ID(uint8_t* id, HWND window);
void CLEAR_A_CARD_ID(uint8_t* id, HWND window);

} // extern "C"
