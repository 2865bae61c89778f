/*
 * Orders rows greedily. Position p goes to residue class p mod 3, and each step picks the unused
 * row that has the most items not yet set in that class's flags. Ties go to the row with the most
 * items not set in the shared `anywhere` flags, then to the lowest index.
 */
#include "tools/templates/row_order.h"

namespace templates {

std::vector<size_t> order_rows(const std::vector<std::vector<uint32_t>>& items, size_t item_count)
{
    const size_t classes = 3;
    std::vector<std::vector<uint8_t>> held(classes, std::vector<uint8_t>(item_count, 0));
    std::vector<uint8_t> anywhere(item_count, 0), used(items.size(), 0);
    std::vector<size_t> order;
    for (size_t position = 0; position < items.size(); ++position) {
        std::vector<uint8_t>& mine = held[position % classes];
        size_t best = 0;
        // Starting at -1 lets a row that adds nothing, or an empty row, still win, so every
        // position gets a row.
        long best_class = -1, best_all = -1;
        for (size_t i = 0; i < items.size(); ++i) {
            if (used[i])
                continue;
            long in_class = 0, in_all = 0;
            for (uint32_t item : items[i]) {
                in_class += !mine[item];
                in_all += !anywhere[item];
            }
            if (in_class > best_class || (in_class == best_class && in_all > best_all)) {
                best = i;
                best_class = in_class;
                best_all = in_all;
            }
        }
        used[best] = 1;
        for (uint32_t item : items[best])
            mine[item] = anywhere[item] = 1;
        order.push_back(best);
    }
    return order;
}

} // namespace templates
