// What the resource compiler writes: a C++ source holding the module's resource table
// (kernel::ResourceEntry rows for register_module) and the data segment's initial bytes, and a header
// with the data segment's layout, the designs' object and variable offsets, and the table from each
// expression text of the flow to its record, with assign() and test() that refuse at compile time a
// text that was not assembled.
#pragma once

#include "tools/rc/expression_assembler.h"
#include "tools/rc/program_sources.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rc {

struct FlowAssignment {
    std::string text;
    uint16_t record = 0; // offset in the expression code
    engine::Destination destination;
};

struct FlowCondition {
    std::string text;
    uint16_t record = 0;
};

struct AssembledFlow {
    std::vector<uint8_t> code; // resource RCDATA 8
    std::vector<FlowAssignment> assignments;
    std::vector<FlowCondition> conditions;
};

// Assembles every text of the flow into one expression code resource. Throws CompileError for the
// first text that cannot be assembled, or when the code outgrows 64 KB; the message starts with where
// the flow names the text when `places` knows it.
AssembledFlow assemble_flow(Program& program, const std::vector<std::string>& assignments,
    const std::vector<std::string>& conditions, const std::map<std::string, std::string>& places = {});

// The generated source and header; `header_name` is how the source includes the header.
std::string resource_source(
    const Program& program, const AssembledFlow& flow, const std::string& name_space, const std::string& header_name);
std::string resource_header(const Program& program, const AssembledFlow& flow, const std::string& name_space);

// The key by which the generated header finds an expression text.
uint64_t text_key(std::string_view text);

// A C++ identifier for a name of the system (spaces and other characters become underscores).
std::string identifier(const std::string& name);

} // namespace rc
