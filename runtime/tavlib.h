// TAVLIB: the run-time library's exported routines. Every routine is a C function with the exact
// upper-case name the run time defines, so programs and the routine libraries bind to it by name.
//
// Argument forms: far pointers to data are real pointers here (the library turns them into far
// pointers where a record keeps them); a text is const char*; an output text is a capacity followed by
// the buffer; a list is a type word, a capacity and the list; a status is a uint8_t*.
#pragma once

#include "platform/types.h"

#include <cstdint>

struct DRAWITEMSTRUCT;

// The paint and destroy procedures of a display object drawn by its owner: (window, device context
// or 0, the object, the caller's data); and the test procedure of DELDISPLAYUNKNOWNOBJECT.
using DisplayObjectProc = void (*)(HWND window, HDC dc, void* object, uint32_t data);
using DisplayObjectTestProc = int16_t (*)(HWND window, void* object, uint32_t data, uint32_t value);

extern "C" {

// ---- Memory blocks -------------------------------------------------------------------------------

// A zero-filled block of at least `size` bytes, locked for its whole life, or null when there is no
// memory (nothing is reported to the user). A size of 0 gives null.
void* TAVALLOC(uint32_t size);
// Frees the block that holds `ptr` (any address inside it). Null, an address no block holds and a
// block already freed are ignored.
void TAVDEALLOC(void* ptr);
// A zero-filled block of up to 65536 bytes: `paragraphs` 16-byte paragraphs, at most 4096; under
// memory pressure a smaller block sized by what the system reports free, or null.
void* TAVALLOCVAR(uint16_t paragraphs);
// Resizes the block that holds `ptr` and returns its start (growth zero-filled; the block may move).
// When the resize fails the old block is returned unchanged; callers detect that by comparing
// TAVMEMSIZE with what they asked. A pointer that names no block is returned unchanged.
void* TAVREALLOC(void* ptr, uint32_t size);
// The size the system reports for the block that holds `ptr` (at least what was asked), or 0.
uint32_t TAVMEMSIZE(void* ptr);

// ---- Card designs --------------------------------------------------------------------------------
// A card is its card descriptor: the card design followed by its data area, in a registered block.
// Unknown cards are followed to the card they stand for; a card that cannot be read gives nothing.

// The card's width and height from its card record; in a line-unit card the height in pixels of the
// system font. Both 0 when there is no card.
void GET_CARD_DIM(void* card, uint16_t* width, uint16_t* height);
// The variable of `object` in the card's data area; for a detached list the list header in its own
// block, allocated on first use. Null when the variable does not lie inside the card (or no memory).
void* LC_CARD_GET_DATA_PTR(void* card, void* object);
// The first binding of the card bound to `object` (an object record or display entry of that card)
// whose type is the low byte of `types`, or its high byte when that is not 0. Null when none.
void* LC_GET_DESC_BOUND(uint16_t types, void* card, void* object);
// The block of the detached list whose object record and list cell are given, allocated on first use
// (null when no memory); for any other object the cell argument unchanged.
void* ALLOC_CARDDESC_LIST(void* object, void* cell);

// ---- Card records --------------------------------------------------------------------------------

// Clears the card: frees the blocks of its detached lists (except blocks shared with another card's
// list), zero-fills the data area, gives inline lists their capacities and templated texts their
// initial values.
void DO_CLEAR_CARD(void* card);
// The same clear, for the program and the routine libraries.
void CLEAR_CARD_VAR(void* card);
// Stores a card ID (8 bytes) and a text, cut to 79 characters, in an 88-byte card-link variable.
void SET_CARD_LINK(void* link, const uint8_t* card_id, const char* text);
// Copies the card ID (8 bytes) and the text (the buffer must hold 80 bytes) out of a card link.
void GET_CARD_LINK(void* link, uint8_t* card_id, char* text);
// Copies the variables of one card into another: the whole data area when both have the same
// arrangement, else the variables whose names, types and list forms match. Detached lists are copied
// into the target's own blocks. An unknown target without a card is pointed at the source.
void COPY_CARD_TO_CARD(void* target, void* source);
// A kind byte of 0x10 means a card; any other value a list card whose slot is given by the number.
// The source card (or the copy in the source slot) is copied into the target card, or a copy of it
// is put into the target slot of a list card (number 0 leaves a list card alone).
void ASSIGN_CARD_TO_CARD(uint8_t target_kind, void* target, uint16_t target_number, uint8_t source_kind, void* source,
    uint16_t source_number);
// List cards (17 bytes): `first` receives 0 and `count` the highest slot number in use.
void GET_LISTCARD_INFO(void* list_card, uint16_t* first, uint16_t* count);
// The card copy in slot `number`, or an unknown card without a card when the slot is empty.
void* GET_LISTCARD_PTR(void* list_card, uint16_t number);
// Makes slot `number` free by moving the copies in it and above up by one slot.
void INSERT_LISTCARD_PTR(void* list_card, uint16_t number);
// Removes the copy in slot `number` (clearing and freeing it) and moves those above down by one.
void DELETE_LISTCARD_PTR(void* list_card, uint16_t number);

// ---- Lists ----------------------------------------------------------------------------------------
//
// A list argument is a type word (low byte: element type 4, 5, 6 or 7; high byte: storage kind 0 for a
// list reference, 1 for a list cell, 2 for the list header itself), the caller's capacity (items for
// number lists, data bytes for text lists; 80-byte items for text list references) and the list
// variable. Items are numbered from 1. A list without a block reads as empty and ignores changes; a
// list cell gets its block on first use.

// The current item (index + 1 while the index is below the count, else the index) and the count of a
// list header; both 0 for a null header.
void GET_LIST_INFO(const void* header, uint16_t* current, uint16_t* count);
// Inserts an empty item at `item` (0 counts as 1), padding with empty items when it lies beyond the
// end. Returns 1, or 0 when the item exceeds the header's capacity or the data would not fit.
int16_t INSERT_LIST_ITEM(uint16_t type_word, uint16_t capacity, void* list, uint16_t item);
// Removes an item when 1 <= item <= count (returns 1), keeping the current and top items in the list.
int16_t DELETE_LIST_ITEM(uint16_t type_word, uint16_t capacity, void* list, uint16_t item);
// Stores a value as the item (0 counts as 1), padding first: a number by its width, a text up to its
// first byte below 14 that is no tab mark, cut to what fits. Returns 1 when stored, else 0.
int16_t REPLACE_LIST_VAR(const void* value, uint16_t type_word, uint16_t capacity, void* list, uint16_t item);
// The address of an item (0 counts as 1), or of the end of the data when the item lies beyond the end.
void* GET_LIST_DATA_PTR(uint16_t type_word, uint16_t capacity, void* list, uint16_t item);
// As GET_LIST_DATA_PTR, after padding the list with empty items so that the item exists.
void* GET_LIST_VARDATA_PTR(uint16_t type_word, uint16_t capacity, void* list, uint16_t item);
// Sizes the block of a list reference for `count` elements of its type (0 frees it). Mode 2 takes as
// large a block as there is when the whole cannot be had. The count obtained is stored at `obtained`.
void SET_LIST_SIZE(void* reference, uint16_t count, uint8_t mode, uint16_t* obtained);
// Copies the source list into the target (same element type only), or, for a list-reference target,
// points it at the source's block, which it then shares without owning.
void SET_LIST_PARAM(uint16_t target_type, uint16_t target_capacity, void* target, uint16_t source_type,
    uint16_t source_capacity, void* source);

// ---- Value and text conversion --------------------------------------------------------------------

// Writes a value of type 4, 5, 6 or 7 as text into `out` (at most size - 1 characters and a zero) and
// returns the length written, the zero included; 0 for other types. The format word's high byte is the
// digit count, its low byte the flags (0x02 thousands separators, 0x04 currency symbol, 0x08 exponent
// form, 0x10 free format).
uint16_t VAR2STRING(uint16_t type_word, uint16_t format, const void* value, uint16_t size, char* out);
// Reads a number of type 4, 5 or 6 from a text into `value` and returns the bytes of text read.
uint16_t STRING2NUMBER(uint16_t type_word, void* value, const char* text);

// ---- Cardfiles -----------------------------------------------------------------------------------
// A cardfile handle is the caller's 120-byte record, zero-filled before its first use. Statuses are
// stored through the last argument; 1 is success.

// Opens a cardfile. mode: low byte 1 open or create, 2 open only, 3 create replacing, 4 create only
// when missing, 5 open with the stored design (card is then an unknown card that receives it); high
// byte options 0x01 allow a mapped design and the older version, 0x02 shared, 0x04/0x80 no pictures.
// Status 1 opened, 2 not found, 3 disk full, 4 not a cardfile, 5 design does not fit, 6 no memory,
// 7 password refused, 8 exists or cannot be created, 9 locked by another user, 10 other failure.
void OPEN_CARDFILE(uint16_t mode, void* handle, const char* path, void* card, uint8_t* status);
// Status 1 closed, 4 not open, 7 locked by another user (the handle is closed all the same).
void CLOSE_CARDFILE(void* handle, uint8_t* status);
// The number of attempts for each lock request (8192 at first); returns the previous count.
uint16_t SET_LOCK_RETRY_COUNT(uint16_t count);
// 0 when the handle is open and its access level is at least `level`; 8 not open; 9 level too low.
uint16_t CHECK_CARDFILE_HANDLE(void* handle, uint16_t level);
// Lock kinds: 0 the current card's entry, 1 the header, 2 the whole cardfile. 1 locked, 0 not.
uint16_t LOCK_CARDFILE_HANDLE(void* handle, uint16_t kind);
uint16_t UNLOCK_CARDFILE_HANDLE(void* handle, uint16_t kind);
// Shared mode: re-reads the header's counts and flags into the handle.
void REFRESH_CARDFILE_HANDLE(void* handle);
// Writes the handle's counts and flags to the cardfile's header.
void CARDFILE_WRITE_TABLE_INFO(void* handle);
// 4 x (pictures + 2) + 12 x (cards + stored lists).
uint32_t GET_CARDFILE_TABLE_SIZE(void* handle);
// File offset of picture block k (1-based), or 0.
uint32_t GET_CARDFILE_IMAGE_FPTR(void* handle, uint32_t picture);
// Copies count bytes from one open file's position to another's: 1 copied, 2 write failed, 4 read
// failed.
uint16_t TRANSFER_DOSFILE_DATA(HFILE source, HFILE target, uint32_t count);

// Card operations on the handle's position, through the card descriptor given to OPEN_CARDFILE.
// Status 1 done, 2 write failed (disk full), 3 no memory, 4 no card at the position, 5 not open,
// 6 access level too low, 8 other failure, 9 locked by another user.
void ADD_CARD(void* handle, uint8_t* status);
void REPLACE_CARD(void* handle, uint8_t* status);
void DELETE_CARD(void* handle, uint8_t* status);
void RETRIEVE_CARD(void* handle, uint8_t* status);
// Moves the position. mode 1 next, 2 previous, 3 first, 4 after the last, 5 card number `target`
// (1-based, 0 as 1), 6 the card whose ID `target` points to. position receives the new 1-based
// position. Status 1 on a card, 2 after the last, 3 no previous, 4 no such card, 5 not open, 7 no
// memory, 16 locked by another user.
void GOTO_CARDFILE_CARD(uint16_t mode, void* handle, uintptr_t target, uint32_t* position, uint8_t* status);
void GOTO_CARDFILE_ID(uint16_t mode, void* handle, uintptr_t target, uint32_t* position, uint8_t* status);
// The 8-byte ID of the card at the position.
void GET_CARD_ID(void* handle, uint8_t* id, uint8_t* status);
// The ID the next added card will receive; 8 zero bytes when the handle is not open.
void GET_NEXT_CARD_ID(void* handle, uint8_t* id);
// The card count and the 1-based position; both 0 when not open or the header cannot be locked.
void GET_CARDFILE_INFO(void* handle, uint32_t* count, uint32_t* position);

// ---- Edit control -----------------------------------------------------------------------------------

// The window procedure of the class "TAVEDIT": text fields, number fields and lists shown as text.
// The window is created with the address of {card, cardfile handle, object record} (three far
// pointers) as its creation data.
LRESULT EDITCONTROLPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Pictures ------------------------------------------------------------------------------------
// Pictures are kept in the system's own picture format, in picture files and as picture blocks in
// cardfiles, numbered from 1. A picture source descriptor (30 bytes) says where a picture comes from
// and which part of it to show; GET_CARDFILE_PCID fills one for a picture of a cardfile.

// Writes the bitmap as a picture at the file's position; the length written, 0 on failure (the
// position then stays where it was).
uint32_t SAVE_DIB_PNT(HFILE file, HBITMAP bitmap, HDC hdc);
// The bitmap of the picture at the file's position, or 0 when there is none that fits.
HBITMAP LOAD_DIB_PNT(HFILE file, HDC hdc);
// The bitmap of the picture a descriptor names, or 0.
HBITMAP GET_IMG_BITMAP(HDC hdc, const void* descriptor);
// Fills the descriptor for picture k of the cardfile and leaves the cardfile at its data: 1; 0 when
// k is 0 or above the picture count, or the picture cannot be read.
uint16_t GET_CARDFILE_PCID(void* handle, uint32_t picture, void* descriptor);
// Adds the bitmap as a picture; its number goes to `picture`. 1 added, 0 failed.
uint16_t ADD_CARDFILE_BITMAP(HDC hdc, void* handle, HBITMAP bitmap, uint32_t* picture);
// Adds `length` bytes of picture data from the source file's position; the new number, or 0.
uint32_t ADD_CARDFILE_IMAGE(void* handle, HFILE source, uint32_t length);
// Copies a picture of one cardfile into another; its number there goes to `target_picture`. 1 or 0.
uint16_t TRANSFER_CARD_IMAGE(void* target, void* source, const uint32_t* source_picture, uint32_t* target_picture);
// Copies the pictures that the cardfile's design carries into the cardfile (done when a cardfile is
// created); 0 when any could not be added.
uint16_t TRANSFER_CARD_RESOURCES(void* handle);
// Stores the picture a descriptor names in the cardfile and its number in a picture variable of a
// card (4 bytes). 1 or 0.
uint16_t ASSIGN_FONT_IMG_VAR(HDC hdc, void* handle, const void* descriptor, uint32_t* variable);

// Draw the descriptor's shown part at (x, y), cut to width x height; the first word is the caller's.
// The transparent form leaves the target showing through the picture's white pixels.
void DISPLAY_IMAGE(
    uint16_t caller, HDC hdc, const void* descriptor, int16_t x, int16_t y, int16_t width, int16_t height);
void DISPLAY_TRANSPARENT_IMAGE(
    uint16_t caller, HDC hdc, const void* descriptor, int16_t x, int16_t y, int16_t width, int16_t height);
// As DISPLAY_IMAGE for a picture variable: kind 1 a descriptor, kind 2 a picture of a cardfile.
void DISPLAY_IMAGE_VAR(
    uint16_t caller, HDC hdc, const void* variable, int16_t x, int16_t y, int16_t width, int16_t height);
// Picture buttons. Sizes carry the width in the high word and the height in the low word; positions
// x in the high word and y in the low word.
void DRAW_BUTTON_BORDER(HDC hdc, int16_t left, int16_t top, uint32_t size);
void DEPRESS_BUTTON(HDC hdc, uint32_t position, uint32_t size);
void UNPRESS_BUTTON(HDC hdc, uint32_t position, uint32_t size);
// Lets the user give a picture object its picture: pasted from the clipboard into the cardfile, or
// chosen among the cardfile's pictures (only those when the object's flag byte has 0x08). The owner
// window owns the dialogs and messages. 1 when the variable (a picture number) received a picture.
uint16_t ADD_CARD_IMAGE(HWND owner, const void* card, const void* object, uint32_t* variable, void* handle);
// The procedures of the choice dialog (101) and of the dialog that leafs through the pictures (102).
BOOL GETIMG_DBOX1_PROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL GETIMG_DBOX2_PROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// ---- Card windows, object controls, display objects, fonts and colours ---------------------------
//
// A card is shown in a window of the program: one child window per object, kept in a card instance
// in the window's chain (its first window word). The card windows start themselves on first use:
// the run time's font file, the system fonts and the line unit measured from the system font.

// The run time's system font ("Tavrel System Font", bold, height 14) and its logical-font record.
HFONT GET_HSYSTEM_FONT();
void* GET_SYSTEM_LOGFONT();
// A new font from a font record (logical font and colour), or the system font when there is no record
// or the font cannot be made. The record's colour, or 0xFF000000 for none, is stored at `colour`.
HFONT GETTAVFONTHANDLE(const void* record, uint32_t* colour);
// Deletes a font from GETTAVFONTHANDLE unless it is the system font.
void DELTAVFONTHANDLE(HFONT font);
// The 54-byte font record stored at a file position of an open cardfile, in one buffer the run time
// keeps (the next call overwrites it); null when there is none.
void* SET_FILE_FONT(uint32_t position, void* cardfile);
// A brush from a 16-byte colour set: solid when bytes 4-15 are all 0xFF, else the 8 x 8
// pattern of foreground and background colours. 0 when none could be made.
HBRUSH CREATECOLORBRUSH(const uint8_t* colours);
// Fills the caption bar of a child window whose frame the program paints, and writes its text.
void DRAWCHILDWINDOWBORDER(HWND window, int16_t active);

// Shows a card in a window. flags 0 shows (creates the controls, or refreshes and realigns them),
// 1 paints the display texts and pictures on `dc`, 2 refreshes existing controls. The cardfile
// handle is 0 (or all ones) without a cardfile. Returns the card instance, or null.
void* DISPLAYCARD(uint16_t flags, uint16_t display_options, void* card, uintptr_t cardfile, HWND window, HDC dc);
// Runs one object's creator; the object is its address within the card's segment (16 bits).
void DISPLAYCARDDESC(
    uint16_t object, uint16_t flags, uint16_t display_options, void* card, uintptr_t cardfile, HWND window, HDC dc);
// Removes the card's instance from the window's chain; the controls are left alone.
void DESTROYCARD(void* card, HWND window);
// Mode 1 destroys the card's controls and instance; other modes disable its controls. 1 when the card
// had an instance in the window.
int16_t DEACTIVATECARD(uint16_t mode, void* card, HWND window);
void DEACTIVATEALLCARDS(uint16_t mode, HWND window);
// Inactivity of a shown card: mode 2 fields inert, 3 the mark 0x4000, others active.
void ACTIVATECARD(HWND window, uint16_t mode, void* card);
void* LC_LOCATE_WINDOW_CARD(void* card, HWND window);
HWND SET_TAVLIB_MAIN(HWND window);
HWND SET_TAVLIB_CURRENT(HWND window);
// Index in the low word, value in the high word.
uint32_t SET_INTERNAL_FLAG(uint16_t index, uint16_t value);
void INITCARDPROCS(uint16_t unused);

// The program's card window calls these for owner-drawn controls and command notifications.
void DRAWCARDOBJECT(HWND card_window, uint16_t id, const DRAWITEMSTRUCT* item);
int16_t PROCESSCARDOBJECT(HWND card_window, uint16_t id, uint16_t code, HWND control, void* event_link);
// The card ID (8 bytes) and text (80 bytes) of the card link clicked last.
void GET_CHOSEN_LINK(uint8_t* card_id, char* text);

// The subclass procedures of the object controls.
LRESULT IMAGESUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT NUMBERLISTSUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TEXTLISTSUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT NUMBERDROPSUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TEXTDROPSUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CHECKSUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT LINKSUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT BUTTONSUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Display objects: each returns the stored 32-byte object, or null when no memory.
void* ADDDISPLAYTEXTOBJECT(HWND window, int16_t left, int16_t top, int16_t right, int16_t bottom, uintptr_t text,
    uint16_t text_flags, HINSTANCE module, const void* font);
void* ADDDISPLAYVAROBJECT(HWND window, int16_t left, int16_t top, int16_t right, int16_t bottom, const void* value,
    uint16_t type_flags, uint16_t format, const void* font);
void* ADDDISPLAYLINEOBJECT(
    HWND window, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t mode, const uint8_t* colour, uint16_t pen);
void* ADDDISPLAYBOXOBJECT(HWND window, int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t fill,
    uint16_t rop, const uint8_t* colour, uint16_t pen);
void* ADDDISPLAYELLIPSEOBJECT(HWND window, int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t fill,
    uint16_t rop, const uint8_t* colour, uint16_t pen);
void* ADDDISPLAYPICOBJECT(
    HWND window, int16_t left, int16_t top, int16_t right, int16_t bottom, const void* picture, uint16_t kind);
void* ADDDISPLAYUNKNOWNOBJECT(HWND window, int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t cover,
    uint32_t data, DisplayObjectProc paint, DisplayObjectProc destroy);
int16_t DELDISPLAYUNKNOWNOBJECT(HWND window, DisplayObjectProc key, uint32_t value, DisplayObjectTestProc test);
void DRAWWINDOWOBJECTS(HWND window, void* block, HDC dc);
void DRAWWINDOWOBJECTTEXT(HDC dc, void* object, int16_t fit);
void DRAWWINDOWOBJECTVAR(HDC dc, void* object, int16_t first_draw);
void DRAWWINDOWOBJECTLINE(HDC dc, void* object);
void DRAWWINDOWOBJECTBOX(HDC dc, void* object);
// Centres a rectangle (left, top, right, bottom) on the screen (null window), the window's client
// area (flags 0x0001) or its rectangle; flags 0x0002 writes only the centre point into right, bottom.
void CENTERCOORDINATES(HWND window, uint16_t flags, int16_t* rect);

// Card input. Runs the modal input loop of a shown card until 0x1000 arrives or the task quits; the
// event link says what ended it. Flags 0x0004 make fields, lists, check boxes and pictures inert,
// 0x0800 turns function keys and Ctrl+letters into menu commands.
void EDITCARD(HWND window, uint16_t flags, void* card, void* object_link, uint8_t* event_link);
// Waits for a menu choice (mode 1: without opening the menu by the Alt key first).
void GET_MENU_INPUT(HWND window, uint16_t mode, uint8_t* event_link);

// Card input: moving the focus between a card's objects.
// Tab and Shift+Tab in a card window: in design order when the card asks for it, else by position.
void PROCESSCARDTAB(HWND card_window);
void PROCESSCARDBACKTAB(HWND card_window);
// Direction 2 next, 3 previous; 1 when the control's card moves its focus in design order (done).
int16_t PROCESSCARDORDER(HWND card_window, HWND control, uint16_t direction);
// Clicks the first child with style bit 0x0001 (the default push button) by the space key; its answer.
LRESULT PROCESSCARDENTER(HWND card_window);
// Focuses the control; a plain push button becomes the default push button.
void SETCARDOBJECTFOCUS(HWND control);
// The control of the card's object at `object` (offset from the start of the card), or 0.
HWND GETCARDOBJECTHANDLE(HWND card_window, void* card, uint16_t object);
void SETCURRENTOBJECT(HWND card_window, void* card, uint16_t object);

// Message handler tables (window word 8). Installs a handler: message 0x0113 (timer) starts a timer
// of the window with the first value as interval and a number issued per window from 1; another
// message replaces its existing entry (key-down: only one with the same three values). 1 when done.
int16_t ACTIVATE_EVENT_MSG(
    HWND window, uint16_t message, uint16_t first, uint16_t second, uint16_t third, uint32_t procedure);
// Removes the first matching entry (timers by procedure, key-down by the three values) and its timer.
int16_t DEACTIVATE_EVENT_MSG(
    HWND window, uint16_t message, uint16_t first, uint16_t second, uint16_t third, uint32_t procedure);
// Window-enumeration callback: takes the card (far pointer in `card`) out of a card or main window of
// the program, looking into its children when the window itself does not show it.
BOOL DES_ACT_CBACK(HWND window, LPARAM card);

// Pause, key reading and beep.
// Waits on timer 1 of the window, turning the task's messages; mouse-button presses are thrown away.
void TAVREL_PAUSE(uint16_t milliseconds, HWND window);
// Reads one key pair from the program's window (waiting, or polling with flags 0x0004) into the event
// link and the outputs; any output may be null.
void TAVREL_READ_KEY(HWND window, uint16_t flags, uint16_t unused, uint8_t* event_link, uint16_t* key_high,
    uint16_t* key_low, uint16_t* buttons, uint16_t* x, uint16_t* y);
void TAVREL_BEEP();
// Sounds the speaker at `hertz` for `milliseconds` through the timer's channel 2 (divisor 1 193 182 /
// hertz; 18 Hz or less gives the lowest tone), returning when it has stopped.
void TAVREL_SOUND(uint16_t hertz, uint16_t milliseconds);

} // extern "C"
