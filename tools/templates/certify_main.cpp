// dravik_certify: checks a table of bet templates on its own and prints, per template, its guarantee,
// its size, the lower bound, the best known size where we have it and its coverage of the next level;
// then checks the Steiner systems that the templates take from our constructions.
//
//   dravik_certify TABLE
//
// The exit status is 0 when everything passes, 1 when anything fails.
#include "tools/templates/certifier.h"
#include "tools/templates/constructions.h"

#include <cstdio>
#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    using namespace templates;
    if (argc != 2) {
        std::cerr << "usage: dravik_certify TABLE\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    std::string error;
    auto table = read_table(in, error);
    if (!table) {
        std::cerr << argv[1] << ": " << error << '\n';
        return 1;
    }
    std::vector<std::string> problems;
    std::vector<Certificate> certificates = certify_table(*table, problems);
    std::cout << certificate_report(certificates);
    bool ok = problems.empty();
    for (const Certificate& c : certificates)
        ok = ok && c.passed();
    for (const std::string& p : problems)
        std::cout << p << '\n';

    std::cout << "\nSteiner systems of the constructions:\n";
    const int steiner[][3] = { { 21, 5, 2 }, { 25, 5, 2 }, { 31, 6, 2 }, { 17, 5, 3 }, { 22, 6, 3 }, { 26, 6, 3 },
        { 11, 5, 4 }, { 12, 6, 5 } };
    for (const auto& s : steiner) {
        BetTemplate design;
        design.width = s[1];
        design.size = s[0];
        design.t = s[2];
        std::vector<Block> blocks = steiner_system({ s[0], s[1], s[2] }).value_or(std::vector<Block> {});
        for (const Block& b : blocks) {
            Row row;
            for (uint8_t p : b)
                row.push_back(static_cast<uint8_t>(p + 1));
            design.rows.push_back(row);
            design.added.push_back(false);
        }
        design.cover = static_cast<int>(design.rows.size());
        Certificate c = certify(design);
        bool exact = c.passed() && c.known && c.cover == *c.known;
        ok = ok && exact;
        std::printf("S(%d,%d,%d): %zu blocks, %s, %s the known size\n", s[2], s[1], s[0], c.cover,
            c.passed() ? "certified" : "FAILED", exact ? "equal to" : "NOT equal to");
    }
    std::cout << (ok ? "all templates pass\n" : "FAILED\n");
    return ok ? 0 : 1;
}
