/*
 * Loads the routine library from the directory named by DRAVIK_BIN and checks three things: every
 * routine of the listed families is exported under its exact name, lookup by name ignores letter
 * case but not underscores, and the export table holds each name once with a non-null address. The
 * program directory is set before the load so the library is found there. It is cleared after the
 * library is freed, so later tests start without one.
 */
#include "platform/kernel/modules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace {

// The routines of the text and number, date and time, file, disk and directory, and cardfile
// maintenance families, as
// programs bind them.
const char* const kFamilies[] = {
    "CHECKBOX_TO_NUMBER",
    "COMPARE_TEXT_TO_TEXT",
    "CONVERT_TO_LOWER_CASE",
    "CONVERT_TO_UPPER_CASE",
    "COPY_TEXT_FROM_TEXT",
    "DECIMAL_TO_TEXT",
    "FIND_TEXT_IN_TEXT",
    "GENERATE_A_RANDOM_NUMBER",
    "GET_CHARACTER_S_VALUE",
    "GET_TEXT_OBJECT_LENGTH",
    "NUMBER_TO_CHECKBOX",
    "PUT_ASCII_INTO_TEXT",
    "ROUND_A_NUMBER",
    "TEXT_TO_DECIMAL",
    "TEXT_TO____2_BILLION",
    "TEXT_TO____32767",
    "___2_BILLION_TO_TEXT",
    "___32767_TO_TEXT",
    //
    "ASSEMBLE_DATE",
    "DAYS_BETWEEN_DATES",
    "GET_NEW_DATE",
    "GET_THE_DATE",
    "GET_THE_TIME",
    "UNASSEMBLE_DATE",
    //
    "CLOSE_DATA_FILE",
    "CREATE_DATA_FILE",
    "DELETE_A_FILE",
    "FILL_FILE_WITH_VALUE",
    "FIND_FIRST_FILE",
    "FIND_NEXT_FILE",
    "FIX_FILE_NAME_EXTENSION",
    "GET_COMMAND_LINE",
    "GET_CURRENT_DIRECTORY",
    "GET_CURRENT_DISK",
    "GET_FILE_TIME_AND_DATE",
    "GET_FULL_PATH_NAME",
    "MAKE_A_NEW_DIRECTORY",
    "MOVE_FILE_POSITION",
    "OPEN_DATA_FILE",
    "OPEN_PATHED_CARDFILE",
    "OPEN_PATHED_DATAFILE",
    "READ_DATA_FILE",
    "READ_TEXT_LINE",
    "REMOVE_A_DIRECTORY",
    "RENAME_A_FILE",
    "SET_CURRENT_DIRECTORY",
    "SET_CURRENT_DISK",
    "SET_FILE_TIME_AND_DATE",
    "WRITE_DATA_FILE",
    "WRITE_TEXT_LINE",
    //
    "CLEAR_A_CARD_ID",
    "FIND_A_CARD",
    "FIND_CARD_USING_LIST",
    "FORCE_A_CARD_ID",
    "GET_CARDFILE_PROTECTION",
    "GET_MORE_CARDFILE_INFO",
    "PROTECT_CARDFILE",
    "LOCK_A_CARD",
    "SORT_A_CARDFILE",
    "COMPACT_A_CARDFILE",
    "INDEX_A_CARDFILE",
    "SELECT_INDEX",
    "REMOVE_INDEX",
    "FIND_AN_INDEXED_CARD",
    "GO_TO_AN_INDEXED_CARD",
    "GO_TO_INDEX_NUMBER",
    "GET_CURRENT_INDEX__",
    "LOCK_A_CARDFILE",
    "UNLOCK_A_CARD",
    "UNLOCK_A_CARDFILE",
};

} // namespace

TEST(BaslibExports, EveryRoutineOfItsFamiliesUnderItsExactName)
{
    // DRAVIK_BIN must name the directory that holds the built library; the test stops here when it
    // is unset.
    const char* bin = std::getenv("DRAVIK_BIN");
    ASSERT_NE(bin, nullptr);
    kernel::set_program_directory(bin);
    HINSTANCE baslib = LoadLibrary("BASLIB.DLL");
    // A handle value below 32 counts as a failed load, so no lookup below runs on one.
    ASSERT_GE(baslib, 32);
    for (const char* name : kFamilies)
        EXPECT_NE(GetProcAddress(baslib, name), 0u) << name;

    // The program's binding table spells them in mixed case; an underscore more or less finds nothing.
    for (const char* name : { "get_the_date", "Text_to____32767", "___32767_to_Text", "Copy_Text_From_Text" })
        EXPECT_NE(GetProcAddress(baslib, name), 0u) << name;
    // TEXT_TO___32767 has three underscores where the export has four, so it must find nothing.
    EXPECT_EQ(GetProcAddress(baslib, "TEXT_TO___32767"), 0u);

    // The export table is read directly so that duplicates and null addresses show up, which
    // GetProcAddress alone would hide.
    const kernel::ModuleInfo* info = kernel::module_info(baslib);
    ASSERT_NE(info, nullptr);
    std::set<std::string> names;
    for (size_t i = 0; i < info->export_count; ++i) {
        // set::insert returns false for a name already seen, so a name exported twice fails with
        // that name.
        EXPECT_TRUE(names.insert(info->exports[i].name).second) << "exported twice: " << info->exports[i].name;
        EXPECT_NE(info->exports[i].proc, nullptr) << info->exports[i].name;
    }
    FreeLibrary(baslib);
    // Clears the program directory set above so it does not leak into other tests.
    kernel::set_program_directory("");
}
