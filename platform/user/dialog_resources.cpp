// Dialog templates from a module's resources.
#include "platform/kernel/resources.h"
#include "platform/user/dialog_template.h"

#include <optional>

namespace dialog {

std::optional<DialogTemplate> load_dialog_resource(HINSTANCE instance, UINT id)
{
    // The id is looked up as a 16-bit resource number.
    HRSRC found = FindResource(instance, static_cast<uint16_t>(id), kernel::RT_DIALOG);
    if (!found)
        return std::nullopt;
    // The size bounds the span handed to the parser, so parsing cannot read past the resource.
    DWORD size = SizeofResource(instance, found);
    HGLOBAL loaded = LoadResource(instance, found);
    if (!loaded)
        return std::nullopt;
    const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
    std::optional<DialogTemplate> t;
    if (bytes)
        t = parse_dialog_template(std::span<const uint8_t>(bytes, size));
    // The parsed template holds its own copies of every string and byte, so the resource can be
    // released as soon as parsing returns.
    UnlockResource(loaded);
    FreeResource(loaded);
    return t;
}

} // namespace dialog
