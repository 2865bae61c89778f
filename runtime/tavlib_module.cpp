// TAVLIB as a module of the system: its name and resources (the dialogs compiled from its dialog
// sources, and its strings), made known to the module table the first time the run time needs its
// instance, so that DialogBox and LoadString find them.
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "runtime/cardfile/password_dialog.h"
#include "runtime/edit/edit_control.h"
#include "runtime/pictures/picture_exports.h"

#include <vector>

namespace tavlib_dialogs {
extern const kernel::ResourceEntry kEntries[];
extern const size_t kCount;
} // namespace tavlib_dialogs

namespace {

const char kWrongPassword[]
    = "The password you have entered is not valid!\nRemember that passwords are case-sensitive.";

const std::vector<kernel::ResourceEntry>& resources()
{
    static const std::vector<kernel::ResourceEntry> all = [] {
        std::vector<kernel::ResourceEntry> r(
            tavlib_dialogs::kEntries, tavlib_dialogs::kEntries + tavlib_dialogs::kCount);
        r.push_back({ kernel::RT_STRING, cardfile::kWrongPasswordString,
            reinterpret_cast<const uint8_t*>(kWrongPassword), sizeof kWrongPassword });
        for (const kernel::ResourceEntry& e : edit::edit_strings())
            r.push_back(e);
        return r;
    }();
    return all;
}

// The exported routines by name, each part of the run time contributing its lines.
const std::vector<kernel::ExportEntry>& exports()
{
    static const std::vector<kernel::ExportEntry> all = [] {
        std::vector<kernel::ExportEntry> e;
        auto pictures = pictures::picture_exports();
        e.insert(e.end(), pictures.begin(), pictures.end());
        auto edit_control = edit::edit_exports();
        e.insert(e.end(), edit_control.begin(), edit_control.end());
        return e;
    }();
    return all;
}

} // namespace

namespace cardfile {

// FIXME: the table of TAVLIB's exported routines holds only the picture routines and the edit control's
// window procedure so far.
HINSTANCE tavlib_instance()
{
    static const kernel::ModuleInfo info { "TAVLIB", exports().data(), exports().size(), resources().data(),
        resources().size() };
    static const HINSTANCE instance = kernel::register_module(info, "TAVLIB.DLL");
    return instance;
}

std::string tavlib_string(uint16_t id)
{
    char text[256] {};
    LoadString(tavlib_instance(), id, text, sizeof text);
    return text;
}

} // namespace cardfile
