// Start-up on the headless screen with test binding tables and the test routine libraries: what is
// bound where, which message boxes the user sees, and what the program gives back when it ends.
#include "shell/start_up.h"

#include "engine/program_context.h"
#include "engine/text_stack.h"
#include "platform/backend/headless.h"
#include "platform/coding.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/segments.h"
#include "platform/user/message_box.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "runtime/tavlib.h"
#include "shell/binding_table.h"
#include "shell/program_module.h"
#include "shell/program_values.h"
#include "shell/window_classes.h"
#include "shell/window_data_format.h"
#include "shell/window_procedures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using ColorSystemDefaults = void(int16_t* calls, HWND window);

// A binding table written byte by byte, as the resource holds it.
class TableBytes {
public:
    // Writes one group as the walker reads it: routine count, handle slot, the library's
    // zero-terminated name, then a slot and zero-terminated name per routine.
    TableBytes& group(const char* library, uint16_t handle_slot, std::vector<std::pair<uint16_t, std::string>> routines)
    {
        // The count comes first because a count of 0 is what end() writes to close the table.
        word(static_cast<uint16_t>(routines.size()));
        word(handle_slot);
        text(library);
        for (const auto& [slot, name] : routines) {
            word(slot);
            text(name);
        }
        return *this;
    }
    // A lone zero count ends the table; bytes appended after it must not be read.
    TableBytes& end()
    {
        word(0);
        return *this;
    }
    std::vector<uint8_t> bytes() const { return m_bytes; }

private:
    // Low byte first, as the slots and table are little-endian.
    void word(uint16_t v)
    {
        m_bytes.push_back(static_cast<uint8_t>(v));
        m_bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    // Each text is followed by its zero, which bind_routines relies on when it hands names to the
    // system unchanged.
    void text(const std::string& s)
    {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        m_bytes.push_back(0);
    }

    std::vector<uint8_t> m_bytes;
};

// A module of the test's own with a binding table and a small expression code as its resources. Each
// gets a new instance handle; the modules stay registered for the rest of the test program.
struct TestModule {
    // The table and code vectors back the module's resource entries, which point into them.
    std::vector<uint8_t> table;
    // The same five bytes serve every test module as its expression code; the tests only check
    // their size and address.
    std::vector<uint8_t> code { 0xFF, 0xFF, 0, 0, 0 };
    std::vector<kernel::ResourceEntry> resources;
    kernel::ModuleInfo info {};
};

// A deque keeps every earlier TestModule at its address when a new one is added, so the resource
// pointers of modules already registered stay valid.
HINSTANCE test_module(std::vector<uint8_t> table, bool with_table = true, bool with_code = true)
{
    static std::deque<TestModule> modules;
    TestModule& m = modules.emplace_back();
    m.table = std::move(table);
    // RCDATA 9 is the binding table and RCDATA 8 the expression code, matching the numbers
    // start-up loads; leaving one out makes start-up fail.
    if (with_table)
        m.resources.push_back({ kernel::RT_RCDATA, 9, m.table.data(), static_cast<uint32_t>(m.table.size()) });
    if (with_code)
        m.resources.push_back({ kernel::RT_RCDATA, 8, m.code.data(), static_cast<uint32_t>(m.code.size()) });
    // The module is registered under the same name each time, yet each registration gives a new
    // instance handle.
    m.info = { "SHELLTEST", nullptr, 0, m.resources.data(), m.resources.size() };
    return kernel::register_module(m.info, "SHELLTEST.EXE");
}

// What the user saw in one message box, noted by answer_box before it dismisses the box.
struct ShownBox {
    std::string caption;
    std::string text;
    HWND owner = 0;
    // The last beep of the headless screen, which the tests compare with MB_ICONSTOP to learn the
    // box's icon.
    uint16_t beep = 0;
};

// Slots of the test tables, in a 64-byte data segment.
constexpr uint16_t kBaslibSlot = 16;
// Library slots take 2 bytes (16 and 18) and routine slots 4 bytes (20 to 35), all well inside the
// 64-byte segment.
constexpr uint16_t kExtlibSlot = 18;
constexpr uint16_t kFirstRoutine = 20;
constexpr uint16_t kSecondRoutine = 24;
constexpr uint16_t kThirdRoutine = 28;
constexpr uint16_t kFourthRoutine = 32;
constexpr uint32_t kDataSize = 64;

// Each test gets a fresh headless screen, a private win.ini in a directory named after the
// process, and a fresh data segment.
class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps concurrent test processes from sharing one profile
        // file.
        m_dir = fs::temp_directory_path() / ("dravik-shell-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        ::setenv("DRAVIK_WIN_INI", (m_dir / "win.ini").c_str(), 1);
        // The profile is reloaded after the variable is set, so the program reads the test's own
        // win.ini.
        kernel::reload_profile();
        // The libraries BASLIB and EXTLIB are looked for in the test module directory.
        kernel::set_program_directory(DRAVIK_SHELL_TEST_MODULE_DIR);
        backend::select_backend(backend::BackendKind::Headless);
        // Shutting down first drops any windows and state a previous test left on the screen.
        user::shutdown();
        user::start();
        // A message box waits for an answer; the screen's idle handling notes what the box shows and
        // presses Enter, as a user would.
        user::headless()->set_idle_handler([this] { return answer_box(); });
        // The data segment comes from the run time's allocator, as the program's own does, so
        // slots are written into the same kind of memory.
        m_data = static_cast<uint8_t*>(TAVALLOC(kDataSize));
        ASSERT_NE(m_data, nullptr);
    }

    // Undoes SetUp in reverse order, ending with the default profile and without the temporary
    // directory.
    void TearDown() override
    {
        // Libraries that a failed start-up left loaded go now, as the end of the program releases them.
        for (const char* name : { "BASLIB", "EXTLIB" }) {
            // A failed start-up can leave a library loaded more than once, so it is freed until
            // its handle no longer resolves.
            while (HMODULE module = GetModuleHandle(name))
                FreeLibrary(module);
        }
        TAVDEALLOC(m_data);
        user::shutdown();
        // Clears the program directory so later tests do not find libraries here by accident.
        kernel::set_program_directory("");
        ::unsetenv("DRAVIK_WIN_INI");
        kernel::reload_profile();
        fs::remove_all(m_dir);
    }

    // Returns false when no window is active, so the idle handler has nothing to do until a box
    // appears.
    bool answer_box()
    {
        HWND box = GetActiveWindow();
        if (!box)
            return false;
        ShownBox shown;
        char text[600] = {};
        GetWindowText(box, text, sizeof text);
        shown.caption = text;
        // A box shown without owner has no parent, which the tests read as owner 0.
        shown.owner = GetParent(box);
        shown.beep = user::headless()->last_beep();
        // The text is the static control that has a text; the icon's static has none.
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char cls[16] = {}, label[600] = {};
            GetClassName(child, cls, sizeof cls);
            GetWindowText(child, label, sizeof label);
            // Only the static that carries text is kept; when several do, the last one wins.
            if (std::string(cls) == "STATIC" && label[0])
                shown.text = label;
        }
        m_boxes.push_back(shown);
        // Enter answers the box's default button and lets MessageBox return to start-up.
        user::headless()->key(VK_RETURN);
        return true;
    }

    // The test module is both the instance and the resource module, the data segment is the
    // fixture's 64 bytes, and the default flow only counts its runs.
    shell::StartUp start(HINSTANCE module, HINSTANCE previous = 0)
    {
        shell::StartUp s;
        s.instance = module;
        s.previous_instance = previous;
        s.show_state = SW_SHOWNORMAL;
        s.resources = module;
        s.data = { m_data, kDataSize };
        s.main_flow = [this] { ++m_flow_runs; };
        return s;
    }

    // Reads the slot back as the flow would, little-endian, without bounds checks, so only offsets
    // inside the 64 bytes are passed.
    uint16_t word_at(uint16_t slot) const { return coding::get_u16(m_data + slot); }
    FarPtr far_at(uint16_t slot) const { return coding::get_u32(m_data + slot); }

    fs::path m_dir;
    uint8_t* m_data = nullptr;
    std::vector<ShownBox> m_boxes;
    // A count of 0 after run_program shows start-up failed before the flow.
    int m_flow_runs = 0;
};

// The names are written in mixed case and the second library's file name in lower case, yet all
// bind and both libraries are freed afterwards.
TEST_F(StartUpTest, RoutinesBindIntoTheirSlotsWithoutRegardToCaseAndTheirLibrariesGoAtShutDown)
{
    HINSTANCE module
        = test_module(TableBytes()
                          .group("BASLIB.DLL", kBaslibSlot,
                              { { kFirstRoutine, "Color_System_Defaults" }, { kSecondRoutine, "get_current_disk" },
                                  { kThirdRoutine, "Text_to____32767" } })
                          .group("extlib.dll", kExtlibSlot, { { kFourthRoutine, "Clear_a_List" } })
                          .end()
                          .bytes());
    shell::StartUp s = start(module);
    s.main_flow = [&] {
        ++m_flow_runs;
        // Module names are looked up without their extension, so "extlib.dll" is found as EXTLIB.
        HMODULE baslib = GetModuleHandle("BASLIB");
        HMODULE extlib = GetModuleHandle("EXTLIB");
        ASSERT_NE(baslib, 0);
        ASSERT_NE(extlib, 0);
        // The handle slots hold the same handles that GetModuleHandle gives while the flow runs.
        EXPECT_EQ(word_at(kBaslibSlot), baslib);
        EXPECT_EQ(word_at(kExtlibSlot), extlib);
        // Looking up the upper-case name gives the same address as the mixed-case name in the
        // table, which shows the lookup ignores case.
        EXPECT_EQ(far_at(kFirstRoutine), GetProcAddress(baslib, "COLOR_SYSTEM_DEFAULTS"));
        EXPECT_EQ(far_at(kSecondRoutine), GetProcAddress(baslib, "GET_CURRENT_DISK"));
        EXPECT_EQ(far_at(kThirdRoutine), GetProcAddress(baslib, "TEXT_TO____32767"));
        EXPECT_EQ(far_at(kFourthRoutine), GetProcAddress(extlib, "CLEAR_A_LIST"));

        // The flow calls a routine through its slot and reaches the library's code.
        auto* color_system_defaults = kernel::proc_of<ColorSystemDefaults>(far_at(kFirstRoutine));
        ASSERT_NE(color_system_defaults, nullptr);
        int16_t first = 0, second = 0;
        // The routine counts its calls into the first argument; two calls one apart show both
        // reached the same routine in the loaded library.
        color_system_defaults(&first, 0);
        color_system_defaults(&second, 0);
        EXPECT_EQ(second, first + 1);

        // The expression engine reads the locked expression code and the program's data segment.
        const engine::ProgramContext& context = engine::program_context();
        // Five bytes is the size of the test module's code resource, so the engine sees the whole
        // locked resource.
        EXPECT_EQ(context.code.size(), 5u);
        EXPECT_EQ(context.code.data(), shell::program_values().expression_code_bytes);
        EXPECT_EQ(context.data.data(), m_data);
    };
    EXPECT_EQ(shell::run_program(s), 1);
    EXPECT_EQ(m_flow_runs, 1);
    EXPECT_TRUE(m_boxes.empty());
    // After run_program returns, no library is loaded, so shut-down freed each through the handle
    // in its slot.
    EXPECT_EQ(GetModuleHandle("BASLIB"), 0) << "shut-down frees the libraries through their handle slots";
    EXPECT_EQ(GetModuleHandle("EXTLIB"), 0);
    EXPECT_TRUE(engine::program_context().code.empty()) << "the expression code is released";
    // The binding table handle is cleared by shut-down after the libraries go.
    EXPECT_EQ(shell::program_values().binding_table, 0);
}

// BASLIB loads and binds, then NOSUCH.DLL fails to load, which must end start-up before any of its
// routines are looked up.
TEST_F(StartUpTest, MissingLibraryShowsOnlyCantLoadModuleWithItsFileName)
{
    HINSTANCE module = test_module(
        TableBytes()
            .group("BASLIB.DLL", kBaslibSlot, { { kFirstRoutine, "Color_System_Defaults" } })
            .group("NOSUCH.DLL", kExtlibSlot, { { kSecondRoutine, "Clear_a_List" }, { kThirdRoutine, "Copy_a_File" } })
            .end()
            .bytes());
    EXPECT_EQ(shell::run_program(start(module)), 0);
    EXPECT_EQ(m_flow_runs, 0);
    // A single box shows that no Can't Find follows for the two routines of the missing library.
    ASSERT_EQ(m_boxes.size(), 1u) << "no Can't Find for the routines of a library that is not there";
    EXPECT_EQ(m_boxes[0].caption, "Can't Load Module");
    EXPECT_EQ(m_boxes[0].text, "NOSUCH.DLL");
    EXPECT_EQ(m_boxes[0].owner, 0);
    // The box's beep is MB_ICONSTOP, the icon bind_routines passes.
    EXPECT_EQ(m_boxes[0].beep, MB_ICONSTOP);
    // The library loaded before the failure is not freed by the program; its end releases it.
    HMODULE baslib = GetModuleHandle("BASLIB");
    EXPECT_NE(baslib, 0);
    // Usage 1 shows start-up did not free BASLIB and did not load it twice.
    EXPECT_EQ(GetModuleUsage(baslib), 1);
    EXPECT_EQ(far_at(kSecondRoutine), 0u);
}

// A missing routine's box names the routine and its library, cut to 512 bytes with the zero.
TEST_F(StartUpTest, MissingRoutineShowsCantFindWithItsNameAndLibraryInAtMost512Bytes)
{
    // A 600-byte name fills all 511 places before the zero, so neither the join nor the library
    // name fits; the text is the name's first 511 bytes.
    const std::string long_name(600, 'Q');
    struct Case {
        std::string name;
        std::string text;
    };
    // The routine before the missing one binds, and the one after it is never looked up.
    const Case cases[] = {
        // One underscore short of TEXT_TO____32767.
        { "Text_to___32767", "Text_to___32767\n in \nBASLIB.DLL" },
        { long_name, long_name.substr(0, 511) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        m_boxes.clear();
        // The segment is cleared between cases so slot checks see only the current run.
        std::fill(m_data, m_data + kDataSize, 0);
        HINSTANCE module = test_module(TableBytes()
                                           .group("BASLIB.DLL", kBaslibSlot,
                                               { { kFirstRoutine, "Color_System_Defaults" }, { kSecondRoutine, c.name },
                                                   { kThirdRoutine, "Get_Current_Disk" } })
                                           .end()
                                           .bytes());
        EXPECT_EQ(shell::run_program(start(module)), 0);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].caption, "Can't Find");
        EXPECT_EQ(m_boxes[0].text, c.text);
        EXPECT_EQ(m_boxes[0].owner, 0);
        EXPECT_EQ(m_boxes[0].beep, MB_ICONSTOP);
        // The first routine was bound before the failure and keeps its address.
        EXPECT_NE(far_at(kFirstRoutine), 0u);
        EXPECT_EQ(far_at(kThirdRoutine), 0u) << "binding ends at the first routine that is missing";
        // The failed start-up left BASLIB loaded; freeing it gives the next case a clean start.
        while (HMODULE baslib = GetModuleHandle("BASLIB"))
            FreeLibrary(baslib);
    }
    EXPECT_EQ(m_flow_runs, 0);
}

// A group of extlib.dll placed after the zero count must never be loaded, whether the zero comes
// first or after one group.
TEST_F(StartUpTest, ZeroRoutineCountEndsTheTableWhereverItStands)
{
    const std::vector<uint8_t> behind_end
        = TableBytes().group("extlib.dll", kExtlibSlot, { { kFourthRoutine, "Clear_a_List" } }).end().bytes();
    struct Case {
        const char* what;
        std::vector<uint8_t> table;
        bool baslib_bound;
    };
    std::vector<Case> cases = {
        { "first count 0", TableBytes().end().bytes(), false },
        { "count 0 after one group",
            TableBytes().group("BASLIB.DLL", kBaslibSlot, { { kFirstRoutine, "Color_System_Defaults" } }).end().bytes(),
            true },
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The trailing group follows the end marker, which is what the walker must stop at.
        c.table.insert(c.table.end(), behind_end.begin(), behind_end.end());
        std::fill(m_data, m_data + kDataSize, 0);
        shell::StartUp s = start(test_module(c.table));
        s.main_flow = [&] {
            ++m_flow_runs;
            // BASLIB is loaded during the flow only in the case whose table holds its group before
            // the end.
            EXPECT_EQ(GetModuleHandle("BASLIB") != 0, c.baslib_bound);
            EXPECT_EQ(GetModuleHandle("EXTLIB"), 0) << "the group behind the end is not loaded";
            EXPECT_EQ(far_at(kFourthRoutine), 0u);
        };
        EXPECT_EQ(shell::run_program(s), 1);
        // In both cases shut-down leaves BASLIB unloaded.
        EXPECT_EQ(GetModuleHandle("BASLIB"), 0);
    }
    EXPECT_EQ(m_flow_runs, 2);
    EXPECT_TRUE(m_boxes.empty());
}

// Failures of the resources themselves end start-up with 0 and no box, and nothing lands outside a
// slot.
TEST_F(StartUpTest, MissingOrDamagedResourcesEndStartUpWithoutMessage)
{
    const std::vector<uint8_t> good
        = TableBytes().group("BASLIB.DLL", kBaslibSlot, { { kFirstRoutine, "Color_System_Defaults" } }).end().bytes();
    // The good table is 41 bytes; dropping the last 8 removes the end word, the name's zero and
    // the last five letters, so the routine name runs to the resource's end without a terminator.
    std::vector<uint8_t> cut_in_name = good;
    cut_in_name.resize(good.size() - 8);
    struct Case {
        const char* what;
        HINSTANCE module;
    };
    // The modules are registered while the array is built, before any case runs.
    const Case cases[] = {
        { "no binding table", test_module(good, false, true) },
        { "no expression code", test_module(good, true, false) },
        { "a routine name running past the resource", test_module(cut_in_name) },
        { "a slot outside the data segment",
            test_module(TableBytes()
                            .group("BASLIB.DLL", kBaslibSlot, { { kDataSize - 2, "Color_System_Defaults" } })
                            .end()
                            .bytes()) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(m_data, m_data + kDataSize, 0);
        EXPECT_EQ(shell::run_program(start(c.module)), 0);
        // The last two bytes of the segment stay zero, which shows the refused slot was not partly
        // written.
        EXPECT_EQ(coding::get_u16(m_data + kDataSize - 2), 0) << "nothing is written outside a slot's segment";
        while (HMODULE baslib = GetModuleHandle("BASLIB"))
            FreeLibrary(baslib);
    }
    EXPECT_EQ(m_flow_runs, 0);
    EXPECT_TRUE(m_boxes.empty());
}

// Registration happens once per first copy: a repeat under the same instance fails, and a copy
// with a previous instance registers nothing.
TEST_F(StartUpTest, FirstCopyRegistersTheThreeClassesAndASecondCopyRegistersNone)
{
    const std::vector<uint8_t> table
        = TableBytes().group("BASLIB.DLL", kBaslibSlot, { { kFirstRoutine, "Color_System_Defaults" } }).end().bytes();
    HINSTANCE first = test_module(table);
    EXPECT_EQ(shell::run_program(start(first)), 1);
    struct Expected {
        const char* name;
        WNDPROC proc;
        HBRUSH background;
    };
    // The main class uses the system colour index plus one as its brush, the usual way to name a
    // system colour for a class background.
    const Expected classes[] = {
        { shell::kMainClass, MAINWNDPROC, static_cast<HBRUSH>(COLOR_APPWORKSPACE + 1) },
        { shell::kCardClass, MAINWNDPROC, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)) },
        { shell::kVariantClass, ECSBWNDPROC, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)) },
    };
    for (const Expected& e : classes) {
        SCOPED_TRACE(e.name);
        WNDCLASS wc {};
        ASSERT_TRUE(GetClassInfo(first, e.name, &wc));
        EXPECT_EQ(wc.style, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC);
        // The class record keeps the 16-bit packing: its fields are read by value, not bound by reference.
        WNDPROC proc = wc.lpfnWndProc;
        EXPECT_EQ(proc, e.proc);
        EXPECT_EQ(wc.cbClsExtra, 0);
        // Each class reserves the window data bytes that window_data_format describes.
        EXPECT_EQ(wc.cbWndExtra, shell::window_data::kSize);
        EXPECT_EQ(wc.hbrBackground, e.background);
        EXPECT_EQ(wc.hCursor, LoadCursor(0, IDC_ARROW));
        EXPECT_NE(wc.hIcon, 0);
    }

    // The same instance starting as a first copy again finds its class names taken and ends at once.
    EXPECT_EQ(shell::run_program(start(first)), 0);
    // BASLIB is not loaded, which shows start-up stopped before the binding table was read.
    EXPECT_EQ(GetModuleHandle("BASLIB"), 0) << "start-up ends before binding";

    // A second copy skips the classes and still binds its own libraries.
    HINSTANCE second = test_module(table);
    // Passing the first instance as previous makes start-up skip the classes.
    shell::StartUp s = start(second, first);
    s.main_flow = [&] {
        ++m_flow_runs;
        EXPECT_NE(word_at(kBaslibSlot), 0);
        EXPECT_NE(far_at(kFirstRoutine), 0u);
    };
    EXPECT_EQ(shell::run_program(s), 1);
    WNDCLASS wc {};
    for (const char* name : { shell::kMainClass, shell::kCardClass, shell::kVariantClass })
        EXPECT_FALSE(GetClassInfo(second, name, &wc) && wc.hInstance == second) << name;
    EXPECT_EQ(m_flow_runs, 2);
}

// The separators are the first character of sThousand and sDecimal in the intl section, with
// section and key names in any case, and a comma and a point when absent.
TEST_F(StartUpTest, NumberSeparatorsComeFromTheIntlSectionOneCharacterEach)
{
    const std::vector<uint8_t> table = TableBytes().end().bytes();
    struct Case {
        const char* profile;
        const char* thousands;
        const char* decimal;
    };
    const Case cases[] = {
        { "", ",", "." },
        { "[intl]\nsThousand=.\nsDecimal=,\n", ".", "," },
        { "[Intl]\nSTHOUSAND=' \nsdecimal=::\n", "'", ":" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        // The file is rewritten before each run and the profile reloaded, so each case reads only
        // its own text.
        std::ofstream(m_dir / "win.ini") << c.profile;
        kernel::reload_profile();
        // A previous instance of 1 skips class registration, so repeated runs in one test do not
        // clash over class names.
        ASSERT_EQ(shell::run_program(start(test_module(table), 1)), 1);
        EXPECT_STREQ(shell::program_values().separators.thousands, c.thousands);
        EXPECT_STREQ(shell::program_values().separators.decimal, c.decimal);
    }
}

// The display metrics come from the screen size and the system font's height.
TEST_F(StartUpTest, DisplayMetricsComeFromTheScreenAndTheSystemFont)
{
    ASSERT_EQ(shell::run_program(start(test_module(TableBytes().end().bytes()), 1)), 1);
    const shell::DisplayMetrics& m = shell::program_values().display;
    EXPECT_EQ(m.screen_width, user::screen_width());
    EXPECT_EQ(m.screen_height, user::screen_height());
    EXPECT_EQ(m.width_in_eighths, user::screen_width() / 8);
    ASSERT_GT(m.font_height, 0);
    EXPECT_EQ(m.height_in_lines, user::screen_height() / m.font_height);
    EXPECT_EQ(m.scaling_divisor, 154 / m.font_height);
    // A depth below 16 gives 2 to that power, so a depth of 8 gives 256 colours.
    EXPECT_EQ(m.colour_count, m.colour_depth < 16 ? 1 << m.colour_depth : 32767);
    EXPECT_EQ(m.unit, 1);

    // A font taller than a line of 154 units still gives a divisor the cards can divide by.
    HFONT tall = CreateFont(-200, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
    ASSERT_NE(tall, 0);
    shell::DisplayMetrics big = shell::measure_display(tall);
    EXPECT_GT(big.font_height, 154);
    EXPECT_EQ(big.scaling_divisor, 1);
    DeleteObject(tall);
}

// A data segment left with a count of taken texts (a stack that was never emptied) starts the flow with
// no text taken: the first text the flow takes is the stack's first, and releasing it empties the stack.
TEST_F(StartUpTest, TheFlowStartsWithAnEmptyTextStack)
{
    // The text stack is put at offset 24 of a segment just large enough to hold it.
    constexpr uint16_t kStack = 24;
    std::vector<uint8_t> data(kStack + engine::text_stack::kSize, 0);
    // A stale count of 7 and a stale block address are left in the stack so the test can see
    // start-up clear them.
    coding::put_u16(data.data() + kStack, 7);
    coding::put_u32(data.data() + kStack + engine::text_stack::kBlocks, 0x12340000);
    shell::StartUp s = start(test_module(TableBytes().end().bytes()));
    // The fixture's segment is replaced by this vector, so the text stack lies in bytes the test
    // can inspect.
    s.data = data;
    s.text_stack = kStack;
    s.main_flow = [&] {
        ++m_flow_runs;
        EXPECT_EQ(coding::get_u16(data.data() + kStack), 0) << "no text is taken when the flow starts";
        char* text = LOAD_TEXT(1);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(coding::get_u16(data.data() + kStack), 1);
        // The first taken text's far address lands in the stack's first block place, so the stale
        // value there was cleared.
        EXPECT_EQ(coding::get_u32(data.data() + kStack + engine::text_stack::kBlocks), kernel::far_of(text))
            << "the first text fills the stack's first place";
        RELEASE_TEXTS(1);
        EXPECT_EQ(coding::get_u16(data.data() + kStack), 0);
    };
    EXPECT_EQ(shell::run_program(s), 1);
    EXPECT_EQ(m_flow_runs, 1);
}

// While the program runs, the run time draws the pictures that its designs take from the program's
// bitmap resources; before and after, those pictures name nothing.
TEST_F(StartUpTest, TheProgramsBitmapResourcesAreThePicturesOfItsDesignsWhileItRuns)
{
    // Static, because the registered module keeps pointers into these vectors for the rest of the
    // test program.
    static const std::vector<uint8_t> table = TableBytes().end().bytes();
    static const std::vector<uint8_t> code { 0xFF, 0xFF, 0, 0, 0 };
    // A packed bitmap of 2 x 2 pixels, 24 bits: its header, then two rows of 8 bytes.
    static const std::vector<uint8_t> bitmap = [] {
        // Each row of 2 pixels at 3 bytes takes 6 bytes, padded to 8 for 4-byte row alignment; two
        // rows make 16 bytes behind the 40-byte header.
        std::vector<uint8_t> b(40 + 16, 0);
        coding::put_u32(b.data(), 40);
        coding::put_u32(b.data() + 4, 2);
        coding::put_u32(b.data() + 8, 2);
        coding::put_u16(b.data() + 12, 1);
        coding::put_u16(b.data() + 14, 24);
        std::fill(b.begin() + 40, b.end(), 0x80);
        return b;
    }();
    static const kernel::ResourceEntry resources[] = {
        { kernel::RT_RCDATA, 9, table.data(), static_cast<uint32_t>(table.size()) },
        { kernel::RT_RCDATA, 8, code.data(), static_cast<uint32_t>(code.size()) },
        { kernel::RT_BITMAP, 300, bitmap.data(), static_cast<uint32_t>(bitmap.size()) },
    };
    static const kernel::ModuleInfo info = { "PICSTART", nullptr, 0, resources, std::size(resources) };
    HINSTANCE module = kernel::register_module(info, "PICSTART.EXE");

    // A design's picture of bitmap 300 of the program (source kind 1).
    uint8_t description[38] = {};
    description[2] = 1;
    coding::put_u16(description + 0x12, 2);
    coding::put_u16(description + 0x14, 2);
    coding::put_u16(description + 0x16, 24);
    coding::put_u16(description + 0x18, 300);
    HDC dc = CreateCompatibleDC(0);
    // Any bitmap the routine makes is deleted at once; only whether one was made matters.
    auto has_picture = [&] {
        HBITMAP picture = GET_IMG_BITMAP(dc, description);
        if (picture)
            DeleteObject(picture);
        return picture != 0;
    };
    // Before run_program, no program instance is set for pictures, so the design's picture names
    // nothing.
    EXPECT_FALSE(has_picture());
    shell::StartUp s = start(module);
    s.main_flow = [&] {
        ++m_flow_runs;
        EXPECT_TRUE(has_picture());
    };
    EXPECT_EQ(shell::run_program(s), 1);
    EXPECT_EQ(m_flow_runs, 1);
    // After shut-down the program instance is cleared again, so the same description gives no
    // picture.
    EXPECT_FALSE(has_picture());
    DeleteDC(dc);
}

// The program's own table names 42 routines of the two libraries in bin/. While the libraries do not
// export all of them, start-up shows "Can't Find" for the first one missing and returns 0.
TEST_F(StartUpTest, TheProgramsOwnTableStopsAtTheFirstRoutineItsLibrariesLack)
{
    // DRAVIK_BIN names the directory of the two real libraries; the test cannot run without it.
    const char* bin = std::getenv("DRAVIK_BIN");
    ASSERT_NE(bin, nullptr);
    kernel::set_program_directory(bin);
    shell::ProgramModule program = shell::load_program_module();
    ASSERT_NE(program.instance, 0);

    // Which routine is the first that its library lacks, found independently of the start-up.
    const kernel::ModuleInfo* info = kernel::module_info(program.instance);
    ASSERT_NE(info, nullptr);
    std::span<const uint8_t> bytes;
    // The binding table is taken straight from the module's resource list, RCDATA 9, without going
    // through start-up.
    for (size_t k = 0; k < info->resource_count; ++k) {
        if (info->resources[k].type == kernel::RT_RCDATA && info->resources[k].id == 9)
            bytes = { info->resources[k].data, info->resources[k].size };
    }
    shell::BindingTableWalker walker(bytes);
    std::string first_missing;
    size_t routines = 0;
    // Each library is loaded, its routines looked up in table order, and freed again, so the walk
    // leaves no library loaded for the real run.
    while (std::optional<shell::BindingGroup> group = walker.next()) {
        HINSTANCE library = LoadLibrary(group->library.data());
        // A handle below 32 is a load failure, which this test does not expect for the libraries
        // in bin/.
        ASSERT_GE(library, 32) << group->library;
        for (const shell::BindingRoutine& r : group->routines) {
            ++routines;
            if (first_missing.empty() && !GetProcAddress(library, r.name.data()))
                first_missing = std::string(r.name) + "\n in \n" + std::string(group->library);
        }
        FreeLibrary(library);
    }
    EXPECT_EQ(routines, 42u);

    shell::StartUp s;
    s.instance = program.instance;
    s.resources = program.instance;
    s.data = program.data;
    s.text_stack = program.text_stack;
    s.main_flow = [this] { ++m_flow_runs; };
    int16_t result = shell::run_program(s);
    // The outcome depends on what the libraries export now: a clean run when none is missing,
    // otherwise one Can't Find box with exactly the text found above and no flow.
    if (first_missing.empty()) {
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(m_boxes.empty());
    } else {
        EXPECT_EQ(result, 0);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].caption, "Can't Find");
        EXPECT_EQ(m_boxes[0].text, first_missing);
        EXPECT_EQ(m_flow_runs, 0);
    }
}

} // namespace
