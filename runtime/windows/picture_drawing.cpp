/*
 * Draws card pictures either straight from an image description or from the instance's cardfile. A
 * cardfile picture's descriptor is first fetched into a temporary block. display then picks the
 * transparent or plain image routine by style.
 */
#include "runtime/windows/picture_drawing.h"

#include "runtime/designs/coding.h"
#include "runtime/pictures/picture_format.h"
#include "runtime/tavlib.h"

namespace windows {

namespace {

void display(HWND window, HDC dc, const void* descriptor, const RECT& r, PictureStyle style)
{
    auto width = static_cast<int16_t>(r.right - r.left), height = static_cast<int16_t>(r.bottom - r.top);
    if (style == PictureStyle::Transparent)
        DISPLAY_TRANSPARENT_IMAGE(window, dc, descriptor, r.left, r.top, width, height);
    else
        DISPLAY_IMAGE(window, dc, descriptor, r.left, r.top, width, height);
}

} // namespace

bool draw_cardfile_picture(
    HWND window, HDC dc, const ChainElement& instance, uint32_t number, const RECT& r, PictureStyle style)
{
    void* handle = cardfile_pointer(instance.cardfile());
    if (!handle || number == 0)
        return false;
    // The descriptor block is allocated for each draw and freed on both paths. The draw counts as
    // done only when GET_CARDFILE_PCID returns 1.
    auto* block = static_cast<uint8_t*>(TAVALLOC(pictures::kDescriptorSize));
    if (!block)
        return false;
    bool read = GET_CARDFILE_PCID(handle, number, block) == 1;
    if (read)
        display(window, dc, block, r, style);
    TAVDEALLOC(block);
    return read;
}

bool draw_picture(HWND window, HDC dc, const ChainElement& instance, const uint8_t* description, uint32_t number,
    const RECT& r, PictureStyle style)
{
    if (!description)
        return false;
    // Both the source kind and the length field must mark the cardfile; any other description is
    // drawn as given and reports true.
    bool in_cardfile = description[pictures::kSourceKind] == pictures::kSourceCardfile
        && cards::get_u16(description + pictures::kSourceLengthField) == pictures::kInCardfile;
    if (in_cardfile)
        return draw_cardfile_picture(window, dc, instance, number, r, style);
    display(window, dc, description, r, style);
    return true;
}

} // namespace windows
