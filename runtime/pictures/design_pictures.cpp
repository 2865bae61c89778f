// The pictures a card design shows, copied into a new cardfile when it is created.
#include "runtime/pictures/design_pictures.h"

#include "platform/coding.h"
#include "runtime/cardfile/cardfile_format.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/pictures/picture_format.h"
#include "runtime/pictures/picture_source.h"
#include "runtime/pictures/picture_table.h"

#include <array>

namespace pictures {

namespace {

constexpr uint32_t kEntryNumber = cards::design::display::kPictureNumber;
constexpr uint32_t kEntryImage = cards::design::display::kImage;

// The entry's image description when the entry is a picture long enough to hold one.
uint8_t* description_of(const cards::DisplayEntry& e)
{
    if (e.type() == cards::design::kDisplayText || e.length() < kEntryImage + kDescriptorSize)
        return nullptr;
    return e.bytes() + kEntryImage;
}

bool lives_in_cardfile(const uint8_t* d)
{
    return d[kSourceKind] == kSourceCardfile && coding::get_u16(d + kSourceLengthField) == kInCardfile;
}

// Entries of type 2 carry a picture for every new cardfile; entries of type 1 only when their picture
// is a bitmap resource of the program, which the cardfile then keeps.
bool goes_into_new_cardfile(const cards::DisplayEntry& e, const uint8_t* d)
{
    if (lives_in_cardfile(d))
        return false;
    return e.type() == kEntryCopiedPicture
        || (e.type() == cards::design::kDisplayPicture && d[kSourceKind] == kSourceResource);
}

} // namespace

bool transfer_design_pictures(cardfile::HandleView& h, const cards::CardDesign& design)
{
    bool all = true;
    HDC hdc = CreateCompatibleDC(0);
    for (const cards::DisplayEntry& e : design.display_entries()) {
        uint8_t* d = description_of(e);
        if (!d || !goes_into_new_cardfile(e, d))
            continue;
        auto dib = dib_of_source(hdc, d);
        auto number = dib ? add_picture(h, dib.value()) : tav::Result<uint32_t>(dib.status());
        if (!number) {
            all = false;
            continue;
        }
        // The stored entry now names its picture in the cardfile.
        std::array<uint8_t, kEntryImage + kSourceLengthField + 2 - kEntryNumber> patch {};
        std::copy(e.bytes() + kEntryNumber, e.bytes() + kEntryImage + kSourceLengthField + 2, patch.begin());
        coding::put_u32(patch.data(), number.value());
        patch[kEntryImage - kEntryNumber + kSourceKind] = kSourceCardfile;
        coding::put_u16(patch.data() + kEntryImage - kEntryNumber + kSourceLengthField, kInCardfile);
        uint32_t at = cardfile::kDesignOffset + e.design_offset() + kEntryNumber;
        if (!cardfile::io::write_all(h.file(), at, patch))
            all = false;
    }
    DeleteDC(hdc);
    return all;
}

} // namespace pictures
