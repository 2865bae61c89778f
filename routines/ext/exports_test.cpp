/*
 * Loads the built extension library from the directory named by DRAVIK_BIN and checks, through the
 * platform loader, that each file routine resolves under its upper-case name and that the
 * mixed-case spelling used by the program's binding table also resolves. It then walks the
 * module's export table to make sure no name appears twice. The program directory is set before
 * loading and reset to empty at the end.
 */
#include "platform/kernel/modules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

TEST(ExtlibExports, EveryFileRoutineUnderItsExactName)
{
    const char* const names[] = { "COPY_A_FILE", "CREATE_NEW_DATA_FILE", "DELETE_DIRECTORY_TREE",
        "GET_DISK_SPACE_AVAILABLE", "GET_FILE_ATTRIBUTES", "GET_HOME_DIRECTORY", "LOCK_A_DATA_FILE",
        "READ_FILE_VARIABLE", "READ_TABBED_LINE", "SET_CARDFILE_LOCK_RETRY", "SET_FILE_ATTRIBUTES",
        "UNLOCK_A_DATA_FILE", "WRITE_FILE_VARIABLE", "WRITE_TABBED_LINE" };
    const char* bin = std::getenv("DRAVIK_BIN");
    ASSERT_NE(bin, nullptr);
    kernel::set_program_directory(bin);
    HINSTANCE extlib = LoadLibrary("extlib.dll");
    ASSERT_GE(extlib, 32);
    for (const char* name : names)
        EXPECT_NE(GetProcAddress(extlib, name), 0u) << name;
    EXPECT_NE(GetProcAddress(extlib, "Copy_a_File"), 0u); // as the program's binding table spells it

    const kernel::ModuleInfo* info = kernel::module_info(extlib);
    ASSERT_NE(info, nullptr);
    std::set<std::string> seen;
    for (size_t i = 0; i < info->export_count; ++i)
        EXPECT_TRUE(seen.insert(info->exports[i].name).second) << "exported twice: " << info->exports[i].name;
    FreeLibrary(extlib);
    kernel::set_program_directory("");
}
