// Byte layouts of the edit control: its 70-byte state, the undo record and the bytes of the text it
// edits. Programs and the routine libraries read the state through the control's window data, so its
// size and offsets are fixed.
//
// Edit state (70 bytes from TAVALLOC; its far pointer is the control's window data at offset 0):
//   0x00 far  the card              0x04 far  the cardfile handle      0x08 far  the object record
//   0x0C far  the variable          0x10 far  the text buffer being edited
//   0x14 word first visible line    0x16 word caret's line
//   0x18 word buffer offset of the first visible line                 0x1A word of the caret's line
//   0x1C word pixel offset of the first visible line                  0x1E word of the caret's line
//   0x20 word caret column (bytes into its line)                      0x22 word number of lines (>= 1)
//   0x24 word total text height in pixels
//   0x26 word selection anchor      0x28 word selection end (0xFFFF: nothing selected)
//   0x2A word mode flags            0x2C word used length, zero included   0x2E word capacity
//   0x30 word horizontal scroll     0x32 word vertical scroll (pixels)
//   0x34 far  undo record           0x38 far  embedded-object support
//   0x3C word font                  0x3E 4 bytes text colour
//   0x42 word x of the text origin  0x44 word y of the text origin
//
// Undo record (its own block): byte 0 a typing run continues; byte 1 kind (1 typing, 2 replaced or
// removed); word 2 room for saved text; word 4 where the saved text belongs; word 6 its length; words
// 8 and 10 start and end of the text the change inserted; the saved text from offset 12.
//
// Buffer text: 10, 13 a hard line break; 13 alone a soft break (wrap mode); 8, c a fixed template
// character c; 4 and 33 more bytes an embedded object; any other byte a Windows-1252 character.
#pragma once

#include <cstddef>
#include <cstdint>

namespace edit::format {

constexpr size_t kStateSize = 70;
constexpr size_t kCard = 0x00;
constexpr size_t kCardfile = 0x04;
constexpr size_t kObject = 0x08;
constexpr size_t kVariable = 0x0C;
constexpr size_t kBuffer = 0x10;
constexpr size_t kFirstLine = 0x14;
constexpr size_t kCaretLine = 0x16;
constexpr size_t kFirstLineOffset = 0x18;
constexpr size_t kCaretLineOffset = 0x1A;
constexpr size_t kFirstLinePixel = 0x1C;
constexpr size_t kCaretLinePixel = 0x1E;
constexpr size_t kCaretColumn = 0x20;
constexpr size_t kLineCount = 0x22;
constexpr size_t kTextHeight = 0x24;
constexpr size_t kAnchor = 0x26;
constexpr size_t kSelectionEnd = 0x28;
constexpr size_t kMode = 0x2A;
constexpr size_t kUsed = 0x2C;
constexpr size_t kCapacity = 0x2E;
constexpr size_t kScrollX = 0x30;
constexpr size_t kScrollY = 0x32;
constexpr size_t kUndo = 0x34;
constexpr size_t kEmbedded = 0x38;
constexpr size_t kFont = 0x3C;
constexpr size_t kColour = 0x3E;
constexpr size_t kOriginX = 0x42;
constexpr size_t kOriginY = 0x44;

constexpr uint16_t kNone = 0xFFFF;

enum Mode : uint16_t {
    kInsert = 0x0001,
    kWrap = 0x0002,
    kRightAligned = 0x0004,
    kItalicOverhang = 0x0008,
    kObjectsLoaded = 0x1000,
    kSelectionHidden = 0x2000,
    kChanged = 0x4000,
    kOwnBuffer = 0x8000,
};

namespace undo {
constexpr size_t kRunning = 0;
constexpr size_t kKind = 1;
constexpr size_t kRoom = 2;
constexpr size_t kPlace = 4;
constexpr size_t kSavedLength = 6;
constexpr size_t kInsertedStart = 8;
constexpr size_t kInsertedEnd = 10;
constexpr size_t kSaved = 12;
constexpr uint8_t kTyping = 1;
constexpr uint8_t kReplaced = 2;
} // namespace undo

// Bytes of the buffer text.
constexpr uint8_t kObjectByte = 4;
constexpr uint8_t kFixedByte = 8;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kReturn = 13;
constexpr uint16_t kObjectUnit = 34;

// Numbers are edited as text: 24 bytes per item, each converted into 22.
constexpr uint16_t kNumberItem = 24;
constexpr uint16_t kNumberText = 22;

// The control's messages beyond the system's.
constexpr uint16_t kGetSelection = 0x0400;
constexpr uint16_t kSetSelection = 0x0401;
constexpr uint16_t kCanUndo = 0x0416;
constexpr uint16_t kUndoMessage = 0x0417;
constexpr uint16_t kEmptyUndo = 0x041D;
constexpr uint16_t kInsertObject = 0x0432;
constexpr uint16_t kReload = 0x0433;

// Strings of the library's string table: the range message.
constexpr uint16_t kRangeBefore = 1030;
constexpr uint16_t kRangeBetween = 1031;
constexpr uint16_t kRangeAfter = 1032;

} // namespace edit::format
