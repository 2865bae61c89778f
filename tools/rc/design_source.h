// Card design sources: one readable file per design (GRAMMAR.md), compiled to the binary design
// format byte for byte by the run time's design builder, with what the expression assembler and the
// generated header need to know of every object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rc {

struct DesignObject {
    std::string name;
    uint8_t kind = 0;
    uint8_t flags = 0;
    uint16_t options = 0;
    uint16_t record_offset = 0;   // from the start of the design
    uint16_t variable_offset = 0; // from the start of the data area
    uint32_t variable_size = 0;   // 0 for objects without a variable
    uint16_t kind_word = 0;
    uint16_t capacity = 0;
    bool has_variable = false;
    bool is_list = false;
    bool detached = false;
};

// A font binding that names a font record of the program's resources: the word that receives the
// offset of the font's card resource record, filled in once the data segment is laid out.
struct FontReference {
    size_t at = 0; // in the design's bytes
    std::string font;
    std::string where; // file:line:column of the name, for a font that does not exist
};

struct CompiledDesign {
    std::string name;
    std::string where;   // file:line:column of the card line, for refusals that concern the whole design
    uint16_t number = 0; // the design's resource number (RCDATA)
    std::vector<uint8_t> bytes;
    uint16_t data_offset = 0;
    std::vector<DesignObject> objects; // record order, without the card record
    std::vector<FontReference> fonts;
    // Each event binding's offset in the design and the name the header gives it (the object's name,
    // with _2, _3... for its further bindings), so the flow stores procedures without a search.
    std::vector<std::pair<std::string, uint16_t>> event_bindings;

    const DesignObject* find(const std::string& object) const;
};

class ProgramResources;

// Throws CompileError naming `file`, the line and the column for a source it cannot compile. Pictures
// named by bitmap are found in `resources`.
CompiledDesign compile_design(
    std::string_view source, const std::string& file, const ProgramResources* resources = nullptr);

} // namespace rc
