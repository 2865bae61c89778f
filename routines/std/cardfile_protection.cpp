// PROTECT_CARDFILE: sets or clears a cardfile's four passwords through the protection dialog. The
// dialog's fields show a mark per character, never a password; a field left as it was keeps its
// password exactly as stored, so a password that cannot be read back is never lost by a change of
// another one. The header flag and the password block change together as one journalled change.
#include "routines/std/baslib.h"
#include "routines/std/cardfile_maintenance.h"
#include "routines/std/index_files.h"
#include "routines/std/library_frame.h"
#include "routines/std/protection_dialog.h"

#include "platform/user/dialog.h"
#include "platform/user/user.h"
#include "runtime/cardfile/cardfile_format.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/change_journal.h"
#include "runtime/cardfile/password_scramble.h"
#include "runtime/tavlib.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace baslib {

std::string unscramble_password(std::span<const uint8_t> entry, const cardfile::ScrambleKey& key)
{
    if (entry.size() < cardfile::kPasswordEntrySize)
        return {};
    std::array<uint8_t, 16> b {};
    std::copy_n(entry.begin(), b.size(), b.begin());
    // The scramble's steps undone in the reverse order.
    for (size_t i = 8; i-- > 0;) {
        std::swap(b[i + 1], b[14 - i]);
        if (b[15 - i] != 0)
            b[15 - i] = static_cast<uint8_t>(b[15 - i] - key[2 * i + 1]);
        if (b[i] != 0)
            b[i] = static_cast<uint8_t>(b[i] - key[2 * i]);
    }
    std::string text(reinterpret_cast<const char*>(b.data()), strnlen(reinterpret_cast<const char*>(b.data()), 15));
    // A password whose scramble hid a zero cannot be read back; it is not shown at all.
    auto again = cardfile::scramble_password(text, key);
    if (!std::equal(again.begin(), again.end(), entry.begin()))
        return {};
    return text;
}

namespace {

// The state the dialog procedure shares with the routine: the passwords shown at first, the choice
// and the passwords the user left.
struct ProtectState {
    bool is_protected = false;
    std::array<std::string, 4> shown;
    std::array<std::string, 4> typed;
    bool unchanged[4] = {};
};

ProtectState* g_protect = nullptr;

void show_choice(HWND dialog, bool is_protected)
{
    CheckRadioButton(dialog, kUnprotectedBox, kProtectedBox, is_protected ? kProtectedBox : kUnprotectedBox);
    for (int16_t id = kMasterField; id <= kViewingField; ++id)
        EnableWindow(GetDlgItem(dialog, id), is_protected);
}

void init_dialog(HWND dialog)
{
    user::centre_on_screen(dialog);
    for (int16_t i = 0; i < 4; ++i) {
        HWND field = GetDlgItem(dialog, static_cast<int16_t>(kMasterField + i));
        SendMessage(field, EM_LIMITTEXT, 15, 0);
        SetDlgItemText(dialog, static_cast<int16_t>(kMasterField + i), g_protect->shown[i].c_str());
    }
    show_choice(dialog, g_protect->is_protected);
    SetFocus(GetDlgItem(dialog, g_protect->is_protected ? kMasterField : kProtectedBox));
}

void take_passwords(HWND dialog)
{
    bool is_protected = IsDlgButtonChecked(dialog, kProtectedBox) != 0;
    char text[17] {};
    if (is_protected) {
        GetDlgItemText(dialog, kMasterField, text, sizeof text);
        if (std::string_view(text).find_first_not_of(' ') == std::string_view::npos) {
            // A protected cardfile needs a master password: the dialog stays.
            MessageBeep(0);
            SetFocus(GetDlgItem(dialog, kMasterField));
            return;
        }
    }
    g_protect->is_protected = is_protected;
    for (int16_t i = 0; i < 4; ++i) {
        std::memset(text, 0, sizeof text);
        GetDlgItemText(dialog, static_cast<int16_t>(kMasterField + i), text, sizeof text);
        g_protect->typed[i] = text;
        g_protect->unchanged[i] = g_protect->typed[i] == g_protect->shown[i];
    }
    std::memset(text, 0, sizeof text);
    EndDialog(dialog, 1);
}

} // namespace
} // namespace baslib

using namespace baslib;

namespace {

constexpr uint8_t kDone = 1;
constexpr uint8_t kCancelled = 2;
constexpr uint8_t kLevelTooLow = 3;
constexpr uint8_t kNotOpen = 4;
constexpr uint16_t kWholeLock = 2;

// Reads or writes the password block under the whole-cardfile lock, which is not held while the
// dialog waits for the user.
bool read_block(cardfile::HandleView& h, std::array<uint8_t, 64>& block)
{
    if (!LOCK_CARDFILE_HANDLE(h.bytes().data(), kWholeLock))
        return false;
    bool ok = cardfile::io::read_all(h.table_file(), password_block_offset(h), block);
    UNLOCK_CARDFILE_HANDLE(h.bytes().data(), kWholeLock);
    return ok;
}

// The new block and the header's flag as one change.
bool write_protection(cardfile::HandleView& h, const ProtectState& state, const std::array<uint8_t, 64>& old)
{
    std::array<uint8_t, 64> block {};
    bool is_protected = state.is_protected;
    if (is_protected) {
        auto key = cardfile::password_key();
        for (size_t i = 0; i < 4; ++i) {
            auto entry = cardfile::scramble_password(state.typed[i], key);
            if (state.unchanged[i] && (h.flags() & cardfile::kFlagProtected))
                std::copy_n(old.begin() + 16 * i, 16, entry.begin());
            std::copy(entry.begin(), entry.end(), block.begin() + 16 * i);
        }
    }
    void* handle = h.bytes().data();
    if (!LOCK_CARDFILE_HANDLE(handle, kWholeLock))
        return false;
    uint16_t before = h.flags();
    cardfile::ChangeJournal journal(h);
    bool ok = cardfile::io::write_all(h.table_file(), password_block_offset(h), block);
    if (ok) {
        // Who sets the master password holds every right over the cardfile.
        uint16_t flags = is_protected ? static_cast<uint16_t>((before & ~cardfile::kUserLevelMask)
                             | cardfile::kFlagProtected | (3u << cardfile::kUserLevelShift))
                                      : static_cast<uint16_t>(before & ~cardfile::kFlagProtected);
        h.set_flags(flags);
        CARDFILE_WRITE_TABLE_INFO(handle);
        ok = journal.commit().ok();
        if (!ok)
            h.set_flags(before);
    }
    UNLOCK_CARDFILE_HANDLE(handle, kWholeLock);
    return ok;
}

} // namespace

extern "C" {

BOOL PROTECTPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (!g_protect)
        return 0;
    switch (message) {
    case WM_INITDIALOG: init_dialog(dialog); return 0; // the focus is set
    case WM_COMMAND:
        switch (static_cast<int16_t>(wParam)) {
        case kUnprotectedBox:
        case kProtectedBox: show_choice(dialog, wParam == kProtectedBox); return 1;
        case kContinueButton:
        case IDOK: take_passwords(dialog); return 1;
        case kCancelButton:
        case IDCANCEL: EndDialog(dialog, 0); return 1;
        default: return 0;
        }
    default: return 0;
    }
}

void PROTECT_CARDFILE(void* handle, uint8_t* status, HWND window)
{
    if (!handle_files_open(handle)) {
        store_status(status, kNotOpen);
        return;
    }
    cardfile::HandleView h(handle);
    bool was_protected = h.has(cardfile::kFlagProtected);
    if (was_protected && CHECK_CARDFILE_HANDLE(handle, 3) != 0) {
        store_status(status, kLevelTooLow);
        return;
    }
    std::array<uint8_t, 64> block {};
    if (!read_block(h, block)) {
        store_status(status, kCancelled);
        return;
    }
    ProtectState state;
    state.is_protected = was_protected;
    if (was_protected) {
        auto key = cardfile::password_key();
        for (size_t i = 0; i < 4; ++i)
            state.shown[i] = unscramble_password(std::span<const uint8_t>(block).subspan(16 * i, 16), key);
    }
    ProtectState* saved = std::exchange(g_protect, &state);
    int16_t result = DialogBox(baslib_instance(), kProtectDialog, window, PROTECTPROC);
    g_protect = saved;
    uint8_t outcome = kCancelled;
    if (result == 1)
        outcome = write_protection(h, state, block) ? kDone : kCancelled;
    // The passwords leave no copy behind in the library's memory.
    for (auto* texts : { &state.shown, &state.typed })
        for (auto& t : *texts)
            std::fill(t.begin(), t.end(), '\0');
    store_status(status, outcome);
}

} // extern "C"
