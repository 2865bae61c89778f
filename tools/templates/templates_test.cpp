// The shipped templates: the certifier passes every one of them, the cardfiles the build wrote hold
// them card for card and are found by the application's key rule; and the certifier itself refuses
// broken templates, so its pass means something.
#include "tools/templates/bet_cardfile.h"
#include "tools/templates/certifier.h"
#include "tools/templates/code_search.h"
#include "tools/templates/constructions.h"
#include "tools/templates/covering_search.h"
#include "tools/templates/template_builder.h"

#include "platform/kernel/dos_test_drive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace templates {
namespace {

// EXPECT rather than ASSERT because the helper returns a value. On a read failure it returns an
// empty table, so the calling test fails later.
std::vector<BetTemplate> shipped_table()
{
    std::ifstream in(BET_TABLE, std::ios::binary);
    std::string error;
    auto table = read_table(in, error);
    EXPECT_TRUE(table.has_value()) << error;
    return table ? *table : std::vector<BetTemplate> {};
}

std::string text_of(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ShippedTemplates, EveryBetCodeIsCertified)
{
    std::vector<BetTemplate> table = shipped_table();
    std::vector<std::string> problems;
    std::vector<Certificate> certificates = certify_table(table, problems);
    // gtest evaluates the streamed message only on failure, so front() runs only when `problems`
    // is not empty.
    EXPECT_TRUE(problems.empty()) << problems.front();
    // This is one certificate per job of the family ranges: 4 × 31 lotto plus 2 × 7 digits.
    ASSERT_EQ(certificates.size(), 4u * 31u + 2u * 7u);
    for (const Certificate& c : certificates) {
        EXPECT_TRUE(c.passed()) << c.code << ": " << c.problems.front();
        EXPECT_LE(c.rows, 200u) << c.code;
        EXPECT_GE(c.t, 2) << c.code;
        // Within a tenth of the best size known, where the literature gives one.
        if (c.known && *c.known <= 200) {
            // For example, a known size of 100 allows a covering of at most 110 rows.
            EXPECT_LE(static_cast<double>(c.cover), 1.1 * static_cast<double>(*c.known)) << c.code;
        }
    }
}

TEST(ShippedTemplates, TheListedSteinerSystemsAreReachedExactly)
{
    // Each triple is {v, k, t}.
    const int steiner[][3] = { { 21, 5, 2 }, { 25, 5, 2 }, { 31, 6, 2 }, { 17, 5, 3 }, { 22, 6, 3 }, { 26, 6, 3 },
        { 11, 5, 4 }, { 12, 6, 5 } };
    for (const auto& s : steiner) {
        auto blocks = steiner_system({ s[0], s[1], s[2] });
        ASSERT_TRUE(blocks.has_value());
        BetTemplate t;
        t.width = s[1];
        t.size = s[0];
        t.t = s[2];
        t.cover = static_cast<int>(blocks->size());
        for (const Block& b : *blocks) {
            Row r;
            for (uint8_t p : b)
                r.push_back(static_cast<uint8_t>(p + 1));
            t.rows.push_back(r);
            t.added.push_back(false);
        }
        Certificate c = certify(t);
        EXPECT_TRUE(c.passed()) << t.code();
        ASSERT_TRUE(c.known.has_value());
        EXPECT_EQ(c.cover, *c.known) << t.code();
        EXPECT_EQ(c.cover, c.bound) << t.code(); // a Steiner system meets the Schönheim bound
    }
}

// The fixture provides a DOS drive whose D: is backed by m_base + "/d/".
class TemplateCardfiles : public DosTestDrive { };

TEST_F(TemplateCardfiles, EachKeyFindsItsTemplateAndNoOther)
{
    std::vector<BetTemplate> table = shipped_table();
    const std::string design = text_of(BET_DESIGN);
    for (Family f : { Family::Lotto, Family::Digits }) {
        std::string name = f == Family::Lotto ? "567game.bet" : "34game.bet";
        // The shipped cardfile is placed on drive D so the reader opens it through the DOS path.
        std::filesystem::copy_file(std::string(BET_CARDFILES) + "/" + name, m_base + "/d/" + name);
        std::vector<BetCardValues> cards;
        ASSERT_EQ(read_bet_cardfile(design, "D:\\" + name, cards), "") << name;
        size_t in_family = 0;
        for (const BetTemplate& t : table) {
            if (t.family != f)
                continue;
            ++in_family;
            const BetCardValues* found = nullptr;
            int matches = 0;
            for (const BetCardValues& c : cards)
                if (bet_code_matches(c.bet_code, t.code())) {
                    ++matches;
                    found = &c;
                }
            // Exactly one card may match each code, so no template's key also matches a card of
            // another template.
            ASSERT_EQ(matches, 1) << name << " " << t.code();
            BetCardValues expected = bet_card_of(t);
            EXPECT_EQ(found->bet_code, expected.bet_code);
            EXPECT_EQ(found->bet_len, expected.bet_len) << t.code();
            EXPECT_EQ(found->bet_wid, expected.bet_wid) << t.code();
            EXPECT_EQ(found->bet_list, expected.bet_list) << t.code();
        }
        // Together with the loop, this means the cardfile holds no cards beyond the family's
        // templates.
        EXPECT_EQ(cards.size(), in_family) << name;
    }
}

TEST(BetCodeKey, MatchesWithinTheCodeWithoutRegardToCase)
{
    // Each case gives the card's code text, the key and whether they should match.
    struct Case {
        const char* card;
        const char* key;
        bool match;
    } cases[] = {
        { "0620", "0620", true }, { "0602", "0620", false },
        { "0620", "062", true }, // the key may stand anywhere within the card's code
        { "x0620", "0620", true },
        { "ab\x01"
          "cd",
            "BCD", true },            // control characters of the card's text are skipped
        { "abcd", "bc\r\nzz", true }, // the example ends at its line end
    };
    // The strings are streamed so a failure shows which pair disagreed.
    for (const Case& c : cases)
        EXPECT_EQ(bet_code_matches(c.card, c.key), c.match) << c.card << " / " << c.key;
}

// A small template that passes, to break in the cases below.
BetTemplate small_covering()
{
    // A 4-(11,5) Steiner system, whose rows cover every 4-subset of the 11 positions.
    BetTemplate t;
    t.width = 5;
    t.size = 11;
    t.t = 4;
    for (const Block& b : steiner_4_5_11()) {
        Row r;
        for (uint8_t p : b)
            r.push_back(static_cast<uint8_t>(p + 1));
        t.rows.push_back(r);
        t.added.push_back(false);
    }
    t.cover = static_cast<int>(t.rows.size());
    return t;
}

TEST(Certifier, RefusesBrokenTemplates)
{
    // The undamaged template passes, so each failure below comes from its own damage.
    ASSERT_TRUE(certify(small_covering()).passed());
    struct Case {
        const char* what;
        void (*damage)(BetTemplate&);
    } cases[] = {
        { "a row missing leaves t-sets uncovered",
            [](BetTemplate& t) { t.rows.pop_back(), t.added.pop_back(), --t.cover; } },
        { "a position outside the prediction", [](BetTemplate& t) { t.rows[3][4] = 12; } },
        { "a position twice in a row", [](BetTemplate& t) { t.rows[0][1] = t.rows[0][0]; } },
        { "a row of the wrong width", [](BetTemplate& t) { t.rows[5].push_back(1); } },
        { "a repeated row", [](BetTemplate& t) { t.rows[2] = t.rows[1]; } },
        { "a covering row marked as added", [](BetTemplate& t) { t.added[0] = true; } },
        { "a claimed level above the truth", [](BetTemplate& t) { t.t = 5; } },
    };
    // Each case starts from a fresh copy, so the damages do not accumulate.
    for (const Case& c : cases) {
        BetTemplate t = small_covering();
        c.damage(t);
        EXPECT_FALSE(certify(t).passed()) << c.what;
    }
}

TEST(Certifier, ReportsAMissingBetCode)
{
    std::vector<BetTemplate> table = shipped_table();
    ASSERT_FALSE(table.empty());
    // Removing the eighth template leaves its code appearing zero times, and this must be the only
    // problem reported.
    table.erase(table.begin() + 7);
    std::vector<std::string> problems;
    certify_table(table, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("appears 0 times"), std::string::npos);
}

TEST(Certifier, DigitTemplatesAreCheckedPositionByPosition)
{
    // The halves code of radius 1 over 6 digits: 2 hits of 3; moving one digit of one word breaks it.
    BetTemplate t;
    t.family = Family::Digits;
    t.width = 3;
    t.size = 6;
    t.t = 2;
    for (const Word& w : halves_code(6)) {
        t.rows.push_back(
            { static_cast<uint8_t>(w[0] + 1), static_cast<uint8_t>(w[1] + 1), static_cast<uint8_t>(w[2] + 1) });
        t.added.push_back(false);
    }
    t.cover = static_cast<int>(t.rows.size());
    Certificate c = certify(t);
    EXPECT_TRUE(c.passed());
    // For q 6, ceil(36 / 2) = 18 words.
    EXPECT_EQ(c.cover, 18u);
    EXPECT_EQ(c.known, 18u);
    // Switches the first word's last digit between 1 and 2, which leaves some word not within
    // radius 1.
    t.rows[0][2] = t.rows[0][2] == 1 ? 2 : 1;
    EXPECT_FALSE(certify(t).passed());
}

TEST(Certifier, DigitConstructionsGiveTheirGuarantees)
{
    // For example, q 7 with the halves code gives ceil(49 / 2) = 25 words.
    struct Case {
        int width, q;
        size_t words;
    } cases[] = {
        { 3, 4, 8 }, { 3, 7, 25 }, { 3, 10, 50 },               // halves: ceil(q^2 / 2), 2 hits of 3
        { 4, 4, 7 }, { 4, 7, 19 }, { 4, 8, 23 }, { 4, 10, 34 }, // column groups: 2 hits of 4
    };
    for (const Case& c : cases) {
        BetTemplate t;
        t.family = Family::Digits;
        t.width = c.width;
        t.size = c.q;
        t.t = 2;
        for (const Word& w : c.width == 3 ? halves_code(c.q) : column_groups_code(c.q)) {
            Row r;
            for (uint8_t x : w)
                r.push_back(static_cast<uint8_t>(x + 1));
            t.rows.push_back(r);
            t.added.push_back(false);
        }
        t.cover = static_cast<int>(t.rows.size());
        Certificate cert = certify(t);
        EXPECT_TRUE(cert.passed()) << t.code() << ": " << (cert.problems.empty() ? "" : cert.problems.front());
        EXPECT_EQ(cert.cover, c.words) << t.code();
    }
}

TEST(Search, SameStartSameCoveringAndTheCertifierAgrees)
{
    CoveringSize shape { 11, 5, 4 };
    // The same start of 42 must give identical blocks on both runs.
    CoveringSearch a = search_covering(shape, 200, 500'000, 42);
    CoveringSearch b = search_covering(shape, 200, 500'000, 42);
    ASSERT_FALSE(a.blocks.empty());
    EXPECT_EQ(a.blocks, b.blocks);
    EXPECT_EQ(uncovered_count(shape, a.blocks), 0u);
    // No covering can be smaller than the Schönheim bound.
    EXPECT_GE(a.blocks.size(), schoenheim_bound(11, 5, 4));
    // Better than the plain greedy on the same (v, k, t).
    EXPECT_LT(a.blocks.size(), plain_greedy_covering(shape).size());
}

TEST(Search, TemplatesOfBothFamiliesPassTheCertifier)
{
    SearchSettings s;
    // Fewer moves keep the test short; the certifier must still pass both templates.
    s.moves = 200'000;
    for (BetTemplate t : { build_lotto_template(5, 12, s), build_digits_template(4, 6, s) }) {
        Certificate c = certify(t);
        EXPECT_TRUE(c.passed()) << t.code() << ": " << (c.problems.empty() ? "" : c.problems.front());
        // Filled up to what a user can play, unless the covering alone needs more.
        EXPECT_EQ(t.rows.size(),
            std::max<size_t>(static_cast<size_t>(t.cover), static_cast<size_t>(family_range(t.family).max_bets)))
            << t.code();
    }
}

TEST(TemplateTable, RefusesMalformedText)
{
    // Each text breaks one rule that read_table checks, as its comment names.
    const char* cases[] = {
        "1234 5\n",                                              // rows before any template
        "template 0511 lotto t 4 cover 1 rows 1\n12345 12346\n", // more rows than it says
        "template 0511 lotto t 4 cover 2 rows 2\n12345\n",       // fewer rows than it says
        "template 0511 lotto t 4 cover 1 rows 1\n1234!\n",       // a character that names no position
        "template 511 lotto t 4 cover 1 rows 1\n12345\n",        // a code of three digits
    };
    for (const char* text : cases) {
        std::istringstream in(text);
        std::string error;
        // Every refusal must also leave a reason in `error`.
        EXPECT_FALSE(read_table(in, error).has_value()) << text;
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace templates
