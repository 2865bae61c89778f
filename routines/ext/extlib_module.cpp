// EXTLIB's module description: the name table by which programs bind its routines.
#include "platform/kernel/modules.h"
#include "routines/ext/extlib.h"

namespace {

// One line per exported routine, in the upper-case form the library exports.
const kernel::ExportEntry kExports[] = {
    { nullptr, nullptr },
};

const kernel::ModuleInfo kExtlib { "EXTLIB", kExports, 0, nullptr, 0 };

} // namespace

DRAVIK_MODULE(kExtlib)
