// TAVLIB as a module of the system: its name, its exported routines and its resources (the dialogs
// compiled from its dialog sources, and its strings), made known to the module table the first time
// the run time needs its instance, so that DialogBox, LoadString and GetProcAddress find them.
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "runtime/cardfile/password_dialog.h"
#include "runtime/edit/edit_control.h"
#include "runtime/pictures/picture_choice.h"
#include "runtime/pictures/picture_exports.h"
#include "runtime/tavlib.h"

#include <iterator>
#include <vector>

namespace tavlib_dialogs {
// The dialog entries arrive as a plain array and its length. resources() copies exactly kCount
// entries starting at kEntries, so the two must describe the same table.
extern const kernel::ResourceEntry kEntries[];
extern const size_t kCount;
} // namespace tavlib_dialogs

namespace {

// The wrong-password text. sizeof counts its closing zero, so the string resource's size includes
// that byte. The entry points at this array, whose storage lasts for the whole run.
const char kWrongPassword[]
    = "The password you have entered is not valid!\nRemember that passwords are case-sensitive.";

// Builds the module's resource list once, on the first call, in a fixed order: the compiled
// dialogs, the wrong-password string, the edit control's strings, then the pictures' strings. A
// function-local static is set up the first time control reaches it, so the list exists before
// tavlib_instance hands its data() to the module table. Nothing changes the vector afterwards, so
// that pointer stays valid.
const std::vector<kernel::ResourceEntry>& resources()
{
    static const std::vector<kernel::ResourceEntry> all = [] {
        std::vector<kernel::ResourceEntry> r(
            tavlib_dialogs::kEntries, tavlib_dialogs::kEntries + tavlib_dialogs::kCount);
        r.push_back({ kernel::RT_STRING, cardfile::kWrongPasswordString,
            reinterpret_cast<const uint8_t*>(kWrongPassword), sizeof kWrongPassword });
        for (const kernel::ResourceEntry& e : edit::edit_strings())
            r.push_back(e);
        for (const kernel::ResourceEntry& e : pictures::picture_strings())
            r.push_back(e);
        return r;
    }();
    return all;
}

// Casts any function pointer to RawProc so that routines with different signatures can share one
// table. Whoever gets a routine back by name must cast it to its real type before calling it.
template<typename Fn>
kernel::RawProc routine(Fn* fn)
{
    return reinterpret_cast<kernel::RawProc>(fn);
}

// The card windows' exported routines by name.
const kernel::ExportEntry kWindowExports[] = {
    // Card windows, object controls, display objects, fonts and colours.
    { "GET_HSYSTEM_FONT", routine(GET_HSYSTEM_FONT) },
    { "GET_SYSTEM_LOGFONT", routine(GET_SYSTEM_LOGFONT) },
    { "GETTAVFONTHANDLE", routine(GETTAVFONTHANDLE) },
    { "DELTAVFONTHANDLE", routine(DELTAVFONTHANDLE) },
    { "SET_FILE_FONT", routine(SET_FILE_FONT) },
    { "CREATECOLORBRUSH", routine(CREATECOLORBRUSH) },
    { "DRAWCHILDWINDOWBORDER", routine(DRAWCHILDWINDOWBORDER) },
    { "DISPLAYCARD", routine(DISPLAYCARD) },
    { "DISPLAYCARDDESC", routine(DISPLAYCARDDESC) },
    { "DESTROYCARD", routine(DESTROYCARD) },
    { "DEACTIVATECARD", routine(DEACTIVATECARD) },
    { "DEACTIVATEALLCARDS", routine(DEACTIVATEALLCARDS) },
    { "ACTIVATECARD", routine(ACTIVATECARD) },
    { "LC_LOCATE_WINDOW_CARD", routine(LC_LOCATE_WINDOW_CARD) },
    { "SET_TAVLIB_MAIN", routine(SET_TAVLIB_MAIN) },
    { "SET_TAVLIB_CURRENT", routine(SET_TAVLIB_CURRENT) },
    { "SET_INTERNAL_FLAG", routine(SET_INTERNAL_FLAG) },
    { "INITCARDPROCS", routine(INITCARDPROCS) },
    { "DRAWCARDOBJECT", routine(DRAWCARDOBJECT) },
    { "PROCESSCARDOBJECT", routine(PROCESSCARDOBJECT) },
    { "GET_CHOSEN_LINK", routine(GET_CHOSEN_LINK) },
    { "IMAGESUBCLASSPROC", routine(IMAGESUBCLASSPROC) },
    { "NUMBERLISTSUBCLASSPROC", routine(NUMBERLISTSUBCLASSPROC) },
    { "TEXTLISTSUBCLASSPROC", routine(TEXTLISTSUBCLASSPROC) },
    { "NUMBERDROPSUBCLASSPROC", routine(NUMBERDROPSUBCLASSPROC) },
    { "TEXTDROPSUBCLASSPROC", routine(TEXTDROPSUBCLASSPROC) },
    { "CHECKSUBCLASSPROC", routine(CHECKSUBCLASSPROC) },
    { "LINKSUBCLASSPROC", routine(LINKSUBCLASSPROC) },
    { "BUTTONSUBCLASSPROC", routine(BUTTONSUBCLASSPROC) },
    { "ADDDISPLAYTEXTOBJECT", routine(ADDDISPLAYTEXTOBJECT) },
    { "ADDDISPLAYVAROBJECT", routine(ADDDISPLAYVAROBJECT) },
    { "ADDDISPLAYLINEOBJECT", routine(ADDDISPLAYLINEOBJECT) },
    { "ADDDISPLAYBOXOBJECT", routine(ADDDISPLAYBOXOBJECT) },
    { "ADDDISPLAYELLIPSEOBJECT", routine(ADDDISPLAYELLIPSEOBJECT) },
    { "ADDDISPLAYPICOBJECT", routine(ADDDISPLAYPICOBJECT) },
    { "ADDDISPLAYUNKNOWNOBJECT", routine(ADDDISPLAYUNKNOWNOBJECT) },
    { "DELDISPLAYUNKNOWNOBJECT", routine(DELDISPLAYUNKNOWNOBJECT) },
    { "DRAWWINDOWOBJECTS", routine(DRAWWINDOWOBJECTS) },
    { "DRAWWINDOWOBJECTTEXT", routine(DRAWWINDOWOBJECTTEXT) },
    { "DRAWWINDOWOBJECTVAR", routine(DRAWWINDOWOBJECTVAR) },
    { "DRAWWINDOWOBJECTLINE", routine(DRAWWINDOWOBJECTLINE) },
    { "DRAWWINDOWOBJECTBOX", routine(DRAWWINDOWOBJECTBOX) },
    { "CENTERCOORDINATES", routine(CENTERCOORDINATES) },
    // Card input, focus and events; pause, key reading and beep.
    { "EDITCARD", routine(EDITCARD) },
    { "GET_MENU_INPUT", routine(GET_MENU_INPUT) },
    { "PROCESSCARDTAB", routine(PROCESSCARDTAB) },
    { "PROCESSCARDBACKTAB", routine(PROCESSCARDBACKTAB) },
    { "PROCESSCARDORDER", routine(PROCESSCARDORDER) },
    { "PROCESSCARDENTER", routine(PROCESSCARDENTER) },
    { "SETCARDOBJECTFOCUS", routine(SETCARDOBJECTFOCUS) },
    { "GETCARDOBJECTHANDLE", routine(GETCARDOBJECTHANDLE) },
    { "SETCURRENTOBJECT", routine(SETCURRENTOBJECT) },
    { "ACTIVATE_EVENT_MSG", routine(ACTIVATE_EVENT_MSG) },
    { "DEACTIVATE_EVENT_MSG", routine(DEACTIVATE_EVENT_MSG) },
    { "DES_ACT_CBACK", routine(DES_ACT_CBACK) },
    { "TAVREL_PAUSE", routine(TAVREL_PAUSE) },
    { "TAVREL_READ_KEY", routine(TAVREL_READ_KEY) },
    { "TAVREL_BEEP", routine(TAVREL_BEEP) },
    { "TAVREL_SOUND", routine(TAVREL_SOUND) },
};

// The exported routines by name, each part of the run time contributing its lines.
const std::vector<kernel::ExportEntry>& exports()
{
    // Built once, in this order: the card window routines, then the pictures' routines, then the
    // edit control's. The vector is never changed afterwards, so the pointer and size taken from
    // it stay valid.
    static const std::vector<kernel::ExportEntry> all = [] {
        std::vector<kernel::ExportEntry> e(std::begin(kWindowExports), std::end(kWindowExports));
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

// Registers TAVLIB with the module table on the first call only. Both statics are set up once, so
// later calls return the same handle. The ModuleInfo holds pointers into the two static vectors;
// exports() and resources() each return the same vector on every call, so the data() and size()
// taken here describe the same list.
HINSTANCE tavlib_instance()
{
    static const kernel::ModuleInfo info { "TAVLIB", exports().data(), exports().size(), resources().data(),
        resources().size() };
    static const HINSTANCE instance = kernel::register_module(info, "TAVLIB.DLL");
    return instance;
}

std::string tavlib_string(uint16_t id)
{
    // The buffer is zero-filled first, so when LoadString writes nothing the result is an empty
    // string. LoadString is given the whole 256 bytes as its room.
    char text[256] {};
    LoadString(tavlib_instance(), id, text, sizeof text);
    return text;
}

} // namespace cardfile
