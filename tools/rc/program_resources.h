// The program's resources that are neither designs nor strings, read from one source ("resources",
// GRAMMAR.md): font records, bitmaps and icons made from PNG or BMP files, accelerator tables and the
// dialog templates of dialog sources. Each becomes one or more entries of the module's resource table.
#pragma once

#include "tools/rc/image_files.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rc {

// Resource types beyond the platform's own numbers: an icon's group names its images by number.
constexpr uint16_t kGroupIconType = 14;

struct ModuleResource {
    uint16_t type = 0;
    uint16_t id = 0;
    std::vector<uint8_t> bytes;
};

// A resource the flow names: its kind ("fonts", "bitmaps", "icons", "accelerators"), name and number.
struct NamedResource {
    std::string kind;
    std::string name;
    uint16_t number = 0;
};

struct BitmapResource {
    std::string name;
    uint16_t number = 0;
    Dib dib;
};

// A font record: the logical font (50 bytes), its colour (4) and the 10 bytes a font resource carries.
struct FontResource {
    std::string name;
    uint16_t number = 0; // RCDATA, loaded through a card resource record like a design
    std::vector<uint8_t> bytes;
};
constexpr size_t kFontResourceSize = 64;

class ProgramResources {
public:
    // Reads one resources source; files it names are found relative to its directory. Throws
    // CompileError naming the file, line and column.
    void read(std::string_view source, const std::string& file);

    const std::vector<ModuleResource>& resources() const { return m_resources; }
    const std::vector<NamedResource>& names() const { return m_names; }
    const std::vector<FontResource>& fonts() const { return m_fonts; }
    const BitmapResource* bitmap(const std::string& name) const;
    const FontResource* font(const std::string& name) const;

private:
    void add(uint16_t type, uint16_t id, std::vector<uint8_t> bytes, const std::string& where);
    void name(const std::string& kind, const std::string& name, uint16_t number, const std::string& where);

    std::vector<ModuleResource> m_resources;
    std::vector<NamedResource> m_names;
    std::vector<BitmapResource> m_bitmaps;
    std::vector<FontResource> m_fonts;
    uint16_t m_next_icon_image = 1;
};

} // namespace rc
