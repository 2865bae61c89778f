// A small program compiled by the build's resource step: this file is also its flow, so every
// assign("...") and test("...") below was assembled into the expression code when the test was built.
#include "sample_resources.h"

#include "engine/card_resources.h"
#include "engine/program_context.h"
#include "engine/text_stack.h"
#include "platform/backend/headless.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/segments.h"
#include "platform/user/accelerators.h"
#include "platform/user/dialog_template.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "runtime/designs/design_format.h"
#include "runtime/tavlib.h"
#include "runtime/values/list_format.h"
#include "runtime/values/value_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace sample;

const kernel::ModuleInfo kInfo = { "SAMPLE", nullptr, 0, kResources, kResourceCount };

// Start-up as the program shell does it: the module, the data segment from its image, the locked
// expression code and a working copy of every design.
class SampleProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_instance = kernel::register_module(kInfo, "SAMPLE.EXE");
        m_data = static_cast<uint8_t*>(TAVALLOC(kDataSize));
        ASSERT_NE(m_data, nullptr);
        std::memcpy(m_data, kDataImage, kDataSize);
        HRSRC found = FindResource(m_instance, 8, kernel::RT_RCDATA);
        m_code = LoadResource(m_instance, found);
        auto* code = static_cast<const uint8_t*>(LockResource(m_code));
        ASSERT_NE(code, nullptr);
        engine::ProgramContext context;
        context.instance = m_instance;
        context.data = { m_data, kDataSize };
        context.code = { code, SizeofResource(m_instance, found) };
        context.text_stack = kTextStack;
        engine::set_program_context(context);
        m_game = static_cast<uint8_t*>(COPY_CARD_DESIGN(m_data + card_records::GameCard));
        ASSERT_NE(m_game, nullptr);
        ASSERT_NE(COPY_CARD_DESIGN(m_data + card_records::ToolbarCard), nullptr);
    }
    void TearDown() override
    {
        DO_CLEAR_CARD(m_game);
        FREE_CARD_DESIGN(m_data + card_records::GameCard);
        FREE_CARD_DESIGN(m_data + card_records::ToolbarCard);
        UnlockResource(m_code);
        FreeResource(m_code);
        engine::set_program_context({});
        TAVDEALLOC(m_data);
    }

    int16_t game_int16(uint16_t offset) const { return tav::get_i16(m_game + offset); }

    // A resource of the module as its bytes.
    std::vector<uint8_t> resource(uint16_t type, uint16_t id) const
    {
        HRSRC found = FindResource(m_instance, MAKEINTRESOURCE(id), type);
        if (!found)
            return {};
        HGLOBAL loaded = LoadResource(m_instance, found);
        auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
        std::vector<uint8_t> out(bytes, bytes + SizeofResource(m_instance, found));
        UnlockResource(loaded);
        FreeResource(loaded);
        return out;
    }

    HINSTANCE m_instance = 0;
    uint8_t* m_data = nullptr;
    HGLOBAL m_code = 0;
    uint8_t* m_game = nullptr;
};

TEST_F(SampleProgram, AssignmentsReachCardsAndProgramVariables)
{
    EXPECT_EQ(game_int16(sample::cards::GameCard::var::PredSys), 1) << "the design's initial value";
    assign("GameCard.PredSys = 4");
    assign("GameCard.GameNums = 6");
    assign("GameCard.GameField = GameCard.GameNums * 7 + GameCard.PredSys");
    EXPECT_EQ(game_int16(sample::cards::GameCard::var::GameField), 46);
    assign("Edition = 2 + 3 * 4 * 5");
    EXPECT_EQ(tav::get_i16(m_data + data::Edition), 62)
        << "the usual precedence, kept by the groups the compiler added";
    assign("GameCard.Score = 7 / 0");
    EXPECT_EQ(tav::get_f64(m_game + sample::cards::GameCard::var::Score), 0);
    EXPECT_TRUE(test("GameCard.GameField = 46 and Edition > 61"));
    EXPECT_FALSE(test("GameCard.GameField <> 46 or Edition < 62"));
}

TEST_F(SampleProgram, ListElementsTextsAndStrings)
{
    for (uint16_t i = 1; i <= 3; ++i) {
        tav::put_u16(m_data + data::Counter, i);
        EXPECT_EQ(assign("GameCard.DrawList[Counter] = Counter * 10"), 1);
    }
    EXPECT_EQ(assign("GameCard.DrawList[?] = 99", 5), 1);
    assign("GameCard.DrawSize = GameCard.DrawList[2] + GameCard.DrawList[5]");
    EXPECT_EQ(game_int16(sample::cards::GameCard::var::DrawSize), 119);

    assign("GameCard.GameCode = \"Lotto \" + string(162)");
    EXPECT_STREQ(reinterpret_cast<char*>(m_game + sample::cards::GameCard::var::GameCode), "Lotto Results On");
    assign("GameCard.TestList[1] = GameCard.GameCode");
    assign("TempText = GameCard.TestList[1] + \"!\"");
    EXPECT_STREQ(reinterpret_cast<char*>(m_data + data::TempText), "Lotto Results On!");
    assign("GameLock = string(30)");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(m_data + data::GameLock)), std::string(19, '_'))
        << "a text longer than its variable is cut to its size - 1";
    EXPECT_TRUE(test("TempText contains \"Results\" and GameCard.GameCode = \"LOTTO RESULTS ON\""));
}

// Signs in a row evaluate as written; an empty text empties; escapes in the flow's texts are the
// characters the C++ compiler makes of them.
TEST_F(SampleProgram, SignsEmptyTextsAndEscapes)
{
    tav::put_u16(m_data + data::Counter, 7);
    assign("Edition = - -Counter");
    EXPECT_EQ(tav::get_i16(m_data + data::Edition), 7);
    assign("Edition = -(-Counter)");
    EXPECT_EQ(tav::get_i16(m_data + data::Edition), 7);
    assign("Edition = - - -Counter");
    EXPECT_EQ(tav::get_i16(m_data + data::Edition), -7);
    assign("Edition = 1 - -Counter");
    EXPECT_EQ(tav::get_i16(m_data + data::Edition), 8);

    std::strcpy(reinterpret_cast<char*>(m_data + data::TempText), "stale");
    assign("TempText = \"\"");
    EXPECT_STREQ(reinterpret_cast<char*>(m_data + data::TempText), "");
    assign("TempText = \"\x41\x42 \" + string(162)");
    EXPECT_STREQ(reinterpret_cast<char*>(m_data + data::TempText), "AB Results On");
    EXPECT_TRUE(test("TempText = \"\101\x42 Results On\""));
}

TEST_F(SampleProgram, SetsAndLinks)
{
    assign("GameCard.DubChkBox = {1}");
    EXPECT_TRUE(test("GameCard.DubChkBox = {1}"));
    assign("GameCard.Days = {1, 9} + GameCard.DubChkBox");
    EXPECT_EQ(m_game[sample::cards::GameCard::var::Days], 0x01);
    EXPECT_EQ(m_game[sample::cards::GameCard::var::Days + 1], 0x01) << "box 9 is bit 0 of the second byte";
    EXPECT_TRUE(test("GameCard.Days holds {9}"));

    uint8_t* link = m_data + data::EventLink;
    link[0] = 9;
    EXPECT_TRUE(test("EventLink = link(9)"));
    std::memset(link, 0, tav::kEventLinkSize);
    link[0] = 1;
    tav::put_u16(link + 1, sample::cards::ToolbarCard::object::Save);
    std::strcpy(reinterpret_cast<char*>(link + 9), "ToolbarCard");
    EXPECT_TRUE(test("EventLink = ToolbarCard.Save"));
    EXPECT_FALSE(test("EventLink = ToolbarCard.LoadGame"));
    EXPECT_TRUE(test("EventLink = link(9) or EventLink = ToolbarCard.Save"));
}

TEST_F(SampleProgram, BindingTableAndTextStack)
{
    HRSRC found = FindResource(m_instance, 9, kernel::RT_RCDATA);
    ASSERT_NE(found, 0);
    HGLOBAL loaded = LoadResource(m_instance, found);
    auto* table = static_cast<const uint8_t*>(LockResource(loaded));
    EXPECT_EQ(tav::get_u16(table), 2) << "two routines from the first library";
    EXPECT_EQ(tav::get_u16(table + 2), routine_slots::library_BASLIB_DLL);
    EXPECT_STREQ(reinterpret_cast<const char*>(table + 4), "BASLIB.DLL");
    EXPECT_EQ(tav::get_u16(table + 15), routine_slots::Color_System_Defaults);
    EXPECT_STREQ(reinterpret_cast<const char*>(table + 17), "Color_System_Defaults");
    size_t end = SizeofResource(m_instance, found);
    EXPECT_EQ(tav::get_u16(table + end - 2), 0) << "a count of 0 ends the table";
    UnlockResource(loaded);
    FreeResource(loaded);

    char* title = LOAD_TEXT(0);
    EXPECT_STREQ(title, "Dravik");
    EXPECT_EQ(tav::get_u16(m_data + kTextStack), 1);
    RELEASE_TEXTS(1);
}

// Bytes written by hand, a little-endian word or dword at a time.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(std::initializer_list<uint8_t> v)
    {
        b.insert(b.end(), v);
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8({ static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8) }); }
    Bytes& u32(uint32_t v) { return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16)); }
    Bytes& zeros(size_t n)
    {
        b.resize(b.size() + n, 0);
        return *this;
    }
    Bytes& text(const std::string& s, size_t width)
    {
        b.insert(b.end(), s.begin(), s.end());
        return zeros(width - s.size());
    }
};

// The header of a packed bitmap: size, width, height, one plane, bits, no compression, image bytes.
Bytes dib_header(int32_t width, int32_t height, uint16_t bits, uint32_t image_bytes)
{
    return Bytes()
        .u32(40)
        .u32(static_cast<uint32_t>(width))
        .u32(static_cast<uint32_t>(height))
        .u16(1)
        .u16(bits)
        .u32(0)
        .u32(image_bytes)
        .zeros(16);
}

TEST_F(SampleProgram, FontRecordIsAResourceWithItsOwnCardResourceRecord)
{
    // Height 16, weight 700, pitch 0x22, the face, no colour of its own (0xFF), then a word 100.
    Bytes font = Bytes().u16(16).u16(0).u16(0).u16(0).u16(700).u8({ 0, 0, 0, 0, 0, 0, 0, 0x22 });
    font.text("Tavrel System Font", 32).u8({ 0, 0, 0, 0xFF }).u16(100).zeros(8);
    ASSERT_EQ(font.b.size(), 64u);
    EXPECT_EQ(resource(kernel::RT_RCDATA, fonts::TitleFont), font.b);

    uint8_t* record = m_data + card_records::TitleFont;
    EXPECT_EQ(tav::get_u16(record), fonts::TitleFont) << "the record is numbered in the data image";
    auto* loaded = static_cast<uint8_t*>(LOAD_CARD_DESIGN(record));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(loaded, loaded + 64), font.b);
    RELEASE_RESOURCE(record);

    // The object's and the display text's font bindings name the record by its offset in the data.
    namespace d = ::cards::design;
    int bound = 0;
    for (size_t at = tav::get_u16(m_game + d::kBindingOffset); tav::get_u16(m_game + at) != d::kBindingListEnd;
         at += tav::get_u16(m_game + at + d::binding::kLength)) {
        if (m_game[at] != d::kFontBinding)
            continue;
        ++bound;
        EXPECT_EQ(m_game[at + d::font_binding::kPlace], 0);
        EXPECT_EQ(tav::get_u16(m_game + at + d::font_binding::kResourceRecord), card_records::TitleFont);
    }
    EXPECT_EQ(bound, 2);
}

TEST_F(SampleProgram, BitmapsFromPngAndBmpFilesAreTheSystemsPackedBitmaps)
{
    // logo.png: red, green over blue, white; bottom row first, three bytes a pixel (blue, green, red),
    // rows padded to four bytes.
    Bytes logo = dib_header(2, 2, 24, 16);
    logo.u8({ 255, 0, 0, 255, 255, 255, 0, 0 }).u8({ 0, 0, 255, 0, 255, 0, 0, 0 });
    EXPECT_EQ(resource(kernel::RT_BITMAP, bitmaps::Logo), logo.b);

    // At 8 bits its four colours make the table, as they first appear from the top left.
    Bytes logo8 = dib_header(2, 2, 8, 8);
    logo8.u8({ 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0 }).zeros(252 * 4);
    logo8.u8({ 2, 3, 0, 0, 0, 1, 0, 0 });
    EXPECT_EQ(resource(kernel::RT_BITMAP, bitmaps::Logo8), logo8.b);

    // flag.bmp keeps its own bits and colour table: the resource is the file without its file header.
    Bytes flag = dib_header(4, 2, 4, 8);
    flag.u8({ 0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 255, 0 }).zeros(13 * 4);
    flag.u8({ 0x00, 0x11, 0, 0, 0x11, 0x22, 0, 0 });
    EXPECT_EQ(resource(kernel::RT_BITMAP, bitmaps::Flag), flag.b);
}

TEST_F(SampleProgram, DisplayPicturesAndPictureButtonsDescribeTheirPictures)
{
    namespace d = ::cards::design;
    // The image description of bitmap Logo: length 38, in the program's resources (1), the whole
    // picture shown, not monochrome (3), 2 x 2 at 24 bits, resource 200 of 56 bytes.
    Bytes logo_image = Bytes().u16(38).u8({ 1, 0 }).u16(0).u16(0).u16(2).u16(2).u16(3).zeros(4).u16(2).u16(2).u16(24);
    logo_image.u16(bitmaps::Logo).u32(56).zeros(8);
    Bytes shown = Bytes().u8({ 1, 0 }).u16(62).u16(300).u16(10).u16(2).u16(2).u32(0).zeros(8);
    shown.b.insert(shown.b.end(), logo_image.b.begin(), logo_image.b.end());
    // A picture in the card's cardfile: its number, and the description's mark 0xFFFF at 0x1A.
    Bytes stored = Bytes().u8({ 1, 0 }).u16(62).u16(300).u16(20).u16(40).u16(40).u32(3).zeros(8);
    stored.u16(38).u8({ 2 }).zeros(23).u16(0xFFFF).zeros(10);

    const uint8_t* entry = m_game + tav::get_u16(m_game + d::kDisplayOffset);
    std::vector<std::vector<uint8_t>> pictures;
    for (size_t i = m_game[0x03]; i < m_game[0x02]; ++i) {
        if (entry[0] != 0 && (entry[1] & d::kObjectExtraMask) == 0)
            pictures.emplace_back(entry, entry + tav::get_u16(entry + 2));
        entry += tav::get_u16(entry + 2);
    }
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0], shown.b);
    EXPECT_EQ(pictures[1], stored.b);

    // The picture button: option 0x0004 (a picture) with 0x0008 (raised), and its entry in the picture
    // form, marked as the button's extra.
    auto* toolbar = static_cast<uint8_t*>(LOAD_CARD_DESIGN(m_data + card_records::ToolbarCard));
    ASSERT_NE(toolbar, nullptr);
    const uint8_t* go = toolbar + sample::cards::ToolbarCard::object::Go;
    EXPECT_EQ(tav::get_u16(go + d::object::kOptions), d::kShownAsList | d::kEnterEnds);
    const uint8_t* face = toolbar + tav::get_u16(toolbar + d::kDisplayOffset) + tav::get_u16(go + d::object::kExtra);
    Bytes button = Bytes().u8({ 1, d::kLinkLabel }).u16(62).u16(132).u16(4).u16(2).u16(2).u32(0).zeros(8);
    button.b.insert(button.b.end(), logo_image.b.begin(), logo_image.b.end());
    EXPECT_EQ(std::vector<uint8_t>(face, face + tav::get_u16(face + 2)), button.b);
}

TEST_F(SampleProgram, IconIsAGroupAndItsImage)
{
    // icon.png: red, transparent over blue, white; at 4 bits. The group names image 1, 2 x 2, 16 colours.
    Bytes image = dib_header(2, 4, 4, 8 + 8);
    image.u8({ 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0 }).zeros(12 * 4);
    image.u8({ 0x23, 0, 0, 0, 0x01, 0, 0, 0 }); // colours: bottom row blue, white; top row red, black
    image.u8({ 0, 0, 0, 0, 0x40, 0, 0, 0 });    // mask: the top row's second pixel shows the screen
    EXPECT_EQ(resource(kernel::RT_ICON, 1), image.b);
    Bytes group = Bytes()
                      .u16(0)
                      .u16(1)
                      .u16(1)
                      .u8({ 2, 2, 16, 0 })
                      .u16(1)
                      .u16(4)
                      .u32(static_cast<uint32_t>(image.b.size()))
                      .u16(1);
    EXPECT_EQ(resource(14, icons::Program), group.b);
}

TEST_F(SampleProgram, DialogSourcesBecomeDialogTemplates)
{
    std::vector<uint8_t> bytes = resource(kernel::RT_DIALOG, 300);
    std::optional<dialog::DialogTemplate> t = dialog::parse_dialog_template(bytes);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->caption, "About Sample");
    EXPECT_EQ(t->cx, 120);
    EXPECT_EQ(t->point_size, 8);
    ASSERT_EQ(t->items.size(), 1u);
    EXPECT_EQ(t->items[0].text, "OK");
    EXPECT_EQ(t->items[0].id, 1);
}

// The program's own lists lie in its data image as the list routines read them.
TEST_F(SampleProgram, ProgramListsAreReadThroughTheListRoutines)
{
    namespace lf = tav::list_format;
    Bytes primes = Bytes().zeros(4).u16(8).u16(4).zeros(4).u16(10).u16(0).u16(2).u16(3).u16(5).u16(7).zeros(12);
    EXPECT_EQ(std::vector<uint8_t>(m_data + data::Primes, m_data + data::Primes + 16 + 20), primes.b);
    auto* third = static_cast<uint8_t*>(
        GET_LIST_DATA_PTR(lists::Primes::kTypeWord, lists::Primes::kCapacity, m_data + data::Primes, 3));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(tav::get_i16(third), 5);

    auto* second = static_cast<char*>(
        GET_LIST_DATA_PTR(lists::Names::kTypeWord, lists::Names::kCapacity, m_data + data::Names, 2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::string(second, 2), "Bo");
    EXPECT_EQ(tav::get_u16(m_data + data::Names + lf::kUsedBytes), 10) << "Ann, Bo, each ended by 10 13, and a zero";

    // A detached list starts as an empty cell; its block comes with its first use.
    EXPECT_EQ(std::vector<uint8_t>(m_data + data::Draws, m_data + data::Draws + lf::kCellSize),
        std::vector<uint8_t>(lf::kCellSize, 0));
    int32_t value = 1234567;
    EXPECT_EQ(REPLACE_LIST_VAR(&value, lists::Draws::kTypeWord, lists::Draws::kCapacity, m_data + data::Draws, 2), 1);
    auto* item = static_cast<uint8_t*>(
        GET_LIST_DATA_PTR(lists::Draws::kTypeWord, lists::Draws::kCapacity, m_data + data::Draws, 2));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(tav::get_i32(item), 1234567);
    TAVDEALLOC(kernel::near_of(tav::get_u32(m_data + data::Draws + lf::kCellBlock)));
}

// The header gives each event binding's offset: the flow stores its procedures without a search.
TEST_F(SampleProgram, EventBindingOffsetsNameTheirBindings)
{
    namespace d = ::cards::design;
    const uint8_t* first = m_game + sample::cards::GameCard::binding::GameNums;
    const uint8_t* second = m_game + sample::cards::GameCard::binding::GameNums_2;
    for (const uint8_t* b : { first, second }) {
        EXPECT_EQ(b[d::binding::kType], d::kEventBinding);
        EXPECT_EQ(tav::get_u16(b + d::binding::kTarget), sample::cards::GameCard::object::GameNums);
    }
    EXPECT_STREQ(reinterpret_cast<const char*>(first + d::event_binding::kProcName), "CheckGameNums");
    EXPECT_STREQ(reinterpret_cast<const char*>(second + d::event_binding::kProcName), "EnterGameNums");
}

// Keys of the accelerator table reach a window as the commands the source gives them.
TEST_F(SampleProgram, AcceleratorTableDrivesCommands)
{
    backend::select_backend(backend::BackendKind::Headless);
    user::shutdown();
    user::start();
    static std::vector<WPARAM> commands;
    commands.clear();
    WNDCLASS wc {};
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_COMMAND)
            commands.push_back(wParam);
        return DefWindowProc(hwnd, message, wParam, lParam);
    };
    wc.hInstance = m_instance;
    wc.lpszClassName = "SampleKeys";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND window = CreateWindow(
        "SampleKeys", "Keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, 0, 0, m_instance, nullptr);
    ASSERT_NE(window, 0);
    SetFocus(window);
    HACCEL table = LoadAccelerators(m_instance, accelerators::Main);
    ASSERT_NE(table, 0);
    user::headless()->key(VK_F1);
    user::headless()->key_down(VK_CONTROL);
    user::headless()->key('S');
    user::headless()->key_up(VK_CONTROL);
    user::headless()->key('S'); // without Control: no command
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        if (!TranslateAccelerator(window, table, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    EXPECT_EQ(commands, (std::vector<WPARAM> { 102, 101 }));
    DestroyAcceleratorTable(table);
    DestroyWindow(window);
    UnregisterClass("SampleKeys", m_instance);
    user::shutdown();
}

} // namespace
