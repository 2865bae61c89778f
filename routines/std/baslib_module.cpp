// BASLIB's module description: the name table by which programs bind its routines, and its resources
// (the dialogs compiled from its dialog sources), so that DialogBox finds them through its instance.
#include "platform/kernel/modules.h"
#include "routines/std/baslib.h"
#include "routines/std/library_frame.h"

namespace baslib_dialogs {
extern const kernel::ResourceEntry kEntries[];
extern const size_t kCount;
} // namespace baslib_dialogs

namespace {

// One line per exported routine, under the upper-case name it is bound by. The name is the routine's
// own identifier, so the two cannot drift apart.
#define BASLIB_ROUTINE(name)                                                                                           \
    {                                                                                                                  \
#name, reinterpret_cast < kernel::RawProc>(&name)                                                              \
    }

const kernel::ExportEntry kExports[] = {
    BASLIB_ROUTINE(COPY_TEXT_FROM_TEXT),
    BASLIB_ROUTINE(COMPARE_TEXT_TO_TEXT),
    BASLIB_ROUTINE(FIND_TEXT_IN_TEXT),
    BASLIB_ROUTINE(GET_TEXT_OBJECT_LENGTH),
    BASLIB_ROUTINE(CONVERT_TO_UPPER_CASE),
    BASLIB_ROUTINE(CONVERT_TO_LOWER_CASE),
    BASLIB_ROUTINE(PUT_ASCII_INTO_TEXT),
    BASLIB_ROUTINE(GET_CHARACTER_S_VALUE),
    BASLIB_ROUTINE(TEXT_TO____32767),
    BASLIB_ROUTINE(TEXT_TO____2_BILLION),
    BASLIB_ROUTINE(TEXT_TO_DECIMAL),
    BASLIB_ROUTINE(___32767_TO_TEXT),
    BASLIB_ROUTINE(___2_BILLION_TO_TEXT),
    BASLIB_ROUTINE(DECIMAL_TO_TEXT),
    BASLIB_ROUTINE(NUMBER_TO_CHECKBOX),
    BASLIB_ROUTINE(CHECKBOX_TO_NUMBER),
    BASLIB_ROUTINE(ROUND_A_NUMBER),
    BASLIB_ROUTINE(GENERATE_A_RANDOM_NUMBER),
    BASLIB_ROUTINE(ASSEMBLE_DATE),
    BASLIB_ROUTINE(UNASSEMBLE_DATE),
    BASLIB_ROUTINE(DAYS_BETWEEN_DATES),
    BASLIB_ROUTINE(GET_NEW_DATE),
    BASLIB_ROUTINE(GET_THE_DATE),
    BASLIB_ROUTINE(GET_THE_TIME),
    BASLIB_ROUTINE(OPEN_DATA_FILE),
    BASLIB_ROUTINE(CREATE_DATA_FILE),
    BASLIB_ROUTINE(CLOSE_DATA_FILE),
    BASLIB_ROUTINE(READ_DATA_FILE),
    BASLIB_ROUTINE(WRITE_DATA_FILE),
    BASLIB_ROUTINE(MOVE_FILE_POSITION),
    BASLIB_ROUTINE(READ_TEXT_LINE),
    BASLIB_ROUTINE(WRITE_TEXT_LINE),
    BASLIB_ROUTINE(FILL_FILE_WITH_VALUE),
    BASLIB_ROUTINE(OPEN_PATHED_DATAFILE),
    BASLIB_ROUTINE(OPEN_PATHED_CARDFILE),
    BASLIB_ROUTINE(DELETE_A_FILE),
    BASLIB_ROUTINE(RENAME_A_FILE),
    BASLIB_ROUTINE(GET_FILE_TIME_AND_DATE),
    BASLIB_ROUTINE(SET_FILE_TIME_AND_DATE),
    BASLIB_ROUTINE(FIND_FIRST_FILE),
    BASLIB_ROUTINE(FIND_NEXT_FILE),
    BASLIB_ROUTINE(GET_FULL_PATH_NAME),
    BASLIB_ROUTINE(FIX_FILE_NAME_EXTENSION),
    BASLIB_ROUTINE(GET_CURRENT_DISK),
    BASLIB_ROUTINE(SET_CURRENT_DISK),
    BASLIB_ROUTINE(GET_CURRENT_DIRECTORY),
    BASLIB_ROUTINE(SET_CURRENT_DIRECTORY),
    BASLIB_ROUTINE(MAKE_A_NEW_DIRECTORY),
    BASLIB_ROUTINE(REMOVE_A_DIRECTORY),
    BASLIB_ROUTINE(GET_COMMAND_LINE),
    BASLIB_ROUTINE(FIND_A_CARD),
    BASLIB_ROUTINE(FIND_CARD_USING_LIST),
    BASLIB_ROUTINE(SORT_A_CARDFILE),
    BASLIB_ROUTINE(COMPACT_A_CARDFILE),
    BASLIB_ROUTINE(INDEX_A_CARDFILE),
    BASLIB_ROUTINE(SELECT_INDEX),
    BASLIB_ROUTINE(REMOVE_INDEX),
    BASLIB_ROUTINE(FIND_AN_INDEXED_CARD),
    BASLIB_ROUTINE(GO_TO_AN_INDEXED_CARD),
    BASLIB_ROUTINE(GO_TO_INDEX_NUMBER),
    BASLIB_ROUTINE(GET_CURRENT_INDEX__),
    BASLIB_ROUTINE(LOCK_A_CARD),
    BASLIB_ROUTINE(UNLOCK_A_CARD),
    BASLIB_ROUTINE(LOCK_A_CARDFILE),
    BASLIB_ROUTINE(UNLOCK_A_CARDFILE),
    BASLIB_ROUTINE(GET_CARDFILE_PROTECTION),
    BASLIB_ROUTINE(GET_MORE_CARDFILE_INFO),
    BASLIB_ROUTINE(FORCE_A_CARD_ID),
    BASLIB_ROUTINE(CLEAR_A_CARD_ID),
    BASLIB_ROUTINE(PROTECT_CARDFILE),
    // Entry points the system calls back, not bound by programs.
    BASLIB_ROUTINE(PROTECTPROC),
};

#undef BASLIB_ROUTINE

// Made on first use: the dialog table's count lives in another translation unit.
const kernel::ModuleInfo& baslib_info()
{
    static const kernel::ModuleInfo info { "BASLIB", kExports, sizeof kExports / sizeof kExports[0],
        baslib_dialogs::kEntries, baslib_dialogs::kCount };
    return info;
}

} // namespace

namespace baslib {

HINSTANCE baslib_instance()
{
    static const HINSTANCE instance = kernel::register_module(baslib_info(), "BASLIB.DLL");
    return instance;
}

} // namespace baslib

DRAVIK_MODULE(baslib_info())
