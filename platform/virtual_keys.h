// Virtual-key codes, as the system numbers them. Letters and digits are their upper-case ASCII codes.
#pragma once

#include <cstdint>

// The mouse buttons take codes 1, 2 and 4, with VK_CANCEL between them at 3.
constexpr uint8_t VK_LBUTTON = 0x01;
constexpr uint8_t VK_RBUTTON = 0x02;
constexpr uint8_t VK_CANCEL = 0x03;
constexpr uint8_t VK_MBUTTON = 0x04;
// VK_BACK, VK_TAB, VK_RETURN, VK_ESCAPE and VK_SPACE equal the ASCII codes of those characters.
constexpr uint8_t VK_BACK = 0x08;
constexpr uint8_t VK_TAB = 0x09;
constexpr uint8_t VK_CLEAR = 0x0C;
constexpr uint8_t VK_RETURN = 0x0D;
// These name the modifier keys without telling the left key from the right.
constexpr uint8_t VK_SHIFT = 0x10;
constexpr uint8_t VK_CONTROL = 0x11;
constexpr uint8_t VK_MENU = 0x12; // the Alt key
constexpr uint8_t VK_PAUSE = 0x13;
constexpr uint8_t VK_CAPITAL = 0x14;
constexpr uint8_t VK_ESCAPE = 0x1B;
constexpr uint8_t VK_SPACE = 0x20;
// VK_PRIOR is Page Up and VK_NEXT is Page Down.
constexpr uint8_t VK_PRIOR = 0x21;
constexpr uint8_t VK_NEXT = 0x22;
constexpr uint8_t VK_END = 0x23;
constexpr uint8_t VK_HOME = 0x24;
constexpr uint8_t VK_LEFT = 0x25;
constexpr uint8_t VK_UP = 0x26;
constexpr uint8_t VK_RIGHT = 0x27;
constexpr uint8_t VK_DOWN = 0x28;
constexpr uint8_t VK_SELECT = 0x29;
constexpr uint8_t VK_PRINT = 0x2A;
constexpr uint8_t VK_EXECUTE = 0x2B;
constexpr uint8_t VK_SNAPSHOT = 0x2C;
constexpr uint8_t VK_INSERT = 0x2D;
constexpr uint8_t VK_DELETE = 0x2E;
constexpr uint8_t VK_HELP = 0x2F;
// The numeric pad digits are contiguous, so digit d is VK_NUMPAD0 + d; for example, 7 gives 0x67.
constexpr uint8_t VK_NUMPAD0 = 0x60;
constexpr uint8_t VK_NUMPAD1 = 0x61;
constexpr uint8_t VK_NUMPAD2 = 0x62;
constexpr uint8_t VK_NUMPAD3 = 0x63;
constexpr uint8_t VK_NUMPAD4 = 0x64;
constexpr uint8_t VK_NUMPAD5 = 0x65;
constexpr uint8_t VK_NUMPAD6 = 0x66;
constexpr uint8_t VK_NUMPAD7 = 0x67;
constexpr uint8_t VK_NUMPAD8 = 0x68;
constexpr uint8_t VK_NUMPAD9 = 0x69;
constexpr uint8_t VK_MULTIPLY = 0x6A;
constexpr uint8_t VK_ADD = 0x6B;
constexpr uint8_t VK_SEPARATOR = 0x6C;
constexpr uint8_t VK_SUBTRACT = 0x6D;
constexpr uint8_t VK_DECIMAL = 0x6E;
constexpr uint8_t VK_DIVIDE = 0x6F;
// The function keys run on from 0x70, so Fn is 0x6F + n. F12 is 0x7B, and F24 is 0x6F + 24 = 0x87.
constexpr uint8_t VK_F1 = 0x70;
constexpr uint8_t VK_F2 = 0x71;
constexpr uint8_t VK_F3 = 0x72;
constexpr uint8_t VK_F4 = 0x73;
constexpr uint8_t VK_F5 = 0x74;
constexpr uint8_t VK_F6 = 0x75;
constexpr uint8_t VK_F7 = 0x76;
constexpr uint8_t VK_F8 = 0x77;
constexpr uint8_t VK_F9 = 0x78;
constexpr uint8_t VK_F10 = 0x79;
constexpr uint8_t VK_F11 = 0x7A;
constexpr uint8_t VK_F12 = 0x7B;
constexpr uint8_t VK_F24 = 0x87;
constexpr uint8_t VK_NUMLOCK = 0x90;
constexpr uint8_t VK_SCROLL = 0x91;
// Punctuation keys of the US keyboard.
constexpr uint8_t VK_OEM_1 = 0xBA;      // ; :
// The VK_OEM_ codes name key positions, not characters. The pairs shown are what the US layout
// prints on each key.
constexpr uint8_t VK_OEM_PLUS = 0xBB;   // = +
constexpr uint8_t VK_OEM_COMMA = 0xBC;  // , <
constexpr uint8_t VK_OEM_MINUS = 0xBD;  // - _
constexpr uint8_t VK_OEM_PERIOD = 0xBE; // . >
constexpr uint8_t VK_OEM_2 = 0xBF;      // / ?
constexpr uint8_t VK_OEM_3 = 0xC0;      // ` ~
constexpr uint8_t VK_OEM_4 = 0xDB;      // [ {
constexpr uint8_t VK_OEM_5 = 0xDC;      // \ |
constexpr uint8_t VK_OEM_6 = 0xDD;      // ] }
constexpr uint8_t VK_OEM_7 = 0xDE;      // ' "
