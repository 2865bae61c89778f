// The templates cardfiles: one card of the BetCard design per template, written and read through the
// run time's cardfile operations, as the application reads them.
#pragma once

#include "tools/templates/template_table.h"

#include <string>
#include <vector>

namespace templates {

// A BetCard as it stands in a cardfile.
struct BetCardValues {
    int bet_len = 0;
    int bet_wid = 0;
    int bet_nums = 0;
    std::string bet_code;
    std::vector<int> bet_list; // BetLen x BetWid positions, row after row
};

// The card of one template: BetList its rows, BetNums the prediction size it was made for.
BetCardValues bet_card_of(const BetTemplate& t);

// `design_source` is the BetCard design in the resource compiler's grammar; `dos_path` a DOS path
// (its drive mapped through the profile). Each returns an empty text on success, else what failed.
std::string write_bet_cardfile(
    const std::string& design_source, const std::string& dos_path, const std::vector<BetCardValues>& cards);
std::string read_bet_cardfile(
    const std::string& design_source, const std::string& dos_path, std::vector<BetCardValues>& cards);

// The application's key rule for finding a template: the key occurs within the card's BetCode,
// letters compared without regard to case, control characters of the card's text skipped.
bool bet_code_matches(const std::string& card_code, const std::string& key);

} // namespace templates
