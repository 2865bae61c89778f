// The order of a template's rows. A user plays the first BetSize rows of a bet permutation, and every
// permutation takes the rows r, r + 3, r + 6, ... first (r the permutation's start), then the next
// residue class. So rows are dealt to the three classes of positions (1, 4, 7, ...; 2, 5, 8, ...;
// 3, 6, 9, ...) in turn, each time the row that adds most to what that class already covers: any
// class read from its start covers about as much as rows in that number can.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace templates {

// `items[i]` lists what row i covers (numbers below `item_count`). Returns the rows' new order.
std::vector<size_t> order_rows(const std::vector<std::vector<uint32_t>>& items, size_t item_count);

} // namespace templates
