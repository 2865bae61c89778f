// Covering codes for the pick 3/4 family: words of length n over q predicted digits (positions in the
// prediction) such that every word lies within Hamming distance R of some code word. A bet hits a
// draw position by position, so a code of radius R guarantees n - R hits whenever all drawn digits
// are among the predicted ones. Searched like the coverings: a first code, then annealing with one
// word fewer at a time, moving one coordinate of one word towards an uncovered word.
#pragma once

#include "tools/templates/combinatorics.h"

#include <cstdint>
#include <vector>

namespace templates {

// A word: its n symbols, each from 0 to q - 1.
using Word = std::vector<uint8_t>;

struct CodeShape {
    int q = 0; // symbols
    int n = 0; // length
    int radius = 0;
};

int hamming(const Word& a, const Word& b);
// The number of words within the radius of one word.
uint64_t ball_size(const CodeShape& shape);
// How many words lie farther than the radius from every code word.
uint64_t uncovered_words(const CodeShape& shape, const std::vector<Word>& code);

// Length 3, radius 1: the symbols split into halves A and B; the words of A^3 whose symbols sum to 0
// modulo |A|, and the same in B. Any word has two coordinates in one half, and the third coordinate
// that completes the sum gives a code word that agrees with it there: ceil(q^2 / 2) words.
std::vector<Word> halves_code(int q);

// Length 4, radius 2: the symbols split into at most three groups, so any word has two coordinates in
// one group; each group carries a code with every pair of its symbols in every pair of coordinates (an
// orthogonal array of strength 2: (x, y, x + y, x + 2y) over a field of the group's size, or for two
// symbols 0000 and the words of weight three), which agrees with the word there. The group sizes are
// those that give fewest words (three groups 3, 3, 4 for ten symbols: 34 words).
std::vector<Word> column_groups_code(int q);

struct CodeSearch {
    std::vector<Word> words; // empty when no code within the limit was found
    uint64_t moves = 0;
};

// Words by number: the symbols are the number's base-q digits, lowest first.
uint32_t word_count(const CodeShape& shape);
Word word_at(const CodeShape& shape, uint32_t index);
uint32_t index_of(const CodeShape& shape, const Word& word);
// The numbers of the words within the radius of `word`.
std::vector<uint32_t> ball_of(const CodeShape& shape, const Word& word);

CodeSearch search_code(const CodeShape& shape, uint64_t limit, uint64_t max_moves, uint64_t start);

} // namespace templates
