// A routine library in the form of EXTLIB, loaded as "extlib.dll" by the start-up tests from a
// directory of its own.
#include "platform/kernel/modules.h"

#include <cstdint>
#include <iterator>

extern "C" __attribute__((visibility("default"))) void CLEAR_A_LIST(
    uint16_t /*type_word*/, uint16_t /*capacity*/, void* /*list*/, HWND /*window*/)
{
}

namespace {

const kernel::ExportEntry kExports[] = {
    { "CLEAR_A_LIST", reinterpret_cast<kernel::RawProc>(&CLEAR_A_LIST) },
};

const kernel::ModuleInfo kModule { "EXTLIB", kExports, std::size(kExports), nullptr, 0 };

} // namespace

DRAVIK_MODULE(kModule)
