// dravik_rc: the resource compiler, run by the build.
//
//   dravik_rc --namespace NAME --out-source FILE.cpp --out-header FILE.h
//             [--designs FILE...] [--strings FILE] [--variables FILE] [--routines FILE]
//             [--resources FILE] [--flow FILE...]
//
// Reads the sources (GRAMMAR.md), assembles the flow's expression texts and writes the module's
// resource table and the header the flow includes. Errors go to standard error with the file, line
// and column;
// the exit status is then 1 and nothing is written.
#include "tools/rc/flow_texts.h"
#include "tools/rc/resource_output.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

namespace {

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw rc::CompileError(path + ": cannot be read");
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Writes only when the contents change, so that the build does not recompile what includes it.
void write_file(const std::string& path, const std::string& text)
{
    std::ifstream existing(path, std::ios::binary);
    if (existing) {
        std::ostringstream old;
        old << existing.rdbuf();
        if (old.str() == text)
            return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw rc::CompileError(path + ": cannot be written");
}

} // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::vector<std::string>> options;
    std::string current;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) == 0) {
            current = arg;
            options[current];
        } else if (current.empty()) {
            std::cerr << "dravik_rc: " << arg << " follows no option\n";
            return 2;
        } else {
            options[current].push_back(arg);
        }
    }
    auto one = [&](const std::string& option) -> std::string {
        auto it = options.find(option);
        return it == options.end() || it->second.empty() ? std::string() : it->second.front();
    };
    if (one("--namespace").empty() || one("--out-source").empty() || one("--out-header").empty()) {
        std::cerr << "usage: dravik_rc --namespace NAME --out-source FILE.cpp --out-header FILE.h [--designs FILE...]\n"
                     "                 [--strings FILE] [--variables FILE] [--routines FILE] [--resources FILE]\n"
                     "                 [--flow FILE...]\n";
        return 2;
    }
    try {
        rc::Program program;
        if (!one("--variables").empty())
            program.read_variables(read_file(one("--variables")), one("--variables"));
        if (!one("--strings").empty())
            program.read_strings(read_file(one("--strings")), one("--strings"));
        if (!one("--routines").empty())
            program.read_routines(read_file(one("--routines")), one("--routines"));
        if (!one("--resources").empty())
            program.read_resources(read_file(one("--resources")), one("--resources"));
        for (const std::string& path : options["--designs"])
            program.add_design(rc::compile_design(read_file(path), path, &program.resources()));
        program.lay_out();
        rc::FlowTexts texts;
        for (const std::string& path : options["--flow"])
            rc::collect_flow_texts(read_file(path), texts, path);
        rc::AssembledFlow flow = rc::assemble_flow(program, texts.assignments, texts.conditions, texts.places);
        std::string header = one("--out-header");
        write_file(header, rc::resource_header(program, flow, one("--namespace")));
        write_file(one("--out-source"),
            rc::resource_source(program, flow, one("--namespace"), std::filesystem::path(header).filename().string()));
    } catch (const rc::CompileError& e) {
        std::cerr << "dravik_rc: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
