// The card design: one card's own record, its objects, the bindings that attach procedures, fonts
// and initial values to them, the texts and pictures painted on the card, and the data area that
// holds the card's variables. A design is used in memory byte for byte as it is stored (in the
// program's resources and at the head of every cardfile), so this layout is a file format.
//
// Arrangement, in this order and without gaps:
//   card header             0x20 bytes
//   object records          0x30 bytes each, the first of them the card record (kind 32)
//   binding list            variable-length bindings, ended by the word 0xFFFF
//   display list            variable-length display entries
//   data area               the card's variables, up to the total size
// All integers are little-endian words unless said otherwise. A card descriptor is a design
// followed by its data area in one block; "design offset" means an offset from its first byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cards::design {

// ---- Card header -------------------------------------------------------------------------------

constexpr size_t kHeaderSize = 0x20;
constexpr size_t kFlags = 0x00;         // word: card flags (CardFlag)
constexpr size_t kEntryCount = 0x02;    // byte: object records plus display entries
constexpr size_t kObjectCount = 0x03;   // byte: object records, the card record included
constexpr size_t kTotalSize = 0x04;     // word: design plus data area in bytes
constexpr size_t kDataOffset = 0x06;    // word: offset of the data area = length of the design
constexpr size_t kDisplayOffset = 0x08; // word: offset of the display list
constexpr size_t kBindingOffset = 0x0A; // word: offset of the binding list
constexpr size_t kOriginX = 0x0C;       // word: card origin in the window that shows it
constexpr size_t kOriginY = 0x0E;       // word
constexpr size_t kName = 0x10;          // 16 bytes: card name, zero-terminated
constexpr size_t kNameSize = 16;

enum CardFlag : uint16_t {
    kOwnChildWindow = 0x0004,      // shown in a bordered child window of its own, scrolled
    kFocusInRecordOrder = 0x0008,  // editing starts at the first focusable object in record order
    kLineUnits = 0x0080,           // vertical positions and heights in line units (154 per line)
    kDesignMark = 0x0100,          // set in every design, not interpreted by the display
    kTransparentTexts = 0x0200,    // display texts painted with a transparent background
    kTransparentPictures = 0x0800, // display pictures painted transparent
    kUnknownCard = 0x1000,         // placeholder: the far pointer at kUnknownTarget names the card
    kListCardCopy = 0x2000,        // the descriptor is a copy held by a list card
};

// An unknown card keeps the far pointer of the card it stands for at the start of its data area.
constexpr size_t kUnknownTarget = 0x22;
constexpr size_t kUnknownCardSize = kUnknownTarget + 4;

// ---- Object records ----------------------------------------------------------------------------

constexpr size_t kObjectsStart = 0x20;
constexpr size_t kObjectSize = 0x30;

constexpr size_t object_offset(size_t index) { return kObjectsStart + kObjectSize * index; }

namespace object {
constexpr size_t kKind = 0x00;       // byte: ObjectKind (also the variable's type code)
constexpr size_t kFlags = 0x01;      // byte: ObjectFlag
constexpr size_t kOptions = 0x02;    // word: ObjectOption
constexpr size_t kEditWindow = 0x04; // word: 0 in a design; the edit control's window at run time
constexpr size_t kX = 0x06;          // word, relative to the card origin
constexpr size_t kY = 0x08;          // word (line units when kLineUnits)
constexpr size_t kWidth = 0x0A;      // word
constexpr size_t kHeight = 0x0C;     // word (line units when kLineUnits, with exceptions)
// Word: display entry of kinds 11, 12, 13 (from the display list start); initial-value binding of
// a text with kInitialValue, range binding of a number field with kRangeBound (from the binding
// list start); otherwise 0.
constexpr size_t kExtra = 0x0E;
constexpr size_t kVariable = 0x10; // word: variable offset in the data area; push buttons: close code
constexpr size_t kName = 0x12;     // 20 bytes: object name, zero-terminated, at most 19 characters
constexpr size_t kNameSize = 20;
// Three words used only in the in-memory copy of a cardfile's stored design: the matching object
// record's offset in the program's design, that variable's data offset, and the bytes to copy.
constexpr size_t kMapObject = 0x26;
constexpr size_t kMapVariable = 0x28;
constexpr size_t kMapBytes = 0x2A;
// Word: kinds 4-6 display flags (low byte) and decimal places (high byte); kind 7 the declared
// length; kind 11 boxes per row (low byte) and boxes in the group (high byte).
constexpr size_t kKindWord = 0x2C;
constexpr size_t kCapacity = 0x2E; // word: number lists, capacity in items
} // namespace object

enum ObjectKind : uint8_t {
    kPicture = 3,
    kNumber2Billion = 4,
    kNumber32767 = 5,
    kDecimal = 6,
    kText = 7,
    kFurtherField = 8,
    kPlainObject9 = 9,
    kPlainObject10 = 10,
    kCheckBoxGroup = 11,
    kCardLink = 12,
    kPushButton = 13,
    kCardRecord = 32,
};

enum ObjectFlag : uint8_t {
    kStateMask = 0x03, // 0 normal, 1 display only, 2 hidden, 3 disabled
    kFramed = 0x04,
    kFlag08 = 0x08,       // radio buttons: clicking the chosen box clears it; texts: no spaces
    kCheckBoxes = 0x10,   // kind 11: boxes are check boxes (also: pictures don't erase, text lists wrap)
    kInitialValue = 0x20, // kind 7: initial-value binding (also: transparent picture, link doesn't close)
    kListVariable = 0x40, // the variable is a list
};

enum ObjectOption : uint16_t {
    kVerticalScroll = 0x0001,
    kDropDown = 0x0002,
    kShownAsList = 0x0004,  // lists: list box or combo box; kinds 12, 13: picture button
    kEnterEnds = 0x0008,    // fields: Enter ends editing; kinds 12, 13: raised border
    kDetachedList = 0x0010, // lists: detached list; kinds 12, 13: invisible hot spot
    kNumbersOnly = 0x0040,
    kPassword = 0x0080,
    kFontBound = 0x0100, // the object has a font binding; its height is in pixels
    kPixelHeight = 0x0200,
    kTransparent = 0x0400,
    kEmbeddedObjects = 0x0800, // text lists may hold embedded objects
};

// Display flags in the low byte of kKindWord for number fields.
enum NumberDisplayFlag : uint8_t {
    kRightAligned = 0x01,
    kFormat2 = 0x02,
    kFormat4 = 0x04,
    kRangeBound = 0x10,
};

// The card record is object record 0; besides its kind it carries the card's own fields.
namespace card_record {
constexpr size_t kState = 0x01; // byte: 0x02 while the card has no child window
constexpr uint8_t kNoChildWindow = 0x02;
constexpr size_t kChildWindow = 0x04;   // word (program)
constexpr size_t kWidth = 0x06;         // word
constexpr size_t kHeight = 0x08;        // word (line units when kLineUnits)
constexpr size_t kScrollX = 0x0A;       // word (program)
constexpr size_t kScrollY = 0x0C;       // word (program)
constexpr size_t kScrollWidth = 0x0E;   // word (program)
constexpr size_t kScrollHeight = 0x10;  // word (program)
constexpr size_t kVisibleWidth = 0x1E;  // word (program)
constexpr size_t kVisibleHeight = 0x20; // word (program)
} // namespace card_record

// ---- Binding list ------------------------------------------------------------------------------

constexpr uint16_t kBindingListEnd = 0xFFFF;

namespace binding {
constexpr size_t kType = 0x00;   // byte: BindingType
constexpr size_t kFlags = 0x01;  // byte
constexpr size_t kLength = 0x02; // word: whole binding in bytes
constexpr size_t kTarget = 0x04; // word: design offset of the bound object record or display entry
constexpr size_t kHeaderSize = 0x06;
} // namespace binding

enum BindingType : uint8_t {
    kEventBinding = 0,
    kFontBinding = 1,
    kInitialValueBinding = 17,
    kRangeBinding = 19,
    kEventBindingAlt = 30,
};

namespace event_binding {
constexpr size_t kTailLength = 0x06;     // byte: bytes from offset 6 to the end of the binding
constexpr size_t kMark6 = 0x07;          // byte: always 6
constexpr size_t kProcedure = 0x08;      // far pointer: the program's procedure, null for none
constexpr size_t kMark7 = 0x0C;          // byte: always 7
constexpr size_t kProcName = 0x0D;       // the procedure's name, zero-terminated
constexpr uint8_t kRedisplayMask = 0x03; // 2 the object, 3 the whole card
constexpr uint8_t kOnChange = 0x04;
constexpr uint8_t kOnFocus = 0x08;
constexpr uint8_t kOnDoubleClick = 0x10;
} // namespace event_binding

namespace font_binding {
constexpr size_t kLength = 17;
constexpr size_t kMark11 = 0x06;         // byte: always 11
constexpr size_t kMark2 = 0x07;          // byte: always 2
constexpr size_t kPlace = 0x08;          // FF FF FF FF: in the cardfile; else byte 0 and a word:
constexpr size_t kResourceRecord = 0x09; // word: offset of the font resource record in program data
constexpr size_t kMark4 = 0x0C;          // byte: always 4
constexpr size_t kFilePosition = 0x0D;   // dword: file position of the font in the cardfile, or 0
constexpr uint32_t kInCardfile = 0xFFFFFFFF;
constexpr size_t kFontRecordSize = 54; // logical font (50 bytes) and colour (4 bytes)
} // namespace font_binding

namespace initial_value_binding {
constexpr size_t kTemplateBufferSize = 0x06; // word: single text, the edit buffer for the template
constexpr size_t kTemplate = 0x08;           // single text: the template, zero-terminated
constexpr uint8_t kFixedMarker = 8;          // a template byte 8 makes the next character fixed
constexpr size_t kListCount = 0x09;          // word: text list, the header's item count
constexpr size_t kListItems = 0x0D;          // text list: initial items to the end of the binding
} // namespace initial_value_binding

namespace range_binding {
constexpr size_t kMinimum = 0x09; // then a byte, then the maximum, each as wide as the field
} // namespace range_binding

// ---- Display list ------------------------------------------------------------------------------

namespace display {
constexpr size_t kType = 0x00;   // byte: 0 text, anything else a picture
constexpr size_t kFlags = 0x01;  // byte: DisplayFlag
constexpr size_t kLength = 0x02; // word: whole entry in bytes
constexpr size_t kHeaderSize = 0x04;
constexpr size_t kX = 0x04; // display texts and pictures: the rectangle, four words
constexpr size_t kY = 0x06;
constexpr size_t kWidth = 0x08;
constexpr size_t kHeight = 0x0A;
constexpr size_t kText = 0x0C;          // display text: zero-terminated
constexpr size_t kPictureNumber = 0x0C; // display picture: dword
constexpr size_t kImage = 0x18;         // display picture: image description
constexpr size_t kImageSize = 38;
constexpr size_t kLabel = 0x04; // label of a link or push button: zero-terminated
constexpr size_t kGapX = 0x04;  // labels of a check box group
constexpr size_t kGapY = 0x06;
constexpr size_t kBoxWidth = 0x08;
constexpr size_t kBoxHeight = 0x0A;
constexpr size_t kBoxLabels = 0x0C; // one zero-terminated label per box
} // namespace display

enum DisplayType : uint8_t { kDisplayText = 0, kDisplayPicture = 1 };

enum DisplayFlag : uint8_t {
    kLinkLabel = 0x01,      // label of a link or push button
    kCheckBoxLabels = 0x02, // labels of a check box group
    kObjectExtra04 = 0x04,
    kObjectExtra10 = 0x10,
    kObjectExtraMask = 0x17, // any of these: referred to from an object record, never painted alone
    kFontBoundEntry = 0x20,
};

// ---- Line units --------------------------------------------------------------------------------

constexpr uint16_t kLineUnitsPerLine = 154;

} // namespace cards::design
