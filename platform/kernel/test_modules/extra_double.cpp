// A library stored under its own DOS name in lower case ("extra.dll") instead of the host's form.
#include "platform/kernel/modules.h"

#include <cstdint>
#include <iterator>

extern "C" __attribute__((visibility("default"))) int16_t EXTRA_ANSWER() { return 42; }

namespace {

const kernel::ExportEntry kExports[] = {
    { "EXTRA_ANSWER", reinterpret_cast<kernel::RawProc>(&EXTRA_ANSWER) },
};

const kernel::ModuleInfo kModule { "EXTRA", kExports, std::size(kExports), nullptr, 0 };

} // namespace

DRAVIK_MODULE(kModule)
