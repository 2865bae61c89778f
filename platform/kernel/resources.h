// Resources: the data that a module carries (card designs, string tables, dialog templates, bitmaps,
// the expression code, the binding table), found by type and number as the run time expects.
//
// A loaded resource is a copy of the module's data in a global memory block, so that it is a segment
// (far pointers into it work) and may be written: a card design that could not be copied is used in
// place, and its card variables then live in the loaded resource. Loading a resource again gives the
// same block and counts one more load; the block is freed with the last FreeResource, or when its
// module is unloaded.
#pragma once

#include "platform/kernel/modules.h"
#include "platform/types.h"

#include <cstdint>

// Resources are named by number only, so a resource name is its number.
constexpr uint16_t MAKEINTRESOURCE(uint16_t number) { return number; }

// The resource of a module with the given type (kernel::RT_*) and number, or 0. For RT_STRING the
// number is the string's own number.
HRSRC FindResource(HINSTANCE instance, uint16_t id, uint16_t type);
// Loads a found resource into a global memory block; 0 when the handle names no resource of the module
// or no memory is left.
HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource);
// The address of a loaded resource's bytes (locks the block), or null.
void* LockResource(HGLOBAL loaded);
// Non-zero while the block stays locked.
BOOL UnlockResource(HGLOBAL loaded);
// The resource's size in bytes, 0 for no resource.
DWORD SizeofResource(HINSTANCE instance, HRSRC resource);
// Counts one load less and frees the block with the last. Returns 0 on success and non-zero when the
// handle names no loaded resource, as the system reports it.
BOOL FreeResource(HGLOBAL loaded);

// Opens a found resource as a read-only DOS file handle positioned at its first byte (a program reads
// a bitmap resource through it as if from a file); -1 when the handle names no resource of the module
// or no handle is free. The handle is closed with _lclose.
HFILE AccessResource(HINSTANCE instance, HRSRC resource);

// Copies string number `id` of the module's string table into buffer, at most size - 1 characters and
// a zero, and returns the number of characters. A missing string gives an empty text and 0.
int16_t LoadString(HINSTANCE instance, UINT id, char* buffer, int16_t size);
