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

struct CompiledDesign {
    std::string name;
    uint16_t number = 0; // the design's resource number (RCDATA)
    std::vector<uint8_t> bytes;
    uint16_t data_offset = 0;
    std::vector<DesignObject> objects; // record order, without the card record

    const DesignObject* find(const std::string& object) const;
};

// Throws CompileError naming `file` and the line for a source it cannot compile.
CompiledDesign compile_design(std::string_view source, const std::string& file);

} // namespace rc
