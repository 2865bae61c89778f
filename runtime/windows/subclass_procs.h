// The subclass procedures of the object controls and the way a control gets one.
#pragma once

#include "platform/types.h"
#include "platform/user/user.h"

namespace windows {

enum class ControlClass : uint8_t { Button, ListBox, ComboBox };

// Replaces the control's window procedure with `proc`, keeping the class's standard procedure once
// for the library.
void subclass_control(HWND control, ControlClass cls, WNDPROC proc);

} // namespace windows

extern "C" {
LRESULT IMAGESUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT NUMBERLISTSUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TEXTLISTSUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT NUMBERDROPSUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TEXTDROPSUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CHECKSUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT LINKSUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT BUTTONSUBCLASSPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
}
