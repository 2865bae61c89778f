/*
 * Lists the picture routines under the names programs bind them by, as one static table of name
 * and entry-point pairs. picture_exports hands that table out as a read-only span. Each routine's
 * address goes through raw so that routines with different signatures can share one array of the
 * kernel's raw procedure type.
 */
#include "runtime/pictures/picture_exports.h"

#include "runtime/tavlib.h"

namespace pictures {

namespace {

// Casts any function pointer to the untyped RawProc; a caller must cast back to the routine's real
// signature before calling through it.
template<typename Fn>
kernel::RawProc raw(Fn* fn)
{
    return reinterpret_cast<kernel::RawProc>(fn);
}

const kernel::ExportEntry kExports[] = {
    { "SAVE_DIB_PNT", raw(SAVE_DIB_PNT) },
    { "LOAD_DIB_PNT", raw(LOAD_DIB_PNT) },
    { "GET_IMG_BITMAP", raw(GET_IMG_BITMAP) },
    { "GET_CARDFILE_PCID", raw(GET_CARDFILE_PCID) },
    { "ADD_CARDFILE_BITMAP", raw(ADD_CARDFILE_BITMAP) },
    { "ADD_CARDFILE_IMAGE", raw(ADD_CARDFILE_IMAGE) },
    { "TRANSFER_CARD_IMAGE", raw(TRANSFER_CARD_IMAGE) },
    { "TRANSFER_CARD_RESOURCES", raw(TRANSFER_CARD_RESOURCES) },
    { "ASSIGN_FONT_IMG_VAR", raw(ASSIGN_FONT_IMG_VAR) },
    { "DISPLAY_IMAGE", raw(DISPLAY_IMAGE) },
    { "DISPLAY_IMAGE_VAR", raw(DISPLAY_IMAGE_VAR) },
    { "DISPLAY_TRANSPARENT_IMAGE", raw(DISPLAY_TRANSPARENT_IMAGE) },
    { "DRAW_BUTTON_BORDER", raw(DRAW_BUTTON_BORDER) },
    { "DEPRESS_BUTTON", raw(DEPRESS_BUTTON) },
    { "UNPRESS_BUTTON", raw(UNPRESS_BUTTON) },
    { "ADD_CARD_IMAGE", raw(ADD_CARD_IMAGE) },
    { "GETIMG_DBOX1_PROC", raw(GETIMG_DBOX1_PROC) },
    { "GETIMG_DBOX2_PROC", raw(GETIMG_DBOX2_PROC) },
};

} // namespace

// The span covers the whole array, so its length is the number of lines above: 18.
std::span<const kernel::ExportEntry> picture_exports() { return kExports; }

} // namespace pictures
