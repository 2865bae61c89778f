// System metrics and system colour indexes, as the system numbers them.
#pragma once

#include <cstdint>

// The indexes GetSystemMetrics switches on. No constant exists for 24 to 27.
constexpr int16_t SM_CXSCREEN = 0;
constexpr int16_t SM_CYSCREEN = 1;
constexpr int16_t SM_CXVSCROLL = 2;
constexpr int16_t SM_CYHSCROLL = 3;
constexpr int16_t SM_CYCAPTION = 4;
constexpr int16_t SM_CXBORDER = 5;
constexpr int16_t SM_CYBORDER = 6;
constexpr int16_t SM_CXDLGFRAME = 7;
constexpr int16_t SM_CYDLGFRAME = 8;
constexpr int16_t SM_CYVTHUMB = 9;
constexpr int16_t SM_CXHTHUMB = 10;
constexpr int16_t SM_CXICON = 11;
constexpr int16_t SM_CYICON = 12;
constexpr int16_t SM_CXCURSOR = 13;
constexpr int16_t SM_CYCURSOR = 14;
constexpr int16_t SM_CYMENU = 15;
constexpr int16_t SM_CXFULLSCREEN = 16;
constexpr int16_t SM_CYFULLSCREEN = 17;
constexpr int16_t SM_CYKANJIWINDOW = 18;
constexpr int16_t SM_MOUSEPRESENT = 19;
constexpr int16_t SM_CYVSCROLL = 20;
constexpr int16_t SM_CXHSCROLL = 21;
constexpr int16_t SM_DEBUG = 22;
constexpr int16_t SM_SWAPBUTTON = 23;
constexpr int16_t SM_CXMIN = 28;
constexpr int16_t SM_CYMIN = 29;
constexpr int16_t SM_CXSIZE = 30;
constexpr int16_t SM_CYSIZE = 31;
constexpr int16_t SM_CXFRAME = 32;
constexpr int16_t SM_CYFRAME = 33;
constexpr int16_t SM_CXMINTRACK = 34;
constexpr int16_t SM_CYMINTRACK = 35;
constexpr int16_t SM_CXDOUBLECLK = 36;
constexpr int16_t SM_CYDOUBLECLK = 37;
constexpr int16_t SM_CXICONSPACING = 38;
constexpr int16_t SM_CYICONSPACING = 39;
constexpr int16_t SM_MENUDROPALIGNMENT = 40;
constexpr int16_t SM_PENWINDOWS = 41;
constexpr int16_t SM_DBCSENABLED = 42;
// One past the last index, so it is a count rather than a metric. GetSystemMetrics gives 0 for it.
constexpr int16_t SM_CMETRICS = 43;

// These index kDefaultColours and the colour and brush arrays of system_metrics.cpp, so their
// order must match that table's entries.
constexpr int16_t COLOR_SCROLLBAR = 0;
constexpr int16_t COLOR_BACKGROUND = 1;
constexpr int16_t COLOR_ACTIVECAPTION = 2;
constexpr int16_t COLOR_INACTIVECAPTION = 3;
constexpr int16_t COLOR_MENU = 4;
constexpr int16_t COLOR_WINDOW = 5;
constexpr int16_t COLOR_WINDOWFRAME = 6;
constexpr int16_t COLOR_MENUTEXT = 7;
constexpr int16_t COLOR_WINDOWTEXT = 8;
constexpr int16_t COLOR_CAPTIONTEXT = 9;
constexpr int16_t COLOR_ACTIVEBORDER = 10;
constexpr int16_t COLOR_INACTIVEBORDER = 11;
constexpr int16_t COLOR_APPWORKSPACE = 12;
constexpr int16_t COLOR_HIGHLIGHT = 13;
constexpr int16_t COLOR_HIGHLIGHTTEXT = 14;
constexpr int16_t COLOR_BTNFACE = 15;
constexpr int16_t COLOR_BTNSHADOW = 16;
constexpr int16_t COLOR_GRAYTEXT = 17;
constexpr int16_t COLOR_BTNTEXT = 18;
constexpr int16_t COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int16_t COLOR_BTNHIGHLIGHT = 20;
// The last valid index (20), inclusive. COLOR_COUNT (21) is one past it, sizes the arrays, and is
// what the bounds checks compare with >=.
constexpr int16_t COLOR_ENDCOLORS = COLOR_BTNHIGHLIGHT;
constexpr int16_t COLOR_COUNT = 21;

// Standard cursors and icons (LoadCursor and LoadIcon with a null instance).
constexpr uint16_t IDC_ARROW = 32512;
// Cursor numbers run 32512 to 32516, then continue from 32640.
constexpr uint16_t IDC_IBEAM = 32513;
constexpr uint16_t IDC_WAIT = 32514;
constexpr uint16_t IDC_CROSS = 32515;
constexpr uint16_t IDC_UPARROW = 32516;
constexpr uint16_t IDC_SIZE = 32640;
constexpr uint16_t IDC_ICON = 32641;
constexpr uint16_t IDC_SIZENWSE = 32642;
constexpr uint16_t IDC_SIZENESW = 32643;
constexpr uint16_t IDC_SIZEWE = 32644;
constexpr uint16_t IDC_SIZENS = 32645;
// The icon numbers reuse the cursor numbers, with 32512 serving for both arrow and application.
// Whether LoadCursor or LoadIcon is called tells which resource is meant.
constexpr uint16_t IDI_APPLICATION = 32512;
constexpr uint16_t IDI_HAND = 32513;
constexpr uint16_t IDI_QUESTION = 32514;
constexpr uint16_t IDI_EXCLAMATION = 32515;
constexpr uint16_t IDI_ASTERISK = 32516;

// MessageBeep kinds (the message-box icon styles) and the standard beep.
constexpr uint16_t MB_OK = 0x0000;
// The icon kinds are multiples of 0x10, so MB_OK (0) has none of them set. MessageBeep hands the
// value to the backend as it is.
constexpr uint16_t MB_ICONHAND = 0x0010;
constexpr uint16_t MB_ICONQUESTION = 0x0020;
constexpr uint16_t MB_ICONEXCLAMATION = 0x0030;
constexpr uint16_t MB_ICONASTERISK = 0x0040;
