// The card input's shared pieces: the keyboard filter that the editing loop, the menu loop and the key
// reader apply before a key reaches its window, the words the loops lend their event link through,
// and the selection of a number field's text when the focus arrives.
#pragma once

#include "platform/types.h"
#include "platform/user/user.h"
#include "runtime/card_windows/private_messages.h"

#include <cstdint>

namespace windows {

// Filter flag: function keys and Ctrl+letters become menu commands of the top window.
constexpr uint16_t kMenuKeys = 0x0800;

// Window words of the program's windows.
constexpr int16_t kEventLinkWord = 4;
constexpr int16_t kHandlerTableWord = 8;
constexpr int16_t kWindowRecordWord = 14;

// Looks at a key-down or system-key-down message before it is dispatched: access keys of the cards'
// buttons, links and check boxes (with Alt), and with kMenuKeys function keys and Ctrl+letters as
// accelerators of the top window's menu. True when the message was consumed.
bool keyboard_filter(uint16_t flags, const MSG& msg);

// Selects the whole text of a number field's edit control; other windows are left alone.
void select_number_field_text(HWND control);

// The program's main window, as the window answers it.
HWND main_window_of(HWND window);

uint32_t event_link_word(HWND window);
void set_event_link_word(HWND window, uint32_t far);

} // namespace windows
