// Steiner systems built from finite geometry and from the binary Golay code: designs in which every
// t-set of points lies in exactly one block, so no covering of the same (v, k, t) can be smaller.
// The annealing rarely reaches them for t >= 3, so the templates take these where they apply.
#pragma once

#include "tools/templates/covering_search.h"

#include <optional>
#include <vector>

namespace templates {

// Lines of the projective plane of order q (q = 4 or 5): S(2, q + 1, q^2 + q + 1).
std::vector<Block> projective_plane(int q);
// Lines of the affine plane of order q (q = 4 or 5): S(2, q, q^2).
std::vector<Block> affine_plane(int q);
// Circles of the inversive plane of order q (q = 4 or 5): S(3, q + 1, q^2 + 1).
std::vector<Block> inversive_plane(int q);
// The blocks of S(3, 6, 22), from the octads of the extended binary Golay code through two points.
std::vector<Block> steiner_3_6_22();
// S(5, 6, 12), the orbit of one block under the projective group of the line over GF(11).
std::vector<Block> steiner_5_6_12();
// S(4, 5, 11): the blocks of S(5, 6, 12) through one point, without it.
std::vector<Block> steiner_4_5_11();

// The construction for (v, k, t), when one of the above is that Steiner system.
std::optional<std::vector<Block>> steiner_system(const CoveringSize& shape);

} // namespace templates
