/*
 * Checks the dialog source compiler and the binary template reader and writer together. A sample
 * source is compiled, encoded and inspected byte by byte at the offsets of
 * dialog_template_format.h. It is then parsed back and cut short at every length. Broken
 * statements are also fed in, and their line-numbered errors are compared exactly.
 */
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_template.h"
#include "platform/user/dialog_template_format.h"

#include <gtest/gtest.h>

namespace {

using namespace dialog;

// Covers each statement kind the tests inspect: default and plain push buttons, an edit with a
// trailing style and a comment, a CONTROL with a custom class and a numeric style, and an ICON by
// number with id -1.
const char* const kSource = R"(; a dialog of the cardfile run time
DIALOG 103 0, 0, 103, 63
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Enter the Password"
FONT 8, "MS Sans Serif"
BEGIN
    DEFPUSHBUTTON "OK", 1, 13, 40, 35, 14
    PUSHBUTTON "Cancel", 2, 53, 40, 35, 14
    EDITTEXT 1000, 18, 12, 65, 14, ES_PASSWORD | ES_AUTOHSCROLL   // the password field
    CONTROL "", 7, "TavEdit", WS_CHILD | 0x20, 1, 2, 3, 4
    ICON 32513, -1, 2, 2
END
)";

uint32_t u32_at(const std::vector<uint8_t>& b, size_t at)
{
    // The top byte is widened before the shift so that a byte of 0x80 or more does not overflow
    // int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t u16_at(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

TEST(DialogTemplate, SourceCompilesToTheBinaryLayout)
{
    DialogSourceResult r = compile_dialog_source(kSource);
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.dialogs.size(), 1u);
    EXPECT_EQ(r.dialogs[0].id, 103);
    std::vector<uint8_t> b = encode_dialog_template(r.dialogs[0].dialog);
    EXPECT_EQ(u32_at(b, dialog_format::kStyle), DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT);
    EXPECT_EQ(b[dialog_format::kItemCount], 5);
    EXPECT_EQ(u16_at(b, dialog_format::kWidth), 103);
    EXPECT_EQ(u16_at(b, dialog_format::kHeight), 63);
    // No menu, the standard class, the caption, then the point size and face.
    size_t at = dialog_format::kMenuName;
    EXPECT_EQ(b[at], 0);
    EXPECT_EQ(b[at + 1], 0);
    std::string caption(reinterpret_cast<const char*>(&b[at + 2]));
    EXPECT_EQ(caption, "Enter the Password");
    at += 2 + caption.size() + 1;
    EXPECT_EQ(u16_at(b, at), 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[at + 2])), "MS Sans Serif");
    // The point size takes 2 bytes and "MS Sans Serif" with its zero takes 14, so the first item
    // starts at 50.
    at += 2 + 14;
    // The first item: the default push button.
    EXPECT_EQ(u16_at(b, at + dialog_format::kItemX), 13);
    EXPECT_EQ(u16_at(b, at + dialog_format::kItemY), 40);
    EXPECT_EQ(u16_at(b, at + dialog_format::kItemId), 1);
    EXPECT_EQ(u32_at(b, at + dialog_format::kItemStyle), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON);
    EXPECT_EQ(b[at + dialog_format::kItemClass], dialog_format::kClassButton);
    // The class byte sits at offset 14, so the text starts at 15. "OK" and its zero fill 15 to 17,
    // which leaves the data count at 18.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[at + 15])), "OK");
    EXPECT_EQ(b[at + 18], 0) << "no creation data";
}

TEST(DialogTemplate, ReadingGivesBackWhatWasWritten)
{
    DialogSourceResult r = compile_dialog_source(kSource);
    ASSERT_EQ(r.error, "");
    std::vector<uint8_t> b = encode_dialog_template(r.dialogs[0].dialog);
    std::optional<DialogTemplate> t = parse_dialog_template(b);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->caption, "Enter the Password");
    EXPECT_EQ(t->font, "MS Sans Serif");
    ASSERT_EQ(t->items.size(), 5u);
    EXPECT_EQ(t->items[2].class_name, "EDIT");
    EXPECT_EQ(t->items[2].style, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_PASSWORD | ES_AUTOHSCROLL);
    EXPECT_EQ(t->items[2].id, 1000);
    EXPECT_EQ(t->items[3].class_name, "TavEdit");
    EXPECT_EQ(t->items[3].style, WS_CHILD | WS_VISIBLE | 0x20u) << "a CONTROL's style joins the visible child's";
    EXPECT_EQ(t->items[4].text_ordinal, std::optional<uint16_t>(32513));
    // The ICON's id of -1 wraps to 0xFFFF.
    EXPECT_EQ(t->items[4].id, 0xFFFF);
}

TEST(DialogTemplate, ShortBytesAreRefusedAtEveryLength)
{
    DialogSourceResult r = compile_dialog_source(kSource);
    std::vector<uint8_t> b = encode_dialog_template(r.dialogs[0].dialog);
    // n stops one short of the full size, so every prefix lacks at least the last data count byte
    // and must be refused.
    for (size_t n = 0; n < b.size(); ++n)
        EXPECT_FALSE(parse_dialog_template(std::span<const uint8_t>(b.data(), n))) << n;
}

TEST(DialogTemplate, SourceErrorsNameTheirLine)
{
    struct Case {
        const char* source;
        const char* error;
    } cases[] = {
        { "DIALOG 1 0, 0, 10, 10\nBEGIN\nPUSHBUTTON \"OK\", 1, 2, 3\nEND\n", "line 3: a comma is missing" },
        { "DIALOG 1 0, 0, 10, 10\nSTYLE WS_POPUP | WS_NOSUCH\n", "line 2: unknown style \"WS_NOSUCH\"" },
        { "DIALOG 1 0, 0, 10, 10\nBEGIN\nSLIDER 1, 2, 3, 4, 5\nEND\n", "line 3: unknown statement \"SLIDER\"" },
        { "DIALOG 1 0, 0, 10, 10\nBEGIN\n", "line 3: the last dialog has no END" },
        { "CAPTION \"x\"\n", "line 1: DIALOG expected" },
        { "DIALOG 1 0, 0, 10, 10\nCAPTION \"open\n", "line 2: a text has no closing quote" },
    };
    for (const Case& c : cases) {
        DialogSourceResult r = compile_dialog_source(c.source);
        EXPECT_EQ(r.error, c.error) << c.source;
        EXPECT_TRUE(r.dialogs.empty());
    }
}

TEST(DialogTemplate, NotRemovesADefaultStyle)
{
    DialogSourceResult r
        = compile_dialog_source("DIALOG 5 0, 0, 10, 10\nBEGIN\nPUSHBUTTON \"A\", 1, 0, 0, 9, 9, NOT WS_TABSTOP\nEND\n");
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.dialogs[0].dialog.items[0].style & WS_TABSTOP, 0u);
}

} // namespace
