// The picture choice of a picture object: its two dialogs of TAVLIB's resources, their items, and the
// strings of its messages.
#pragma once

#include "platform/kernel/modules.h"

#include <cstdint>
#include <span>

namespace pictures {

constexpr uint16_t kChoiceDialog = 101;
constexpr uint16_t kUseExisting = 1000;
constexpr uint16_t kPaste = 1001;

constexpr uint16_t kLeafDialog = 102;
constexpr uint16_t kNext = 1002;
constexpr uint16_t kPrevious = 1003;
constexpr uint16_t kFirst = 1004;
constexpr uint16_t kLast = 1005;
constexpr uint16_t kAccept = 1006;
constexpr uint16_t kLeafCancel = 1007;
constexpr uint16_t kPreview = 1008;

constexpr uint16_t kNoPictureString = 1024;
constexpr uint16_t kCaptionString = 1025;
constexpr uint16_t kNoClipboardString = 1026;
constexpr uint16_t kNotPastedString = 1027;
constexpr uint16_t kLockedString = 1028;
constexpr uint16_t kDiskFullString = 1029;

// The message strings, for TAVLIB's string table.
std::span<const kernel::ResourceEntry> picture_strings();

} // namespace pictures
