/*
 * Drives the TAVEDIT control as a user and a program would, through the EditTest fixture: the
 * builder declares card objects, show() puts the card up, field() makes a control for one object,
 * and focus, type, key and the screen's mouse calls feed it input before the test reads the text,
 * the caret, the selection, the object's variable and the link record. The groups cover range
 * checks on number fields (with the error box answered by an idle handler), editing keys,
 * templates, selection messages, Enter, clipboard and code-page conversion, embedded-object units,
 * wrapping, damaged variables, the export table, event bindings, scroll bars and a randomized
 * check of the line bookkeeping.
 */
#include "runtime/edit/edit_test_fixture.h"

#include "platform/user/message_box.h"
#include "runtime/values/list_format.h"

using namespace edit_test;
using namespace cards;
namespace d = cards::design;
namespace lf = tav::list_format;

namespace {

// Little-endian bytes of a 16-bit value, low byte first, the form set_range takes for its bounds:
// 49 gives {49, 0} and -2 gives {0xFE, 0xFF}.
std::vector<uint8_t> i16(int16_t v) { return { static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8) }; }

// kGetSelection packs the anchor into the low word and the selection end into the high word of its
// answer; these split it back.
uint16_t low(LRESULT r) { return LOWORD(static_cast<uint32_t>(r)); }
uint16_t high(LRESULT r) { return HIWORD(static_cast<uint32_t>(r)); }

// Joins the text of every child window of a dialog, each followed by "|", so an assertion can
// search the whole message without knowing which child holds it.
std::string window_texts(HWND box)
{
    std::string all;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char text[128] {};
        GetWindowText(c, text, sizeof text);
        all += text;
        all += "|";
    }
    return all;
}

// A number field limited to 1..49, a text field to move the focus to and a push button (id 7),
// with every message box that appears recorded and closed.
class RangeTest : public EditTest {
protected:
    void SetUp() override
    {
        EditTest::SetUp();
        number = builder.add_number(d::kNumber32767, "Pick");
        builder.set_range(number, i16(1), i16(49));
        other = builder.add_text("Name", 20);
        show();
        number_field = field(number, 10, 10, 80, 20);
        other_field = field(other, 10, 40, 120, 20);
        // The button is a plain child of the card window, so a click on it tests that the focus is
        // held back outside the edit control as well.
        button = CreateWindow(
            "BUTTON", "OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 70, 60, 24, m_window, 7, 0, nullptr);
        // Each range message is read and answered with Enter.
        screen().set_idle_handler([this] {
            // "#32770" is the system dialog class; while no box is up the handler returns false
            // and the test goes on.
            HWND box = FindWindow("#32770", nullptr);
            if (!box)
                return false;
            char caption[64] {};
            GetWindowText(box, caption, sizeof caption);
            captions.emplace_back(caption);
            messages.push_back(window_texts(box));
            // Enter closes the box, so the test continues from the state the range check leaves
            // behind.
            screen().key(VK_RETURN);
            return true;
        });
    }
    size_t number = 0, other = 0;
    HWND number_field = 0, other_field = 0, button = 0;
    std::vector<std::string> messages;
    std::vector<std::string> captions;
};

TEST_F(RangeTest, FiftyIsRefusedWithTheRangeInTheMessageAndTheFocusStays)
{
    focus(number_field);
    // An end of 0xFFFF selects to the end of the text, so the typing below replaces whatever the
    // field held.
    SendMessage(number_field, edit::format::kSetSelection, 0, MAKELONG(0, 0xFFFF));
    type("50");
    EXPECT_EQ(text_of(number_field), "50");
    // Leaving the field is what runs the range check; typing "50" alone is accepted on screen.
    key(VK_TAB);
    ASSERT_EQ(messages.size(), 1u);
    // The message is built from the three range strings around the two bounds, giving "Only
    // numbers between 1 and 49 are valid."
    EXPECT_NE(messages[0].find("Only numbers between 1 and 49 are valid."), std::string::npos) << messages[0];
    EXPECT_EQ(captions[0], "Error");
    EXPECT_EQ(GetFocus(), number_field);
    LRESULT sel = SendMessage(number_field, edit::format::kGetSelection, 0, 0);
    EXPECT_EQ(low(sel), 0);
    EXPECT_EQ(high(sel), 2) << "the whole text selected";
    // The link record tells the card display that a field is keeping the focus and which window it
    // is; the clicks below depend on it.
    EXPECT_EQ(m_link[edit::link::kSubKind], edit::link::kFieldKeepsFocus);
    EXPECT_EQ(coding::get_u16(m_link + edit::link::kControl), number_field);

    // A click on the push button is turned back while the link says a field holds the focus.
    POINT p = screen_point(button, 10, 10);
    screen().click(p.x, p.y);
    pump();
    EXPECT_EQ(GetFocus(), number_field);
    EXPECT_EQ(m_link[edit::link::kSubKind], edit::link::kFieldKeepsFocus);
    // Clicking another field is turned back too.
    p = screen_point(other_field, 5, 5);
    screen().click(p.x, p.y);
    pump();
    EXPECT_EQ(GetFocus(), number_field);

    // A value inside the range lets the same Tab move on, store 12 in the variable and report the
    // newly chosen object by its design offset.
    SendMessage(number_field, edit::format::kSetSelection, 0, MAKELONG(0, 0xFFFF));
    type("12");
    key(VK_TAB);
    EXPECT_EQ(GetFocus(), other_field);
    EXPECT_EQ(coding::get_i16(variable(number)), 12);
    EXPECT_EQ(m_link[edit::link::kSubKind], edit::link::kObjectChosen);
    EXPECT_EQ(coding::get_u16(m_link + edit::link::kObject), DesignBuilder::object_offset(other));
}

TEST_F(RangeTest, AValueOutsideTheRangeAtLoadIsCheckedWhenTheFocusLeaves)
{
    // The variable is written behind the control's back and kReload rebuilds the buffer from it;
    // the bad value is not refused at load, only when the focus leaves.
    coding::put_u16(variable(number), 50);
    SendMessage(number_field, edit::format::kReload, 0, 0);
    focus(number_field);
    key(VK_TAB);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(GetFocus(), number_field);
}

TEST_F(RangeTest, EnterThatEndsEditingStoresTheNumberFirst)
{
    // With kEnterEnds, Enter ends editing only after the number passes the range check, so m_ended
    // stays 0 for 77 and becomes 1 for 7.
    object(number)[d::object::kOptions] |= d::kEnterEnds;
    focus(number_field);
    SendMessage(number_field, edit::format::kSetSelection, 0, MAKELONG(0, 0xFFFF));
    type("77");
    key(VK_RETURN);
    EXPECT_EQ(m_ended, 0) << "a number out of range ends nothing";
    EXPECT_EQ(messages.size(), 1u);
    SendMessage(number_field, edit::format::kSetSelection, 0, MAKELONG(0, 0xFFFF));
    type("7");
    key(VK_RETURN);
    EXPECT_EQ(m_ended, 1);
    // The value is already in the variable when the end is reported, so the program never reads
    // the previous number.
    EXPECT_EQ(coding::get_i16(variable(number)), 7) << "stored before the program reads it";
}

// A space is no digit: the field beeps once and its text is left as it was.
TEST_F(RangeTest, ASpaceInANumberFieldBeepsAndChangesNothing)
{
    focus(number_field);
    std::string before = text_of(number_field);
    int beeps = screen().beep_count();
    type(" ");
    EXPECT_EQ(screen().beep_count(), beeps + 1);
    EXPECT_EQ(text_of(number_field), before);
}

class FieldTest : public EditTest {
protected:
    // A text field of 20 characters on a shown card, holding the focus.
    HWND focused_name_field()
    {
        size_t name = builder.add_text("Name", 20);
        show();
        HWND f = field(name, 10, 10, 120, 20);
        focus(f);
        return f;
    }
};

// Each fixed character of the template is a two-byte unit led by the byte 8, so the fill positions
// of "\x08(__\x08)__" are at offsets 2, 3, 6 and 7.
TEST_F(FieldTest, TemplateCaretSkipsFixedCharactersAndRightMovesOnWhenFull)
{
    size_t code = builder.add_text("Code", 8);
    builder.set_text_template(code, std::string("\x08(__\x08)__", 8));
    size_t next = builder.add_text("Next", 10);
    show();
    HWND t = field(code, 10, 10, 120, 20);
    HWND n = field(next, 10, 40, 120, 20);
    focus(t);
    key(VK_HOME);
    EXPECT_EQ(caret_of(t), 2) << "Home goes to the first fill position";
    key(VK_LEFT);
    EXPECT_EQ(caret_of(t), 2) << "nothing to the left but a fixed character";
    type("12");
    // Typing "12" fills offsets 2 and 3, and the caret jumps past the fixed unit at 4..5 to 6.
    EXPECT_EQ(caret_of(t), 6) << "the caret stepped over the fixed ')'";
    key(VK_INSERT);
    type("3");
    // Offset 6 is overwritten in place and the template keeps its length of 8, even after Insert.
    EXPECT_EQ(text_of(t), std::string("\x08(12\x08)3_", 8)) << "Insert does not leave overwrite in a template";
    type("4");
    key(VK_RIGHT);
    EXPECT_EQ(GetFocus(), n) << "Right at the end of a full template moves to the next field";
    // The variable holds the filled template without the marker bytes: "(12)34".
    EXPECT_STREQ(reinterpret_cast<char*>(variable(code)), "(12)34");
}

// The declared length of 5 includes the terminating zero, so the fifth character "e" is refused
// and the variable holds "abcd".
TEST_F(FieldTest, TypingIntoAFullTextFieldOfLengthFiveDoesNothing)
{
    size_t name = builder.add_text("Name", 5);
    show();
    HWND f = field(name, 10, 10, 120, 20);
    focus(f);
    type("abcde");
    EXPECT_EQ(text_of(f), "abcd");
    EXPECT_STREQ(reinterpret_cast<char*>(variable(name)), "abcd") << "edited in place";
}

// The first Insert switches to overwrite, so "X" replaces "a"; the second switches back, so "Y"
// goes in before "b".
TEST_F(FieldTest, InsertTogglesOverwriteInATextField)
{
    HWND f = focused_name_field();
    type("abc");
    key(VK_HOME);
    key(VK_INSERT);
    type("X");
    EXPECT_EQ(text_of(f), "Xbc");
    key(VK_INSERT);
    type("Y");
    EXPECT_EQ(text_of(f), "XYbc");
}

// Backspace at offset 0 has nothing to remove and beeps; Delete at 0 removes the "a" under the
// caret and Backspace at the end removes the "b".
TEST_F(FieldTest, BackspaceAtTheStartBeepsAndDeleteRemovesUnderTheCaret)
{
    HWND f = focused_name_field();
    type("ab");
    key(VK_HOME);
    int beeps = screen().beep_count();
    key(VK_BACK);
    EXPECT_EQ(screen().beep_count(), beeps + 1);
    key(VK_DELETE);
    EXPECT_EQ(text_of(f), "b");
    key(VK_END);
    key(VK_BACK);
    EXPECT_EQ(text_of(f), "");
}

// The undo record holds one step that swaps back and forth: the first Ctrl+Z takes out "abc", the
// second puts it back.
TEST_F(FieldTest, CtrlZRemovesTypingAndASecondCtrlZBringsItBack)
{
    HWND f = focused_name_field();
    type("abc");
    EXPECT_EQ(SendMessage(f, edit::format::kCanUndo, 0, 0), 1);
    ctrl_key('Z');
    EXPECT_EQ(text_of(f), "");
    ctrl_key('Z');
    EXPECT_EQ(text_of(f), "abc");
    // kEmptyUndo frees the record and answers 1, after which kCanUndo, which only asks whether a
    // record exists, answers 0.
    EXPECT_EQ(SendMessage(f, edit::format::kEmptyUndo, 0, 0), 1);
    EXPECT_EQ(SendMessage(f, edit::format::kCanUndo, 0, 0), 0);
}

// Each case sends a start and an end, then reads back the anchor and the selection end from the
// text "abcdef" of six characters.
TEST_F(FieldTest, SelectionMessageCases)
{
    HWND f = focused_name_field();
    type("abcdef");
    struct Case {
        uint16_t start, end, anchor, to;
    } cases[] = {
        { 3, 3, 3, 4 },                // equal: one character
        { 2, 0xFFFF, 2, 6 },           // to the end
        { 4, 1, 4, 5 },                // an end below the start becomes the start: one character
        { 6, 8, 0xFFFF, 0xFFFF },      // a start at the end selects nothing
        { 0xFFFF, 2, 0xFFFF, 0xFFFF }, // clears
    };
    for (const Case& c : cases) {
        SendMessage(f, edit::format::kSetSelection, 0, MAKELONG(c.start, c.end));
        LRESULT r = SendMessage(f, edit::format::kGetSelection, 0, 0);
        EXPECT_EQ(low(r), c.anchor) << c.start << "," << c.end;
        EXPECT_EQ(high(r), c.to) << c.start << "," << c.end;
    }
    // Selecting 1..3 puts the caret at 3 and typing replaces "bc", which leaves "aXdef".
    SendMessage(f, edit::format::kSetSelection, 0, MAKELONG(1, 3));
    EXPECT_EQ(caret_of(f), 3) << "the caret moves to the end of the selection";
    type("X");
    EXPECT_EQ(text_of(f), "aXdef");
}

// Four fields in tab order: a single-line field, an inline text list, a field with kEnterEnds and
// one more so the last field has somewhere to move on to.
TEST_F(FieldTest, EnterMovesOnInAFieldStartsALineInAListAndEndsEditingWithOption8)
{
    size_t single = builder.add_text("Single", 20);
    size_t list = builder.add_text_list("Lines", 200, ListForm::Inline);
    size_t ends = builder.add_text("Ends", 20);
    size_t after = builder.add_text("After", 20);
    show();
    object(ends)[d::object::kOptions] |= d::kEnterEnds;
    HWND s = field(single, 10, 10, 120, 20);
    HWND l = field(list, 10, 40, 120, 60);
    HWND e = field(ends, 10, 110, 120, 20);
    field(after, 10, 140, 120, 20);
    focus(s);
    key(VK_RETURN);
    EXPECT_EQ(GetFocus(), l) << "Enter in a single field moves on like Tab";
    type("ab");
    key(VK_RETURN);
    type("c");
    // A line break typed into a list is stored as the two bytes "\n\r".
    EXPECT_EQ(text_of(l), "ab\n\rc");
    focus(e);
    key(VK_RETURN);
    EXPECT_EQ(m_ended, 1) << "0x1000 posted";
    EXPECT_EQ(m_link[edit::link::kSubKind], edit::link::kObjectChosen);
    EXPECT_EQ(coding::get_u16(m_link + edit::link::kObject), DesignBuilder::object_offset(ends));
    // Moving the focus away makes the list write its header: line count 2 at offset 6, and at
    // offset 4 the bytes used, "ab\n\rc" plus its terminating zero, 5 + 1 = 6.
    focus(s);
    uint8_t* header = variable(list);
    EXPECT_EQ(coding::get_u16(header + 6), 2) << "the list stores its line count when it loses the focus";
    EXPECT_EQ(coding::get_u16(header + 4), 6);
}

// Clipboard text with a desktop line break: the single-line field keeps only "a", the list turns
// "\r\n" into its own "\n\r".
TEST_F(FieldTest, PastingCrLfTextIntoASingleFieldAndIntoAList)
{
    size_t single = builder.add_text("Single", 20);
    size_t list = builder.add_text_list("Lines", 200, ListForm::Inline);
    show();
    HWND s = field(single, 10, 10, 120, 20);
    HWND l = field(list, 10, 40, 120, 60);
    set_clipboard("a\r\nb");
    focus(s);
    ctrl_key('V');
    EXPECT_EQ(text_of(s), "a");
    focus(l);
    ctrl_key('V');
    EXPECT_EQ(text_of(l), "a\n\rb");
    // Copy gives the desktop form back.
    SendMessage(l, edit::format::kSetSelection, 0, MAKELONG(0, 0xFFFF));
    // WM_COPY answers 1 when it put text on the clipboard, and the list's "\n\r" goes back out as
    // "\r\n".
    EXPECT_EQ(SendMessage(l, WM_COPY, 0, 0), 1);
    OpenClipboard(m_window);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT))), "a\r\nb");
    CloseClipboard();
}

// Characters reach the field as bytes of the code page; anything the code page cannot hold is
// refused with one beep each.
TEST_F(FieldTest, CodePageCharactersTypedAndPasted)
{
    size_t name = builder.add_text("Name", 40);
    show();
    HWND f = field(name, 10, 10, 160, 20);
    focus(f);
    // The desktop sends "é€" as UTF-8; the field receives the code page's 0xE9 and 0x80.
    screen().text_input("\xC3\xA9\xE2\x82\xAC");
    pump();
    EXPECT_EQ(text_of(f), "\xE9\x80");
    int beeps = screen().beep_count();
    screen().text_input("\xE4\xB8\xAD"); // a character the code page lacks
    pump();
    EXPECT_EQ(screen().beep_count(), beeps + 1);
    character(0x81); // a byte the code page leaves undefined, sent as a character
    EXPECT_EQ(screen().beep_count(), beeps + 2);
    // Of the three pasted bytes only 0x81 is refused, with one beep, and "\xE9" and "z" follow the
    // existing text.
    set_clipboard("\xE9\x81z");
    ctrl_key('V');
    EXPECT_EQ(screen().beep_count(), beeps + 3) << "the pasted byte the code page lacks is refused";
    EXPECT_EQ(text_of(f), "\xE9\x80\xE9z");
}

// An embedded object in a text list is a 34-byte record framed by the byte 4. Until objects can be
// made and drawn it is kept as one opaque unit: the caret steps over it, deleting removes it whole,
// undo brings it back whole, and the clipboard's text leaves it out.
TEST_F(FieldTest, AnEmbeddedObjectIsOneUnitOfItsList)
{
    // The embedded-objects option is a high bit of the 16-bit options word, so it is set in the
    // byte after kOptions.
    size_t list = builder.add_text_list("Notes", 200, ListForm::Inline);
    show();
    object(list)[d::object::kOptions + 1] |= d::kEmbeddedObjects >> 8;
    std::string record(34, '\0');
    record.front() = record.back() = '\x04';
    record[1] = 7; // the object that holds the text
    // "ab", the 34-byte record, then "cd": 38 bytes, with the record at offsets 2..35.
    std::string text = "ab" + record + "cd";
    uint8_t* v = variable(list);
    std::memcpy(v + lf::kHeaderSize, text.data(), text.size() + 1);
    coding::put_u16(v + lf::kUsedBytes, static_cast<uint16_t>(text.size() + 1));
    coding::put_u16(v + lf::kCount, 1);
    HWND l = field(list, 10, 10, 200, 60);
    SendMessage(l, edit::format::kReload, 0, 0);
    focus(l);
    auto f = edit::Field::of(l);
    ASSERT_EQ(f->length(), text.size());
    key(VK_HOME);
    key(VK_RIGHT);
    key(VK_RIGHT);
    EXPECT_EQ(f->caret(), 2);
    key(VK_RIGHT);
    // Right from 2 skips the whole record and lands at 2 + 34 = 36.
    EXPECT_EQ(f->caret(), 36) << "one step over the whole record";
    key(VK_LEFT);
    EXPECT_EQ(f->caret(), 2);
    key(VK_DELETE);
    EXPECT_EQ(text_of(l), "abcd");
    ctrl_key('Z');
    EXPECT_EQ(text_of(l), text);
    // Undo puts the record back whole and places the caret after it, at 36, which the Backspace
    // below relies on.
    EXPECT_EQ(f->caret(), 36) << "the caret after what the undo put back";
    key(VK_BACK);
    EXPECT_EQ(text_of(l), "abcd") << "Backspace after the record removes it whole";
    ctrl_key('Z');
    SendMessage(l, edit::format::kSetSelection, 0, MAKELONG(0, 0xFFFF));
    EXPECT_EQ(SendMessage(l, WM_COPY, 0, 0), 1);
    OpenClipboard(m_window);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT))), "abcd");
    CloseClipboard();
    // Making a new object needs the embedding services; without them nothing is inserted.
    EXPECT_EQ(SendMessage(l, edit::format::kInsertObject, 0, 0), 0);
    EXPECT_EQ(text_of(l), text);
}

// The screen shows one star per character, while the variable keeps the real characters; Backspace
// removed "c" from both.
TEST_F(FieldTest, PasswordFieldKeepsCharactersInTheVariableAndStarsOnScreen)
{
    size_t word = builder.add_text("Secret", 10);
    show();
    object(word)[d::object::kOptions] |= d::kPassword;
    HWND f = field(word, 10, 10, 120, 20);
    focus(f);
    type("abc");
    key(VK_BACK);
    type("d");
    EXPECT_EQ(text_of(f), "***");
    EXPECT_STREQ(reinterpret_cast<char*>(variable(word)), "abd");
}

// A double click inside "two" selects the word with its following space (4..8); a drag from x 1 to
// the end of "one" selects 0..3.
TEST_F(FieldTest, DoubleClickSelectsAWordAndDraggingSelects)
{
    size_t name = builder.add_text("Name", 40);
    show();
    HWND f = field(name, 10, 10, 300, 20);
    focus(f);
    type("one two three");
    auto fld = edit::Field::of(f);
    // width_of(0, 5) is the pixel offset of the fifth character, which lies inside "two" (offsets
    // 4..6).
    int16_t x_two = static_cast<int16_t>(fld->width_of(0, 5));
    POINT p = screen_point(f, x_two, 5);
    screen().click(p.x, p.y);
    screen().click(p.x, p.y);
    pump();
    LRESULT r = SendMessage(f, edit::format::kGetSelection, 0, 0);
    EXPECT_EQ(low(r), 4);
    EXPECT_EQ(high(r), 8) << "the word and the space after it";
    POINT from = screen_point(f, 1, 5);
    POINT to = screen_point(f, static_cast<int16_t>(fld->width_of(0, 3)), 5);
    screen().mouse_move(from.x, from.y);
    screen().button_down();
    screen().mouse_move(to.x, to.y);
    screen().button_up();
    pump();
    r = SendMessage(f, edit::format::kGetSelection, 0, 0);
    EXPECT_EQ(low(r), 0);
    EXPECT_EQ(high(r), 3);
}

// A framed-free inline text list that wraps to its width and scrolls vertically, 100 pixels tall.
class WrapTest : public EditTest {
protected:
    HWND wrapped_list(int16_t width, uint16_t declared = 400)
    {
        size_t list = builder.add_text_list("Notes", declared, ListForm::Inline);
        show();
        object(list)[d::object::kFlags] |= d::kCheckBoxes; // wrap to the width
        object(list)[d::object::kOptions] |= d::kVerticalScroll;
        index = list;
        return field(list, 10, 10, width, 100);
    }
    // A hard break is stored as "\n\r", so a "\r" not preceded by "\n" is a soft break inserted by
    // wrapping; this counts those.
    static int soft_breaks(HWND w)
    {
        std::string t = text_of(w);
        int n = 0;
        for (size_t i = 0; i < t.size(); ++i)
            if (t[i] == '\r' && (i == 0 || t[i - 1] != '\n'))
                ++n;
        return n;
    }
    size_t index = 0;
};

TEST_F(WrapTest, TypingBreaksLinesAfterSpacesAndDeletingJoinsThem)
{
    HWND w = wrapped_list(80);
    focus(w);
    type("aaa bbb ccc ddd eee");
    auto f = edit::Field::of(w);
    EXPECT_GT(soft_breaks(w), 0);
    // With no hard breaks typed, the line count is the soft breaks plus one.
    EXPECT_EQ(f->word(edit::format::kLineCount), soft_breaks(w) + 1);
    // Every line fits the width.
    edit::Line line = edit::line_at(f->text(), 0, f->length());
    for (;;) {
        EXPECT_LE(f->width_of(line.start, line.end), f->available_width());
        EXPECT_TRUE(line.last || f->text()[line.end - 1] == ' ') << "broken after a space";
        if (line.last)
            break;
        line = edit::line_at(f->text(), line.next, f->length());
    }
    std::string plain;
    for (char c : text_of(w))
        if (c != '\r')
            plain.push_back(c);
    // Dropping the soft-break bytes gives back exactly what was typed, so wrapping only inserts
    // bytes and never replaces any.
    EXPECT_EQ(plain, "aaa bbb ccc ddd eee");
    // Removing the text again leaves no soft break behind.
    for (int i = 0; i < 16; ++i)
        key(VK_BACK);
    EXPECT_EQ(text_of(w), "aaa");
    EXPECT_EQ(f->word(edit::format::kLineCount), 1);
}

TEST_F(WrapTest, AWiderWindowJoinsTheLinesAgain)
{
    HWND w = wrapped_list(80);
    focus(w);
    type("aaa bbb ccc ddd eee");
    ASSERT_GT(soft_breaks(w), 0);
    // WM_SIZE breaks the lines again: at 380 pixels everything fits on one line, at 60 there are
    // more breaks than at 80.
    MoveWindow(w, 10, 10, 380, 100, 1);
    pump();
    EXPECT_EQ(soft_breaks(w), 0);
    EXPECT_EQ(edit::Field::of(w)->word(edit::format::kLineCount), 1);
    MoveWindow(w, 10, 10, 60, 100, 1);
    pump();
    EXPECT_GT(soft_breaks(w), 1);
}

TEST_F(WrapTest, TypingThatNoLongerFitsIsTakenBack)
{
    // Only 12 bytes are declared, so soft breaks also take room; typing that would overflow it is
    // taken back rather than stored.
    HWND w = wrapped_list(60, 12);
    focus(w);
    type("aaa bbb ccc ddd");
    auto f = edit::Field::of(w);
    EXPECT_LE(f->word(edit::format::kUsed), f->capacity());
    // The byte at length() must stay the terminating zero whatever was taken back.
    EXPECT_EQ(f->text()[f->length()], 0);
    // Whatever was kept, every line still fits.
    edit::Line line = edit::line_at(f->text(), 0, f->length());
    while (true) {
        EXPECT_LE(f->width_of(line.start, line.end), f->available_width());
        if (line.last)
            break;
        line = edit::line_at(f->text(), line.next, f->length());
    }
}

// A number list stores its entries as 32-bit values after the header: two entries use 8 bytes,
// with 7 at offset 16 and 123 at 20.
TEST_F(FieldTest, NumberListStoresItsLines)
{
    size_t list = builder.add_number_list(d::kNumber2Billion, "Draws", 5, ListForm::Inline);
    size_t after = builder.add_text("X", 4);
    show();
    HWND l = field(list, 10, 10, 100, 100);
    field(after, 10, 120, 100, 20);
    focus(l);
    type("7");
    key(VK_RETURN);
    type("123");
    EXPECT_EQ(text_of(l), "7\n\r123");
    key(VK_TAB);
    uint8_t* header = variable(list);
    EXPECT_EQ(coding::get_u16(header + 6), 2);
    EXPECT_EQ(coding::get_u16(header + 4), 8);
    EXPECT_EQ(coding::get_i32(header + 16), 7);
    EXPECT_EQ(coding::get_i32(header + 20), 123);
}

// Damaged or hostile input: the control stays inside its buffer.
TEST_F(FieldTest, BadVariablesAndHugePastesStayInsideTheBuffer)
{
    size_t name = builder.add_text("Name", 6);
    size_t list = builder.add_text_list("Lines", 20, ListForm::Inline);
    size_t empty = builder.add_text("Fixed", 6);
    builder.set_text_template(empty, std::string("\x08-\x08-", 4));
    show();
    std::memset(variable(name), 'x', 6);       // no terminating zero
    coding::put_u16(variable(list) + 4, 5000); // a header that lies about its size
    std::memset(variable(list) + 16, 'y', 20);
    HWND n = field(name, 10, 10, 120, 20);
    HWND l = field(list, 10, 40, 120, 60);
    HWND e = field(empty, 10, 110, 120, 20);
    // A 6-byte variable without a zero is read as 5 characters, the room left beside the
    // terminator.
    EXPECT_EQ(text_of(n), "xxxxx");
    EXPECT_LE(edit::Field::of(l)->word(edit::format::kUsed), 20);
    // A one-megabyte clipboard text is pasted, typed after and stepped past in each field; each
    // must stay within capacity and keep its terminator.
    set_clipboard(std::string(1 << 20, 'z'));
    for (HWND w : { n, l, e }) {
        focus(w);
        ctrl_key('V');
        type("q");
        key(VK_RIGHT);
        auto f = edit::Field::of(w);
        ASSERT_TRUE(f);
        EXPECT_LE(f->word(edit::format::kUsed), f->capacity());
        EXPECT_EQ(f->text()[f->length()], 0);
    }
    EXPECT_EQ(text_of(e), std::string("\x08-\x08-", 4)) << "a template without fill positions takes nothing";
}

} // namespace

namespace {

// The export table has one entry, and a lookup by a differently cased name finds the same
// procedure.
TEST(EditExports, TheWindowProcedureIsExportedByItsName)
{
    auto exports = edit::edit_exports();
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_STREQ(exports[0].name, "EDITCONTROLPROC");
    EXPECT_EQ(exports[0].proc, reinterpret_cast<kernel::RawProc>(EDITCONTROLPROC));
    FarPtr found = GetProcAddress(cardfile::tavlib_instance(), "EditControlProc");
    EXPECT_EQ(kernel::proc_raw_of(found), reinterpret_cast<kernel::RawProc>(EDITCONTROLPROC));
    // The library's string table must give text for each of these ids.
    for (int id : { 1030, 1031, 1032 })
        EXPECT_FALSE(cardfile::tavlib_string(static_cast<uint16_t>(id)).empty()) << id;
}

} // namespace

namespace {

class EventTest : public EditTest { };

// Field A has a focus binding (flags 8) and a change binding (flags 4); the loop splits the card's
// bindings by those flags to know which design offsets to expect.
TEST_F(EventTest, FocusAndChangeRunTheObjectsBindings)
{
    size_t a = builder.add_text("A", 20);
    size_t b = builder.add_text("B", 20);
    builder.add_event_binding(a, 0x08, "OnFocus");
    builder.add_event_binding(a, 0x04, "OnChange");
    show();
    HWND fa = field(a, 10, 10, 120, 20);
    HWND fb = field(b, 10, 40, 120, 20);
    auto c = CardDesign::of(m_card);
    std::vector<uint16_t> focus_binding, change_binding;
    for (const Binding& x : c->bindings())
        (x.flags() == 0x08 ? focus_binding : change_binding).push_back(x.design_offset());
    focus(fb);
    bindings_run().clear();
    focus(fa);
    EXPECT_EQ(bindings_run(), focus_binding);
    EXPECT_EQ(m_link[edit::link::kSubKind], edit::link::kObjectChosen);
    EXPECT_EQ(coding::get_u16(m_link + edit::link::kControl), fa);
    bindings_run().clear();
    focus(fb);
    // Leaving a field whose text did not change runs no change binding.
    EXPECT_TRUE(bindings_run().empty()) << "no change, no change event";
    focus(fa);
    bindings_run().clear();
    type("x");
    focus(fb);
    // Typing in A and then focusing B runs A's change binding on the way out; B has no bindings of
    // its own.
    EXPECT_EQ(bindings_run(), change_binding);
}

// A framed list with vertical scrolling, 70 pixels tall, gets a scroll bar only while its lines
// are taller than the window.
TEST_F(EventTest, AFramedListShowsItsScrollBarOnlyWhenTheTextIsTaller)
{
    size_t list = builder.add_text_list("Lines", 2000, ListForm::Inline);
    show();
    object(list)[d::object::kFlags] |= d::kFramed;
    object(list)[d::object::kOptions] |= d::kVerticalScroll;
    HWND l = field(list, 10, 10, 160, 70);
    auto has_bar = [&] { return (static_cast<DWORD>(GetWindowLong(l, GWL_STYLE)) & WS_VSCROLL) != 0; };
    focus(l);
    type("one");
    EXPECT_FALSE(has_bar());
    for (int i = 0; i < 8; ++i) {
        key(VK_RETURN);
        type("line");
    }
    EXPECT_TRUE(has_bar());
    auto f = edit::Field::of(l);
    EXPECT_GT(f->word(edit::format::kFirstLine), 0) << "scrolled to keep the caret in view";
    // Up keeps the caret's column on a line of the same text; Ctrl+Home goes to the first line.
    key(VK_UP);
    EXPECT_EQ(f->word(edit::format::kCaretLine), 7);
    EXPECT_EQ(f->word(edit::format::kCaretColumn), 4);
    screen().key_down(VK_CONTROL);
    key(VK_HOME);
    screen().key_up(VK_CONTROL);
    pump();
    EXPECT_EQ(f->caret(), 0);
    EXPECT_EQ(f->word(edit::format::kFirstLine), 0);
    // Page down scrolls, and the caret is moved to stay at or below the first visible line.
    SendMessage(l, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_GT(f->word(edit::format::kFirstLine), 0);
    EXPECT_GE(f->word(edit::format::kCaretLine), f->word(edit::format::kFirstLine)) << "the caret follows into view";
    SendMessage(l, edit::format::kSetSelection, 0, MAKELONG(0, 0xFFFF));
    key(VK_DELETE);
    // Deleting all the text makes the lines fit again, so the bar is removed.
    EXPECT_FALSE(has_bar());
}

} // namespace

namespace {

class ObjectUnitTest : public EditTest { };

TEST_F(ObjectUnitTest, TheCaretStepsOverAnEmbeddedObjectAndDeleteRemovesItWhole)
{
    size_t list = builder.add_text_list("Notes", 200, ListForm::Inline);
    show();
    // The whole options word is replaced, so only kEmbeddedObjects is set on this list.
    coding::put_u16(object(list) + d::object::kOptions, d::kEmbeddedObjects);
    // "a", a 34-byte record framed by the byte 4 and filled with the byte 10, then "b": 37 bytes,
    // with the record at 1..34.
    std::string text = "a" + std::string(1, '\x04') + std::string(32, '\x0A') + "\x04" + "b";
    uint8_t* header = variable(list);
    std::memcpy(header + 16, text.c_str(), text.size() + 1);
    coding::put_u16(header + 4, static_cast<uint16_t>(text.size() + 1));
    coding::put_u16(header + 6, 1);
    HWND l = field(list, 10, 10, 200, 60);
    auto f = edit::Field::of(l);
    // Byte 10 inside the record is not read as a line break, so the text stays one line.
    EXPECT_EQ(f->word(edit::format::kLineCount), 1) << "line-break bytes inside the object are no breaks";
    focus(l);
    key(VK_HOME);
    key(VK_RIGHT);
    key(VK_RIGHT);
    // Home, then Right to 1, then one Right over the whole record to 1 + 34 = 35.
    EXPECT_EQ(caret_of(l), 35);
    key(VK_LEFT);
    EXPECT_EQ(caret_of(l), 1);
    key(VK_DELETE);
    EXPECT_EQ(text_of(l), "ab");
    ctrl_key('Z');
    EXPECT_EQ(text_of(l), text);
}

} // namespace

namespace {

class WrapBookkeepingTest : public EditTest { };

// After any edit the incremental bookkeeping must agree with the text read from its start: the line
// count, the first visible line and the caret's line, and every line fits unless it is one unit.
TEST_F(WrapBookkeepingTest, RandomEditingKeepsLinesAndCaretConsistent)
{
    size_t wrapped = builder.add_text_list("Notes", 600, ListForm::Inline);
    size_t plain = builder.add_text_list("Plain", 600, ListForm::Detached);
    show();
    object(wrapped)[d::object::kFlags] |= d::kCheckBoxes | d::kFramed;
    object(wrapped)[d::object::kOptions] |= d::kVerticalScroll;
    HWND wrapped_field = field(wrapped, 10, 10, 120, 60);
    HWND plain_field = field(plain, 10, 80, 120, 60);
    for (auto [w, start] : { std::pair { wrapped_field, 12345u }, { wrapped_field, 777u }, { wrapped_field, 4242u },
             { wrapped_field, 31337u }, { plain_field, 99u }, { plain_field, 2026u } }) {
        focus(w);
        auto f = edit::Field::of(w);
        SendMessage(w, edit::format::kSetSelection, 0, MAKELONG(0, 0xFFFF));
        SendMessage(w, WM_KEYDOWN, VK_DELETE, 0);
        uint32_t state = start;
        // The usual rand() constants; bits 16..30 of the state are used because the low bits of
        // this generator repeat quickly.
        auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
        const uint8_t keys[] = { VK_BACK, VK_DELETE, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_RETURN };
        for (int step = 0; step < 400; ++step) {
            // About half the steps type a character (4 of 14 picks are spaces, which give the wrap
            // places to break), four in ten press an editing key, and the rest undo or set a
            // random selection.
            uint32_t r = next() % 10;
            if (r < 5)
                SendMessage(w, WM_CHAR, "abcdefghij    "[next() % 14], 0);
            else if (r < 9)
                SendMessage(w, WM_KEYDOWN, keys[next() % sizeof keys], 0);
            else if (next() % 3 == 0)
                SendMessage(w, WM_UNDO, 0, 0);
            else
                SendMessage(w, edit::format::kSetSelection, 0,
                    MAKELONG(static_cast<uint16_t>(next() % 200), static_cast<uint16_t>(next() % 200)));
            const uint8_t* t = f->text();
            uint16_t n = f->length();
            // The line count kept as edits happen must equal the breaks counted from the start of
            // the text, plus one.
            ASSERT_EQ(f->word(edit::format::kLineCount), edit::count_breaks(t, 0, n, n) + 1)
                << "start " << start << " step " << step;
            edit::Located caret = edit::locate(t, 0, 0, f->caret(), n);
            ASSERT_EQ(f->word(edit::format::kCaretLine), caret.number) << "step " << step;
            ASSERT_EQ(f->word(edit::format::kCaretLineOffset), caret.line.start) << "step " << step;
            edit::Located first = edit::locate(t, 0, 0, f->word(edit::format::kFirstLineOffset), n);
            ASSERT_EQ(first.line.start, f->word(edit::format::kFirstLineOffset)) << "the first line starts a line";
            ASSERT_EQ(first.number, f->word(edit::format::kFirstLine)) << "step " << step;
            for (edit::Line line = edit::line_at(t, 0, n);; line = edit::line_at(t, line.next, n)) {
                // A line of at most one byte, or any line when wrap mode is off, cannot be broken
                // further, so only longer wrapped lines must fit the width.
                bool fits_anyway = line.end - line.start <= 1 || !f->has_mode(edit::format::kWrap);
                ASSERT_TRUE(fits_anyway || f->width_of(line.start, line.end) <= f->available_width())
                    << "step " << step;
                if (line.last)
                    break;
            }
        }
    }
}

} // namespace
