// EXTLIB's module description: the name table by which programs bind its routines.
#include "platform/kernel/modules.h"
#include "routines/ext/extlib.h"

namespace {

// One line per exported routine, under the upper-case name it is bound by. The name is the routine's
// own identifier, so the two cannot drift apart.
#define EXTLIB_ROUTINE(name)                                                                                           \
    {                                                                                                                  \
#name, reinterpret_cast < kernel::RawProc>(&name)                                                              \
    }

const kernel::ExportEntry kExports[] = {
    EXTLIB_ROUTINE(COPY_A_FILE),
    EXTLIB_ROUTINE(CREATE_NEW_DATA_FILE),
    EXTLIB_ROUTINE(DELETE_DIRECTORY_TREE),
    EXTLIB_ROUTINE(GET_DISK_SPACE_AVAILABLE),
    EXTLIB_ROUTINE(GET_FILE_ATTRIBUTES),
    EXTLIB_ROUTINE(GET_HOME_DIRECTORY),
    EXTLIB_ROUTINE(LOCK_A_DATA_FILE),
    EXTLIB_ROUTINE(READ_FILE_VARIABLE),
    EXTLIB_ROUTINE(READ_TABBED_LINE),
    EXTLIB_ROUTINE(SET_CARDFILE_LOCK_RETRY),
    EXTLIB_ROUTINE(SET_FILE_ATTRIBUTES),
    EXTLIB_ROUTINE(UNLOCK_A_DATA_FILE),
    EXTLIB_ROUTINE(WRITE_FILE_VARIABLE),
    EXTLIB_ROUTINE(WRITE_TABBED_LINE),
};

#undef EXTLIB_ROUTINE

const kernel::ModuleInfo kExtlib { "EXTLIB", kExports, sizeof kExports / sizeof kExports[0], nullptr, 0 };

} // namespace

DRAVIK_MODULE(kExtlib)
