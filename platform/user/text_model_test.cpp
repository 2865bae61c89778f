#include "platform/user/text_model.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
uint16_t length(const std::string& s) { return static_cast<uint16_t>(s.size()); }

// The two forms read the same line breaks differently: the dialogs' text ends lines with CR LF (a lone
// CR is a character), the fields' with 10, 13 (a lone 13 is a soft break that the clipboard never
// sees), and only the fields know fixed characters and embedded objects.
TEST(TextModel, EachFormReadsItsLinesUnitsAndClipboardText)
{
    struct Case {
        const char* name;
        std::string text;
        const text::Form& form;
        std::vector<uint16_t> line_ends; // where each line's characters end
        std::string clipboard;
    };
    std::string object = std::string(1, '\x04') + std::string(33, 'o');
    const Case cases[] = {
        { "plain CR LF", "ab\r\ncd", text::kPlainText, { 2, 6 }, "ab\r\ncd" },
        { "plain lone LF and CR", "a\nb\rc", text::kPlainText, { 1, 5 }, "a\r\nb\rc" },
        { "field hard and soft", "ab\n\rcd\ref", text::kFieldText, { 2, 6, 9 }, "ab\r\ncdef" },
        { "field fixed pair", "\b-x", text::kFieldText, { 3 }, "-x" },
        { "field object", "a" + object + "b", text::kFieldText, { 36 }, "ab" },
        { "field cut short", "a\b", text::kFieldText, { 2 }, "a" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> ends;
        for (text::Line l = text::line_at(bytes(c.text), 0, length(c.text), c.form);;
             l = text::line_at(bytes(c.text), l.next, length(c.text), c.form)) {
            ends.push_back(l.end);
            if (l.last)
                break;
        }
        EXPECT_EQ(ends, c.line_ends);
        EXPECT_EQ(text::clipboard_text(bytes(c.text), 0, length(c.text), length(c.text), c.form), c.clipboard);
    }
    std::string plain = "ab\r\ncd";
    EXPECT_EQ(text::unit_length(bytes(plain), 2, length(plain), text::kPlainText), 2);
    EXPECT_EQ(text::previous_unit(bytes(plain), 0, 4, length(plain), text::kPlainText), 2);
    std::string field = "a" + object + "b";
    EXPECT_EQ(text::unit_length(bytes(field), 1, length(field), text::kFieldText), 34);

    uint16_t refused = 0;
    EXPECT_EQ(text::from_clipboard("a\tb\r\nc\nd\x81", false, refused, text::kPlainText), "a\tb\r\nc\r\nd");
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(text::from_clipboard("a\tb\r\nc", false, refused, text::kFieldText), "a b\n\rc");
    EXPECT_EQ(text::from_clipboard("a\r\nc", true, refused, text::kFieldText), "a");
}

TEST(TextModel, UndoTakesBackARunOfTypingOrOverwritingAndRedoesIt)
{
    // "abcd", then "XY" typed over "bc" one character at a time (overwrite mode) and "Z" inserted.
    std::string s = "abcd";
    text::Undo u;
    EXPECT_FALSE(text::record_typing(u, 1, 1, "b"));
    s = "aXcd";
    EXPECT_TRUE(text::record_typing(u, 2, 1, "c"));
    s = "aXYd";
    EXPECT_TRUE(text::record_typing(u, 3, 1, ""));
    s = "aXYZd";
    text::UndoChange undo = text::undo_change(u, bytes(s), length(s));
    s.replace(undo.from, undo.to - undo.from, undo.bytes);
    EXPECT_EQ(s, "abcd");
    text::UndoChange redo = text::undo_change(undo.redo, bytes(s), length(s));
    s.replace(redo.from, redo.to - redo.from, redo.bytes);
    EXPECT_EQ(s, "aXYZd");

    // Typing elsewhere, or after the run ended, starts a new record.
    EXPECT_FALSE(text::record_typing(u, 0, 1, ""));
    u.running = false;
    EXPECT_FALSE(text::record_typing(u, 1, 1, ""));
    EXPECT_EQ(u.saved, "");
    EXPECT_EQ(u.inserted_from, 1);

    // A record whose range lies past the text (the text changed behind it) stays inside the text.
    text::Undo stale = text::replacement(40, 5, "q");
    text::UndoChange safe = text::undo_change(stale, bytes(s), length(s));
    EXPECT_EQ(safe.from, length(s));
    EXPECT_EQ(safe.to, length(s));
}

} // namespace
