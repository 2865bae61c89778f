// The 16-bit system's basic types as the deliverables see them: handles are 16-bit numbers, a WPARAM
// is 16 bits and an LPARAM 32, addresses that records keep are 32-bit far pointers.
#pragma once

#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using BOOL = int16_t;
using UINT = uint16_t;
using WPARAM = uint16_t;
using LPARAM = int32_t;
using LRESULT = int32_t;

// Every handle is a 16-bit number; 0 is no handle.
using HANDLE = uint16_t;
using HGLOBAL = uint16_t;
using HINSTANCE = uint16_t;
using HMODULE = uint16_t;
using HRSRC = uint16_t;
using HWND = uint16_t;
using HDC = uint16_t;
using HGDIOBJ = uint16_t;
using HPEN = uint16_t;
using HBRUSH = uint16_t;
using HFONT = uint16_t;
using HBITMAP = uint16_t;
using HPALETTE = uint16_t;
using HRGN = uint16_t;
using HMENU = uint16_t;
using HICON = uint16_t;
using HCURSOR = uint16_t;
using HFILE = int16_t; // -1 (HFILE_ERROR) on failure
using HTASK = uint16_t;

// A 32-bit far pointer: selector in the high word, offset in the low word. 0 is null.
using FarPtr = uint32_t;

constexpr uint16_t selector_of(FarPtr p) { return static_cast<uint16_t>(p >> 16); }
constexpr uint16_t offset_of(FarPtr p) { return static_cast<uint16_t>(p & 0xFFFFu); }
constexpr FarPtr make_far(uint16_t selector, uint16_t offset) { return (static_cast<FarPtr>(selector) << 16) | offset; }

constexpr uint16_t LOWORD(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFFu); }
constexpr uint16_t HIWORD(uint32_t v) { return static_cast<uint16_t>(v >> 16); }
constexpr uint8_t LOBYTE(uint16_t v) { return static_cast<uint8_t>(v & 0xFFu); }
constexpr uint8_t HIBYTE(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
constexpr uint32_t MAKELONG(uint16_t lo, uint16_t hi) { return (static_cast<uint32_t>(hi) << 16) | lo; }
