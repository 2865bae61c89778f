/*
 * Finds the font record bound to a card part. The part's font binding says where the font lives. A
 * font in a cardfile is read by its file position. A font in the program's data is a resource
 * record passed to LOAD_CARD_DESIGN.
 */
#include "shell/object_fonts.h"

#include "engine/card_resources.h"
#include "engine/program_context.h"
#include "platform/coding.h"
#include "runtime/designs/design_format.h"
#include "runtime/tavlib.h"

#include <span>

namespace shell {

namespace {

namespace font_binding = cards::design::font_binding;

constexpr uint16_t kFontBindingType = 1;

} // namespace

uint8_t* object_font_record(void* card, void* part, void* cardfile)
{
    auto* binding = static_cast<uint8_t*>(LC_GET_DESC_BOUND(kFontBindingType, card, part));
    if (!binding)
        return nullptr;
    if (coding::get_u32(binding + font_binding::kPlace) == font_binding::kInCardfile) {
        // A cardfile font needs the cardfile; without one there is no record.
        if (!cardfile)
            return nullptr;
        return static_cast<uint8_t*>(SET_FILE_FONT(coding::get_u32(binding + font_binding::kFilePosition), cardfile));
    }
    // Any place other than 0 gives no record.
    if (binding[font_binding::kPlace] != 0)
        return nullptr;
    std::span<uint8_t> record = engine::program_data_at(coding::get_u16(binding + font_binding::kResourceRecord));
    // A record shorter than a card resource entry, including an empty span, is refused before
    // loading.
    if (record.size() < engine::card_resource::kSize)
        return nullptr;
    return static_cast<uint8_t*>(LOAD_CARD_DESIGN(record.data()));
}

} // namespace shell
