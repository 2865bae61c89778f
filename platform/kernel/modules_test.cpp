/*
 * Tests the module services against library doubles in DRAVIK_TEST_MODULE_DIR, which each Modules
 * test sets as the program's directory. The tests cover loading by DOS name, case-blind export
 * lookup, use counting and unloading, error codes, DOS file names, linked modules and the table
 * check. SetUp points win.ini at a file in a per-process temporary directory that is never
 * written, so the drive map is the default one. TearDown undoes each setting, and each test frees
 * its library loads before it ends, because the module table is shared by the whole process.
 */
#include "platform/kernel/modules.h"

#include "platform/kernel/dos_path.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/modules_check.h"
#include "platform/kernel/profile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using ::testing::IsEmpty;

namespace {

using ColorSystemDefaults = void(int16_t* calls, HWND window);

// The library doubles live in their own directory, which stands for the program's directory here. The
// profile is an empty one, so the drives have their default map (C: is the host's root).
class Modules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps this directory apart from that of another test process running at
        // the same time.
        m_dir = fs::temp_directory_path() / ("dravik-modules-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        ::setenv("DRAVIK_WIN_INI", (m_dir / "win.ini").c_str(), 1);
        // The profile is read again from a win.ini that does not exist, so it is empty. The drives
        // are reset after it, taking their default map.
        kernel::reload_profile();
        kernel::reset_drives();
        kernel::set_program_directory(DRAVIK_TEST_MODULE_DIR);
    }
    void TearDown() override
    {
        // An empty directory puts the running program's own directory back.
        kernel::set_program_directory("");
        ::unsetenv("DRAVIK_WIN_INI");
        kernel::reload_profile();
        kernel::reset_drives();
        fs::remove_all(m_dir);
    }

    // Used to build DOS names that lead into the doubles' directory. It is empty, with a failed
    // expectation, when that host directory lies under no mapped drive.
    static std::string dos_module_directory()
    {
        kernel::DosResult<std::string> dir = kernel::dos_path_of_host(DRAVIK_TEST_MODULE_DIR);
        EXPECT_TRUE(dir.ok());
        return dir.ok() ? *dir : std::string();
    }

    fs::path m_dir;
};

TEST_F(Modules, LibraryIsFoundByItsDosNameAndRoutinesByNameWithoutRegardToCase)
{
    HINSTANCE baslib = LoadLibrary("BASLIB.DLL");
    ASSERT_GE(baslib, 32);

    FarPtr routine = GetProcAddress(baslib, "Color_System_Defaults");
    ASSERT_NE(routine, 0u);
    EXPECT_EQ(GetProcAddress(baslib, "COLOR_SYSTEM_DEFAULTS"), routine);
    EXPECT_EQ(GetProcAddress(baslib, "color_system_defaults"), routine);
    // Lookup compares whole names without regard to case only, so a missing, doubled or trailing
    // character finds nothing.
    EXPECT_EQ(GetProcAddress(baslib, "Color_SystemDefaults"), 0u) << "underscores count";
    EXPECT_EQ(GetProcAddress(baslib, "Color_System__Defaults"), 0u);
    EXPECT_EQ(GetProcAddress(baslib, "COLOR_SYSTEM_DEFAULTS "), 0u);
    EXPECT_EQ(GetProcAddress(baslib, "NO_SUCH_ROUTINE"), 0u);

    // The far address calls the library's own code, whose state lives in the library.
    auto* proc = kernel::proc_of<ColorSystemDefaults>(routine);
    ASSERT_NE(proc, nullptr);
    int16_t calls = 0;
    proc(&calls, 0);
    proc(&calls, 0);
    EXPECT_EQ(calls, 2);

    FreeLibrary(baslib);
}

TEST_F(Modules, NameFormsOfOneLibraryGiveOneModule)
{
    HINSTANCE first = LoadLibrary("BASLIB.DLL");
    ASSERT_GE(first, 32);
    const char* forms[] = { "baslib.dll", "BasLib", "C:\\DRAVIK\\BASLIB.DLL" };
    for (const char* form : forms)
        EXPECT_EQ(LoadLibrary(form), first) << form;
    EXPECT_EQ(GetModuleUsage(first), 4);
    EXPECT_EQ(GetModuleHandle("BASLIB"), first);
    EXPECT_EQ(GetModuleHandle("baslib.dll"), first);
    // GetModuleHandle drops everything up to the last backslash, and "BasLib.Dll" then matches the
    // file name BASLIB.DLL.
    EXPECT_EQ(GetModuleHandle("C:\\ANY\\BasLib.Dll"), first);
    for (int i = 0; i < 4; ++i)
        FreeLibrary(first);
    // The fourth free takes the usage to 0, and the module leaves the table.
    EXPECT_EQ(GetModuleHandle("BASLIB"), 0);
}

TEST_F(Modules, LibraryUnderItsOwnLowerCaseNameIsFound)
{
    HINSTANCE extra = LoadLibrary("EXTRA.DLL");
    ASSERT_GE(extra, 32);
    auto* answer = kernel::proc_of<int16_t()>(GetProcAddress(extra, "Extra_Answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    FreeLibrary(extra);
}

TEST_F(Modules, LoadFailuresGiveTheSystemsErrorCodes)
{
    struct Case {
        const char* name;
        HINSTANCE expected;
    } cases[] = {
        { "NOSUCH.DLL", 2 },   // no such file
        { "", 2 },             // no name at all
        { "C:\\DIR\\", 2 },    // a directory, no file
        { "NOTABLE.DLL", 11 }, // a library without a module table of its own
    };
    // "" and "C:\DIR\" have no file part, so parse_library_name fails and 2 comes back before any
    // directory is searched.
    for (const Case& c : cases)
        EXPECT_EQ(LoadLibrary(c.name), c.expected) << c.name;
    EXPECT_EQ(LoadLibrary(nullptr), 2);
    // NOTABLE opened, but own_module_info found no table of its own, so the library was closed
    // again before any module was made.
    EXPECT_EQ(GetModuleHandle("NOTABLE"), 0) << "a refused library leaves no module behind";

    // A file of the right name that is not a library at all.
    std::ofstream(m_dir / "libjunk.so") << "not a library";
    // libjunk.so is the host form of JUNK.DLL, so it is found, and dlopen's refusal gives 11.
    kernel::set_program_directory(m_dir.string());
    EXPECT_EQ(LoadLibrary("JUNK.DLL"), 11);
}

TEST_F(Modules, LibraryNamedWithADosDirectoryIsLookedForThere)
{
    // The program's directory holds nothing; the name says where the library is.
    kernel::set_program_directory(m_dir.string());
    // The temporary directory holds no library file, so the search finds nothing and gives 2.
    EXPECT_EQ(LoadLibrary("BASLIB.DLL"), 2);
    // Q: is not in the default drive map, so the directory does not resolve and the code is 3
    // rather than 2.
    EXPECT_EQ(LoadLibrary("Q:\\NOWHERE\\BASLIB.DLL"), 3) << "a drive that is not mapped";
    EXPECT_EQ(LoadLibrary((dos_module_directory() + "\\NO_SUCH_DIR\\BASLIB.DLL").c_str()), 3);

    // The directory resolves to the doubles' directory, and "baslib.dll" gives the stem BASLIB, so
    // libbaslib.so is found there.
    HINSTANCE baslib = LoadLibrary((dos_module_directory() + "\\baslib.dll").c_str());
    ASSERT_GE(baslib, 32);
    EXPECT_NE(GetProcAddress(baslib, "Get_The_Date"), 0u);
    FreeLibrary(baslib);
}

TEST_F(Modules, LastFreeUnloadsTheLibrary)
{
    HINSTANCE baslib = LoadLibrary("BASLIB.DLL");
    ASSERT_GE(baslib, 32);
    EXPECT_EQ(LoadLibrary("BASLIB.DLL"), baslib);
    EXPECT_EQ(GetModuleUsage(baslib), 2);
    FreeLibrary(baslib);
    EXPECT_EQ(GetModuleUsage(baslib), 1);
    EXPECT_NE(GetProcAddress(baslib, "GET_THE_DATE"), 0u);
    FreeLibrary(baslib);
    // The last free erased the module, so the handle now names nothing at all.
    EXPECT_EQ(GetModuleUsage(baslib), 0);
    EXPECT_EQ(GetProcAddress(baslib, "GET_THE_DATE"), 0u);
    EXPECT_EQ(kernel::module_info(baslib), nullptr);

    std::string path = std::string(DRAVIK_TEST_MODULE_DIR) + "/libbaslib.so";
    // RTLD_NOLOAD opens nothing new; null means dlclose dropped the library's last reference.
    EXPECT_EQ(::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the host library was closed";
    FreeLibrary(baslib); // a stale handle does nothing
}

TEST_F(Modules, FileNameIsADosPathUnderTheNameTheLibraryWasLoadedBy)
{
    // Without an extension the file name becomes BASLIB.DLL, so the reported path ends in that
    // upper-case form.
    HINSTANCE baslib = LoadLibrary("baslib");
    ASSERT_GE(baslib, 32);
    char name[260];
    int16_t length = GetModuleFileName(baslib, name, sizeof name);
    std::string path(name);
    EXPECT_EQ(length, static_cast<int16_t>(path.size()));
    EXPECT_EQ(path, dos_module_directory() + "\\BASLIB.DLL");
    EXPECT_EQ(path.substr(0, 3), "C:\\");

    char small[6];
    // Six bytes hold five characters and the zero, so the count is 5, not the full length.
    EXPECT_EQ(GetModuleFileName(baslib, small, sizeof small), 5);
    EXPECT_EQ(std::string(small), path.substr(0, 5));
    // Handles start at 32, so 0 never names a module.
    EXPECT_EQ(GetModuleFileName(0, name, sizeof name), 0);
    FreeLibrary(baslib);
}

void program_routine() { }

const kernel::ExportEntry kProgramExports[] = {
    { "MAINWNDPROC", &program_routine },
};
// kProgram stands for a linked program without resources; once registered it stays in the table
// for the rest of the process.
const kernel::ModuleInfo kProgram { "DRAVIK10", kProgramExports, std::size(kProgramExports), nullptr, 0 };

TEST_F(Modules, LinkedModulesAreRegisteredAndStay)
{
    // kProgram lies in the running executable, so no DOS name given means the file name
    // DRAVIK10.EXE.
    HINSTANCE program = kernel::register_module(kProgram);
    ASSERT_GE(program, 32);
    // Registering the same info again finds it by address and adds no use.
    EXPECT_EQ(kernel::register_module(kProgram), program);
    EXPECT_EQ(GetModuleHandle("dravik10"), program);
    EXPECT_EQ(GetModuleUsage(program), 1);
    EXPECT_EQ(kernel::proc_of<void()>(GetProcAddress(program, "MainWndProc")), &program_routine);

    char name[260];
    GetModuleFileName(program, name, sizeof name);
    EXPECT_TRUE(std::string(name).ends_with("\\DRAVIK10.EXE")) << name;

    // Loading a linked module by name counts a use; freeing never unloads it.
    EXPECT_EQ(LoadLibrary("DRAVIK10.EXE"), program);
    EXPECT_EQ(GetModuleUsage(program), 2);
    // The first free takes the usage to 1; the next two stop there because the module is linked.
    FreeLibrary(program);
    FreeLibrary(program);
    FreeLibrary(program);
    EXPECT_EQ(GetModuleUsage(program), 1);
    EXPECT_EQ(kernel::module_info(program), &kProgram);
}

TEST(ModuleTableFaults, ExportNamesMustDifferWithoutRegardToCase)
{
    // The third name clashes with the first without regard to case, and the fourth has no name.
    // Their faults come before the resource fault because exports are checked first.
    const kernel::ExportEntry clash[] = {
        { "COPY_A_FILE", &program_routine },
        { "CLEAR_A_LIST", &program_routine },
        { "Copy_A_File", &program_routine },
        { nullptr, &program_routine },
    };
    const uint8_t bytes[] = { 1 };
    // The string shares the number 9 with the first RCDATA but not its type; only the third entry
    // repeats a pair.
    const kernel::ResourceEntry resources[] = {
        { kernel::RT_RCDATA, 9, bytes, 1 },
        { kernel::RT_STRING, 9, bytes, 1 },
        { kernel::RT_RCDATA, 9, bytes, 1 },
    };
    const kernel::ModuleInfo info { "EXTLIB", clash, std::size(clash), resources, std::size(resources) };
    std::vector<std::string> faults = kernel::module_table_faults(info);
    EXPECT_THAT(faults,
        ::testing::ElementsAre("EXTLIB: exports COPY_A_FILE and Copy_A_File share a name",
            "EXTLIB: export 3 has no name or no procedure", "EXTLIB: two resources of type 10 number 9"));

    EXPECT_THAT(kernel::module_table_faults(kProgram), IsEmpty());
}

TEST_F(Modules, LoadedLibraryTableIsSound)
{
    HINSTANCE baslib = LoadLibrary("BASLIB.DLL");
    ASSERT_GE(baslib, 32);
    ASSERT_NE(kernel::module_info(baslib), nullptr);
    // The loaded double's own table must pass the same check, or lookups in it could find the
    // wrong export.
    EXPECT_THAT(kernel::module_table_faults(*kernel::module_info(baslib)), IsEmpty());
    FreeLibrary(baslib);
}

} // namespace
