// Giving a picture object its picture: the choice dialog (101) offers the clipboard's picture or one
// already stored in the cardfile; the second dialog (102) leafs through the stored pictures with a
// preview. A failed paste says why in a message whose Retry returns to the choice.
#include "runtime/pictures/picture_choice.h"

#include "platform/coding.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/segments.h"
#include "platform/user/clipboard.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/message_box.h"
#include "platform/user/user.h"
#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/cardfile_handle.h"
#include "runtime/cardfile/cardfile_locks.h"
#include "runtime/cardfile/password_dialog.h"
#include "runtime/designs/design_format.h"
#include "runtime/pictures/dib.h"
#include "runtime/pictures/picture_format.h"
#include "runtime/pictures/picture_table.h"
#include "runtime/tavlib.h"

#include <algorithm>
#include <array>
#include <string>

using namespace pictures;
using cardfile::HandleView;

namespace {

const char kNoPicture[] = "The Clipboard doesn't contain any pictures to Paste.";
const char kCaption[] = "Picture Error";
const char kNoClipboard[] = "The Windows Clipboard cannot be opened at this time.";
const char kNotPasted[] = "This picture cannot be pasted from the Clipboard at this time.";
const char kLocked[] = "This Cardfile has been locked by another user.";
const char kDiskFull[] = "The Disk is Full!";

// The entry covers all N bytes, so the terminating NUL is counted in the resource's length.
template<size_t N>
kernel::ResourceEntry string_entry(uint16_t id, const char (&text)[N])
{
    return { kernel::RT_STRING, id, reinterpret_cast<const uint8_t*>(text), N };
}

// picture_strings hands these out as RT_STRING resources under the ids that message_of and
// retry_after use.
const kernel::ResourceEntry kStrings[] = {
    string_entry(kNoPictureString, kNoPicture),
    string_entry(kCaptionString, kCaption),
    string_entry(kNoClipboardString, kNoClipboard),
    string_entry(kNotPastedString, kNotPasted),
    string_entry(kLockedString, kLocked),
    string_entry(kDiskFullString, kDiskFull),
};

// What dialog 102 works on; saved and restored around a nested choice.
struct LeafState {
    void* handle = nullptr;
    uint32_t number = 1;
    uint32_t count = 0;
};

// The dialog procedure's helpers get no parameters of their own, so they read this. choose_stored
// saves and restores it, so a nested choice leaves the outer dialog's state intact.
LeafState g_leaf;

bool allowed(void* handle, uint8_t level)
{
    return cardfile::check_handle(handle, level) == cardfile::check_result::kAllowed;
}

// The size of the largest stored picture, from the pictures' heads.
SIZE largest_picture(void* handle, uint32_t count)
{
    // Pictures whose descriptor cannot be read are skipped; with none readable, the result is 0×0.
    SIZE largest { 0, 0 };
    std::array<uint8_t, kDescriptorSize> d {};
    for (uint32_t k = 1; k <= count; ++k) {
        if (!GET_CARDFILE_PCID(handle, k, d.data()))
            continue;
        // Sides are taken as signed 16-bit values, the width the window calls below accept.
        largest.cx = std::max<int16_t>(largest.cx, static_cast<int16_t>(coding::get_u16(d.data() + kSourceWidth)));
        largest.cy = std::max<int16_t>(largest.cy, static_cast<int16_t>(coding::get_u16(d.data() + kSourceHeight)));
    }
    return largest;
}

// Places the preview at the left with the largest picture's size, the buttons right of it, and the
// dialog centred on the screen, its top not above the screen's.
void fit_to_pictures(HWND dialog)
{
    SIZE largest = largest_picture(g_leaf.handle, g_leaf.count);
    // MapDialogRect turns 4×8 dialog units into pixels, which is one average character. The margin
    // is 10 horizontal dialog units; for example, characters 8 pixels wide give a 20-pixel margin.
    RECT unit { 0, 0, 4, 8 };
    MapDialogRect(dialog, &unit);
    const int margin = unit.right * 10 / 4;
    HWND preview = GetDlgItem(dialog, kPreview);
    MoveWindow(preview, static_cast<int16_t>(margin), static_cast<int16_t>(margin), largest.cx, largest.cy, 0);
    int buttons_right = 0, buttons_bottom = 0;
    const int buttons_x = margin + largest.cx + margin;
    // This relies on the button ids running contiguously from kNext to kLeafCancel. Each button
    // keeps its height and vertical place, and the last one's right edge sets the dialog width.
    for (int16_t id = kNext; id <= kLeafCancel; ++id) {
        HWND button = GetDlgItem(dialog, id);
        RECT r {};
        GetWindowRect(button, &r);
        POINT at { r.left, r.top };
        ScreenToClient(dialog, &at);
        auto width = static_cast<int16_t>(r.right - r.left), height = static_cast<int16_t>(r.bottom - r.top);
        MoveWindow(button, static_cast<int16_t>(buttons_x), at.y, width, height, 0);
        buttons_right = buttons_x + width;
        buttons_bottom = std::max(buttons_bottom, at.y + height);
    }
    RECT window {}, client {};
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    // The frame is the window size minus the client size, added back so that the client area holds
    // the layout.
    int frame_x = (window.right - window.left) - client.right;
    int frame_y = (window.bottom - window.top) - client.bottom;
    int width = buttons_right + margin + frame_x;
    // The client height is the taller of the button column plus half a character and the preview
    // with a margin above and below.
    int height = std::max(buttons_bottom + unit.bottom / 2, margin + largest.cy + margin) + frame_y;
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int y = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
    // Only this last move repaints; the earlier moves pass 0, so the dialog is drawn once.
    MoveWindow(dialog, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(width),
        static_cast<int16_t>(height), 1);
}

void draw_preview(const DRAWITEMSTRUCT& d)
{
    // Clearing to white first leaves a blank preview when the descriptor cannot be read.
    FillRect(d.hDC, &d.rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    std::array<uint8_t, kDescriptorSize> descriptor {};
    if (!GET_CARDFILE_PCID(g_leaf.handle, g_leaf.number, descriptor.data()))
        return;
    auto width = static_cast<int16_t>(coding::get_u16(descriptor.data() + kSourceWidth));
    auto height = static_cast<int16_t>(coding::get_u16(descriptor.data() + kSourceHeight));
    // The picture is drawn from the item's top-left, passing its source width and height.
    DISPLAY_IMAGE(0, d.hDC, descriptor.data(), d.rcItem.left, d.rcItem.top, width, height);
}

// Shows picture `number` when it differs from the one shown.
void leaf_to(HWND dialog, uint32_t number)
{
    // Numbers out of range and the current number are ignored, so the preview is invalidated only
    // on a real change.
    if (number == g_leaf.number || number < 1 || number > g_leaf.count)
        return;
    g_leaf.number = number;
    InvalidateRect(GetDlgItem(dialog, kPreview), nullptr, 1);
}

bool leaf_command(HWND dialog, uint16_t id)
{
    switch (id) {
    // At either end, Next or Previous passes the current number, which leaf_to ignores.
    case kNext: leaf_to(dialog, g_leaf.number < g_leaf.count ? g_leaf.number + 1 : g_leaf.number); return true;
    case kPrevious: leaf_to(dialog, g_leaf.number > 1 ? g_leaf.number - 1 : g_leaf.number); return true;
    case kFirst: leaf_to(dialog, 1); return true;
    case kLast: leaf_to(dialog, g_leaf.count); return true;
    // 1 is what choose_stored takes as acceptance; 0 means cancel.
    case kAccept: EndDialog(dialog, 1); return true;
    case kLeafCancel:
    case IDCANCEL: EndDialog(dialog, 0); return true;
    default: return false;
    }
}

enum class Pasted { Added, NoBitmap, NoClipboard, NotStored, Locked, DiskFull };

Pasted store_bitmap(HWND owner, HandleView& h, uint32_t& number)
{
    // Must run with the clipboard open, since these handles come from it.
    auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    auto palette = static_cast<HPALETTE>(GetClipboardData(CF_PALETTE));
    if (!bitmap)
        return Pasted::NoBitmap;
    HDC screen = GetDC(owner);
    HDC memory = CreateCompatibleDC(screen);
    // The palette is selected and realised in a memory context compatible with the owner's screen,
    // so dib_of_bitmap takes it along with the bitmap.
    HPALETTE old_palette = palette ? SelectPalette(memory, palette, 1) : 0;
    if (palette)
        RealizePalette(memory);
    auto dib = dib_of_bitmap(memory, bitmap);
    // A failed conversion, or an add that fails under some other operation, stays NotStored and
    // gets the general message.
    Pasted result = Pasted::NotStored;
    if (dib) {
        auto added = add_picture(h, dib.value());
        if (added) {
            number = added.value();
            result = Pasted::Added;
        } else if (added.status().operation() == tav::Operation::Lock) {
            result = Pasted::Locked;
        } else if (added.status().operation() == tav::Operation::WriteFile) {
            result = Pasted::DiskFull;
        }
    }
    // The old palette goes back before the context is deleted.
    if (palette)
        SelectPalette(memory, old_palette, 1);
    DeleteDC(memory);
    ReleaseDC(owner, screen);
    return result;
}

// Adds the clipboard's bitmap (with its palette) to the cardfile.
Pasted paste(HWND owner, void* handle, uint32_t& number)
{
    // The check comes before opening, so a clipboard without a bitmap is never held open.
    if (!IsClipboardFormatAvailable(CF_BITMAP))
        return Pasted::NoBitmap;
    if (!OpenClipboard(owner))
        return Pasted::NoClipboard;
    Pasted result = Pasted::NotStored;
    // Without add rights the result stays NotStored.
    if (allowed(handle, cardfile::kLevelAdd)) {
        HandleView h(handle);
        result = store_bitmap(owner, h, number);
    }
    // The clipboard is closed on every path after a successful open.
    CloseClipboard();
    return result;
}

uint16_t message_of(Pasted result)
{
    switch (result) {
    case Pasted::NoBitmap: return kNoPictureString;
    case Pasted::NoClipboard: return kNoClipboardString;
    case Pasted::Locked: return kLockedString;
    case Pasted::DiskFull: return kDiskFullString;
    // NotStored falls here; Added never reaches this function.
    default: return kNotPastedString;
    }
}

// True when the user asks to try again.
bool retry_after(HWND owner, Pasted result)
{
    std::string text = cardfile::tavlib_string(message_of(result));
    std::string caption = cardfile::tavlib_string(kCaptionString);
    return MessageBox(owner, text.c_str(), caption.c_str(), MB_RETRYCANCEL | MB_ICONSTOP) == IDRETRY;
}

// Leafs through the stored pictures from the variable's; the number accepted, or 0.
uint32_t choose_stored(HWND owner, void* handle, uint32_t current)
{
    HandleView h(handle);
    {
        // A write lock is taken and released at once as a test only; if it cannot be held, a beep
        // replaces the dialog.
        cardfile::ScopedLock test(h, cardfile::LockKind::Write);
        if (!test.held()) {
            MessageBeep(0);
            return 0;
        }
    }
    uint32_t count = h.picture_count();
    if (count == 0) {
        MessageBeep(0);
        return 0;
    }
    LeafState saved = g_leaf;
    // A current number out of range starts at picture 1. For example, a variable of 0, or of 9
    // with 5 pictures, starts at 1.
    g_leaf = { handle, current >= 1 && current <= count ? current : 1, count };
    int16_t result = DialogBox(cardfile::tavlib_instance(), kLeafDialog, owner, GETIMG_DBOX2_PROC);
    // The chosen number is read before g_leaf is restored.
    uint32_t chosen = result == 1 ? g_leaf.number : 0;
    g_leaf = saved;
    return chosen;
}

} // namespace

namespace pictures {

std::span<const kernel::ResourceEntry> picture_strings() { return kStrings; }

} // namespace pictures

extern "C" {

BOOL GETIMG_DBOX1_PROC(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return 1;
    if (message != WM_COMMAND)
        return 0;
    auto id = static_cast<uint16_t>(wParam);
    if (id == kUseExisting || id == kPaste || id == IDCANCEL) {
        // The button's id becomes the dialog result that ADD_CARD_IMAGE compares against
        // kUseExisting and kPaste.
        EndDialog(dialog, static_cast<int16_t>(id));
        return 1;
    }
    return 0;
}

BOOL GETIMG_DBOX2_PROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: fit_to_pictures(dialog); return 1;
    case WM_DRAWITEM: {
        // lParam carries a near pointer, which near_as resolves; a null result or another
        // control's item is left unhandled.
        const auto* d = kernel::near_as<DRAWITEMSTRUCT>(static_cast<uint32_t>(lParam));
        if (!d || d->CtlID != kPreview)
            return 0;
        draw_preview(*d);
        return 1;
    }
    case WM_COMMAND: return leaf_command(dialog, static_cast<uint16_t>(wParam)) ? 1 : 0;
    default: return 0;
    }
}

// Returns 1 after storing a picture number in *variable, and otherwise returns 0 and leaves
// *variable unchanged. Read rights are needed for either path.
uint16_t ADD_CARD_IMAGE(HWND owner, const void*, const void* object, uint32_t* variable, void* handle)
{
    if (!variable || !allowed(handle, cardfile::kLevelRead))
        return 0;
    const auto* record = static_cast<const uint8_t*>(object);
    // With kFlag08 set in the object's record, the choice dialog is skipped and only stored
    // pictures are offered.
    bool stored_only = record && (record[cards::design::object::kFlags] & cards::design::kFlag08);
    // Each failed paste the user retries shows the choice again; Use Existing breaks out to the
    // leafing dialog, and any other close returns 0.
    while (!stored_only) {
        int16_t choice = DialogBox(cardfile::tavlib_instance(), kChoiceDialog, owner, GETIMG_DBOX1_PROC);
        if (choice == kUseExisting)
            break;
        if (choice != kPaste)
            return 0;
        uint32_t number = 0;
        Pasted result = paste(owner, handle, number);
        if (result == Pasted::Added) {
            *variable = number;
            return 1;
        }
        if (!retry_after(owner, result))
            return 0;
    }
    // The variable's current number is passed so leafing starts at the picture already chosen.
    uint32_t chosen = choose_stored(owner, handle, *variable);
    if (chosen == 0)
        return 0;
    *variable = chosen;
    return 1;
}

} // extern "C"
