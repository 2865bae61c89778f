// Window message numbers and the codes that travel with them, as the system numbers them. Parameters
// keep the system's 16-bit packing: wParam is 16 bits, lParam 32; a mouse position is x in the low and
// y in the high word of lParam; a command carries the control's identifier in wParam and its window in
// the low, the notification code in the high word of lParam.
#pragma once

#include "platform/types.h"

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001; // lParam: far pointer to CREATESTRUCT
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;      // lParam: client origin in the parent's client area
constexpr UINT WM_SIZE = 0x0005;      // wParam: SIZE_*; lParam: client width, height
constexpr UINT WM_ACTIVATE = 0x0006;  // wParam: WA_*; lParam: other window, minimized flag
constexpr UINT WM_SETFOCUS = 0x0007;  // wParam: the window that lost the focus
constexpr UINT WM_KILLFOCUS = 0x0008; // wParam: the window that gets the focus
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C; // lParam: far pointer to the text
constexpr UINT WM_GETTEXT = 0x000D; // wParam: capacity; lParam: far pointer to the buffer
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_QUERYOPEN = 0x0013;
constexpr UINT WM_ERASEBKGND = 0x0014; // wParam: the device context
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_CTLCOLOR = 0x0019; // wParam: DC; lParam: control, CTLCOLOR_* kind
constexpr UINT WM_WININICHANGE = 0x001A;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_FONTCHANGE = 0x001D;
constexpr UINT WM_TIMECHANGE = 0x001E;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;     // wParam: window under the mouse; lParam: hit code, mouse message
constexpr UINT WM_MOUSEACTIVATE = 0x0021; // wParam: top-level window; lParam: hit code, mouse message
constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_GETMINMAXINFO = 0x0024; // lParam: far pointer to MINMAXINFO
constexpr UINT WM_PAINTICON = 0x0026;
constexpr UINT WM_ICONERASEBKGND = 0x0027;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_DELETEITEM = 0x002D;
constexpr UINT WM_VKEYTOITEM = 0x002E;
constexpr UINT WM_CHARTOITEM = 0x002F;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_COMPAREITEM = 0x0039;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046; // lParam: far pointer to WINDOWPOS
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083; // lParam: far pointer to the window RECT, made the client RECT
constexpr UINT WM_NCHITTEST = 0x0084;  // lParam: screen position
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086; // wParam: TRUE to draw the caption active
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0; // wParam: hit code; lParam: screen position
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100; // wParam: virtual key; lParam: key data (below)
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102; // wParam: character; lParam: key data
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSDEADCHAR = 0x0107;
constexpr UINT WM_KEYLAST = 0x0108;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;    // wParam: identifier; lParam: control, notification
constexpr UINT WM_SYSCOMMAND = 0x0112; // wParam: SC_*
constexpr UINT WM_TIMER = 0x0113;      // wParam: timer number; lParam: far timer procedure or 0
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200; // wParam: MK_*; lParam: client position
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSELAST = 0x0209;
constexpr UINT WM_PARENTNOTIFY = 0x0210; // wParam: WM_CREATE, WM_DESTROY or a button-down; lParam: child, id
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;
constexpr UINT WM_QUERYNEWPALETTE = 0x030F; // the window is about to be active: realize its palette
constexpr UINT WM_PALETTEISCHANGING = 0x0310;
constexpr UINT WM_PALETTECHANGED = 0x0311; // wParam: the window whose realizing changed the palette
constexpr UINT WM_USER = 0x0400;

// Key data in lParam of key and character messages.
constexpr uint32_t KF_REPEAT_MASK = 0x0000FFFFu; // repeat count
constexpr int KF_SCAN_SHIFT = 16;                // bits 16 to 23: the PC scan code
constexpr uint32_t KF_EXTENDED = 1u << 24;       // an extended key (right-hand Ctrl and Alt, cursor block)
constexpr uint32_t KF_ALTDOWN = 1u << 29;        // the Alt key was down
constexpr uint32_t KF_PREVDOWN = 1u << 30;       // the key was already down (auto-repeat)
constexpr uint32_t KF_UP = 1u << 31;             // the key is being released

// WM_ACTIVATE states.
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;

// WM_SIZE kinds.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_MOUSEACTIVATE answers.
constexpr LRESULT MA_ACTIVATE = 1;
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATE = 3;
constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

// Mouse key state in wParam of client mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// Hit-test codes (WM_NCHITTEST answers).
constexpr int16_t HTERROR = -2;
constexpr int16_t HTTRANSPARENT = -1;
constexpr int16_t HTNOWHERE = 0;
constexpr int16_t HTCLIENT = 1;
constexpr int16_t HTCAPTION = 2;
constexpr int16_t HTSYSMENU = 3;
constexpr int16_t HTGROWBOX = 4;
constexpr int16_t HTSIZE = HTGROWBOX;
constexpr int16_t HTMENU = 5;
constexpr int16_t HTHSCROLL = 6;
constexpr int16_t HTVSCROLL = 7;
constexpr int16_t HTMINBUTTON = 8;
constexpr int16_t HTREDUCE = HTMINBUTTON;
constexpr int16_t HTMAXBUTTON = 9;
constexpr int16_t HTZOOM = HTMAXBUTTON;
constexpr int16_t HTLEFT = 10;
constexpr int16_t HTRIGHT = 11;
constexpr int16_t HTTOP = 12;
constexpr int16_t HTTOPLEFT = 13;
constexpr int16_t HTTOPRIGHT = 14;
constexpr int16_t HTBOTTOM = 15;
constexpr int16_t HTBOTTOMLEFT = 16;
constexpr int16_t HTBOTTOMRIGHT = 17;
constexpr int16_t HTBORDER = 18;

// System commands (WM_SYSCOMMAND wParam; the low four bits are the system's own).
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_NEXTWINDOW = 0xF040;
constexpr WPARAM SC_PREVWINDOW = 0xF050;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_VSCROLL = 0xF070;
constexpr WPARAM SC_HSCROLL = 0xF080;
constexpr WPARAM SC_MOUSEMENU = 0xF090;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_TASKLIST = 0xF130;

// WM_CTLCOLOR kinds (high word of lParam).
constexpr uint16_t CTLCOLOR_MSGBOX = 0;
constexpr uint16_t CTLCOLOR_EDIT = 1;
constexpr uint16_t CTLCOLOR_LISTBOX = 2;
constexpr uint16_t CTLCOLOR_BTN = 3;
constexpr uint16_t CTLCOLOR_DLG = 4;
constexpr uint16_t CTLCOLOR_SCROLLBAR = 5;
constexpr uint16_t CTLCOLOR_STATIC = 6;

// PeekMessage options.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// Message-filter hook codes: where the filtered message was read.
constexpr int16_t MSGF_DIALOGBOX = 0;
constexpr int16_t MSGF_MENU = 2;
constexpr int16_t MSGF_MOVE = 3;
constexpr int16_t MSGF_SIZE = 4;
constexpr int16_t MSGF_SCROLLBAR = 5;
constexpr int16_t MSGF_NEXTWINDOW = 6;

// Hook kinds.
constexpr int16_t WH_MSGFILTER = -1;
constexpr int16_t WH_SYSMSGFILTER = 6;
