// dravik_templates: makes the bet templates and their cardfiles.
//
//   dravik_templates search --out TABLE [--start N] [--moves N] [--threads N]
//       Computes every template of both families (all hardware threads unless told), showing each
//       as it is done, and writes the table. The same start and moves give the same table.
//   dravik_templates cardfiles --table TABLE --design BetCard.card --out-dir DIR
//       Writes DIR/567game.bet and DIR/34game.bet from the table; no search is run.
#include "tools/templates/bet_cardfile.h"
#include "tools/templates/template_builder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

using namespace templates;

std::map<std::string, std::string> options(int argc, char** argv)
{
    std::map<std::string, std::string> out;
    for (int i = 2; i + 1 < argc; i += 2)
        out[argv[i]] = argv[i + 1];
    return out;
}

int search(std::map<std::string, std::string> o)
{
    if (!o.count("--out")) {
        std::cerr << "dravik_templates search: --out TABLE is needed\n";
        return 2;
    }
    SearchSettings s;
    if (o.count("--start"))
        s.start = std::stoull(o["--start"]);
    if (o.count("--moves"))
        s.moves = std::stoull(o["--moves"]);
    if (o.count("--threads"))
        s.threads = static_cast<unsigned>(std::stoul(o["--threads"]));
    auto start = std::chrono::steady_clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    std::vector<BetTemplate> table = build_table(s, [&](const BetTemplate& t, size_t done, size_t total) {
        std::fprintf(stderr, "[%3zu/%zu] %s %-6s %d if %d: %3d rows of covering, %3zu in all  (%.0f s)\n", done, total,
            t.code().c_str(), family_name(t.family), t.t, t.family == Family::Lotto ? t.t : t.width, t.cover,
            t.rows.size(), seconds());
    });
    std::ostringstream heading;
    heading << "# Bet templates: made by dravik_templates search --start " << s.start << " --moves " << s.moves
            << "\n# Checked by dravik_certify; the format is described in tools/templates/template_table.h.\n";
    std::ofstream out(o["--out"], std::ios::binary);
    write_table(out, table, heading.str());
    if (!out) {
        std::cerr << o["--out"] << ": cannot be written\n";
        return 1;
    }
    std::fprintf(stderr, "%zu templates in %.0f s\n", table.size(), seconds());
    return 0;
}

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int cardfiles(std::map<std::string, std::string> o)
{
    if (!o.count("--table") || !o.count("--design") || !o.count("--out-dir")) {
        std::cerr << "dravik_templates cardfiles: --table, --design and --out-dir are needed\n";
        return 2;
    }
    std::ifstream in(o["--table"], std::ios::binary);
    std::string error;
    auto table = read_table(in, error);
    if (!table) {
        std::cerr << o["--table"] << ": " << error << '\n';
        return 1;
    }
    std::string design = read_text(o["--design"]);
    // The cardfiles are written through the run time's DOS files: drive D: is the output folder.
    std::filesystem::path dir = std::filesystem::absolute(o["--out-dir"]);
    std::filesystem::create_directories(dir);
    std::filesystem::path profile = dir / "bet_templates.ini";
    std::ofstream(profile, std::ios::binary) << "[drives]\nD=" << dir.string() << "\n";
    ::setenv("DRAVIK_WIN_INI", profile.c_str(), 1);
    for (Family f : { Family::Lotto, Family::Digits }) {
        std::vector<BetCardValues> cards;
        for (const BetTemplate& t : *table)
            if (t.family == f)
                cards.push_back(bet_card_of(t));
        std::string name = f == Family::Lotto ? "567game.bet" : "34game.bet";
        std::string failed = write_bet_cardfile(design, "D:\\" + name, cards);
        if (!failed.empty()) {
            std::cerr << name << ": " << failed << '\n';
            return 1;
        }
    }
    std::filesystem::remove(profile);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "search")
        return search(options(argc, argv));
    if (command == "cardfiles")
        return cardfiles(options(argc, argv));
    std::cerr << "usage: dravik_templates search --out TABLE [--start N] [--moves N] [--threads N]\n"
                 "       dravik_templates cardfiles --table TABLE --design FILE --out-dir DIR\n";
    return 2;
}
