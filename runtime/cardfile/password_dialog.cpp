// The password dialog: the typed password is scrambled and compared with the four entries of the
// cardfile's password block; the first equal entry grants its level. A wrong password uses up a try
// and says so (string 1033, with OK to try again and Cancel to give up); once the tries are used up,
// the next wrong password closes the dialog without a word.
#include "runtime/cardfile/password_dialog.h"

#include "platform/user/dialog.h"
#include "platform/user/message_box.h"
#include "runtime/cardfile/password_scramble.h"

#include <string>

namespace {

// The state the dialog procedure shares with the open sequence: the password block, the tries left
// after the current one, and the level found.
struct PasswordDialogState {
    const uint8_t* block = nullptr;
    int16_t tries_left = 0;
    uint8_t level = 0;
};

PasswordDialogState g_password;

void check_password(HWND dialog)
{
    char typed[17] {};
    GetDlgItemText(dialog, cardfile::kPasswordField, typed, sizeof typed);
    if (g_password.block) {
        std::optional<uint8_t> level
            = cardfile::password_level(std::span<const uint8_t>(g_password.block, 64), typed, cardfile::password_key());
        if (level) {
            g_password.level = *level;
            EndDialog(dialog, 1);
            return;
        }
    }
    if (g_password.tries_left <= 0) {
        EndDialog(dialog, 0);
        return;
    }
    --g_password.tries_left;
    std::string message = cardfile::tavlib_string(cardfile::kWrongPasswordString);
    int16_t answer = MessageBox(dialog, message.c_str(), nullptr, MB_OKCANCEL | MB_ICONSTOP);
    SetDlgItemText(dialog, cardfile::kPasswordField, "");
    if (answer != IDOK) {
        EndDialog(dialog, 0);
        return;
    }
    SetFocus(GetDlgItem(dialog, cardfile::kPasswordField));
}

} // namespace

extern "C" BOOL PASSWORDDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG: {
        user::centre_on_screen(dialog);
        HWND field = GetDlgItem(dialog, cardfile::kPasswordField);
        SendMessage(field, EM_LIMITTEXT, 15, 0);
        SetFocus(field);
        return 0; // the focus is set
    }
    case WM_COMMAND:
        if (wParam == static_cast<WPARAM>(IDCANCEL)) {
            EndDialog(dialog, 0);
            return 1;
        }
        if (wParam == static_cast<WPARAM>(IDOK)) {
            check_password(dialog);
            return 1;
        }
        return 0;
    default: return 0;
    }
}

namespace cardfile {

std::optional<uint8_t> ask_password_with_dialog(std::span<const uint8_t> block)
{
    if (block.size() < 64)
        return std::nullopt;
    PasswordDialogState saved = g_password;
    g_password = { block.data(), kFurtherPasswordTries, 0 };
    int16_t result = DialogBox(tavlib_instance(), kPasswordDialog, GetActiveWindow(), PASSWORDDLGPROC);
    uint8_t level = g_password.level;
    g_password = saved;
    if (result != 1)
        return std::nullopt;
    return level;
}

} // namespace cardfile
