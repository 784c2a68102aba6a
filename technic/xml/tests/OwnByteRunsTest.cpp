#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "text/utf8_check.h"
#include "xml/OwnByteRuns.h"

namespace
{
const std::string CHINESE = "\xE4\xB8\xAD";      // U+4E2D, UTF-8
const std::string TEN_THOUSAND = "\xE4\xB8\x87"; // U+4E07, UTF-8
const std::string GB_CHINESE = "\xD6\xD0";        // U+4E2D in GB2312, not UTF-8

struct Expected
{
    bool ownAny;
    bool ownUtf8;
    bool addedAny;
    bool addedUtf8;
};

void expectOrigins(const Expected& expected, const OwnByteRuns::Origins& origins)
{
    EXPECT_EQ(expected.ownAny, origins.m_own.m_bAny);
    EXPECT_EQ(expected.ownUtf8, origins.m_own.m_bAllUtf8);
    EXPECT_EQ(expected.addedAny, origins.m_added.m_bAny);
    EXPECT_EQ(expected.addedUtf8, origins.m_added.m_bAllUtf8);
}

std::vector<std::string> runsOf(const std::string& text)
{
    std::vector<std::string> runs;
    std::string run;
    for (const char c : text + ' ') {
        if (static_cast<unsigned char>(c) >= 0x80) {
            run += c;
        } else if (!run.empty()) {
            runs.push_back(run);
            run.clear();
        }
    }
    return runs;
}

// The rule as the class comment states it, searching every run of the text
// in every printed run that is not one of them: the reference.
OwnByteRuns::Origins searchingEveryRun(const std::string& text, const std::string& printed)
{
    std::map<std::string, size_t> left;
    for (const std::string& run : runsOf(text))
        ++left[run];
    OwnByteRuns::Origins origins;
    const auto note = [](OwnByteRuns::Bytes& kind, const std::string& run) {
        kind.m_bAny = true;
        kind.m_bAllUtf8 = kind.m_bAllUtf8 && isWellFormedUtf8(run);
    };
    for (const std::string& run : runsOf(printed)) {
        const auto exact = left.find(run);
        if (exact != left.end() && exact->second > 0) {
            --exact->second;
            note(origins.m_own, run);
            continue;
        }
        note(origins.m_added, run);
        for (auto& [ownRun, count] : left) {
            if (count > 0 && run.find(ownRun) != std::string::npos) {
                --count;
                note(origins.m_own, ownRun);
            }
        }
    }
    return origins;
}

void expectAsTheReference(const std::string& text, const std::string& printed)
{
    const OwnByteRuns::Origins expected = searchingEveryRun(text, printed);
    const OwnByteRuns::Origins origins = OwnByteRuns(text).originsOf(printed);
    const bool same = expected.m_own.m_bAny == origins.m_own.m_bAny &&
                      expected.m_own.m_bAllUtf8 == origins.m_own.m_bAllUtf8 &&
                      expected.m_added.m_bAny == origins.m_added.m_bAny &&
                      expected.m_added.m_bAllUtf8 == origins.m_added.m_bAllUtf8;
    EXPECT_TRUE(same) << "text " << testing::PrintToString(text) << ", printed " << testing::PrintToString(printed);
}

/// Every text of up to count pieces, each piece taken from pieces.
std::vector<std::string> everyText(const std::vector<std::string>& pieces, size_t count)
{
    std::vector<std::string> texts{""};
    size_t from = 0;
    for (size_t length = 0; length < count; ++length) {
        const size_t to = texts.size();
        for (; from < to; ++from) {
            for (const std::string& piece : pieces)
                texts.push_back(texts[from] + piece);
        }
    }
    return texts;
}

/// U+4E00 and the characters after it, in UTF-8: distinct three-byte runs.
std::string cjk(unsigned index)
{
    const unsigned code = 0x4E00 + index;
    return {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
            static_cast<char>(0x80 | (code & 0x3F))};
}

/// The character reference to the same character as cjk(index).
std::string cjkReference(unsigned index)
{
    char reference[16];
    snprintf(reference, sizeof reference, "&#x%X;", 0x4E00 + index);
    return reference;
}
} // namespace

TEST(OwnByteRunsTest, TellsTheTextsOwnBytesFromAddedOnes)
{
    const struct
    {
        const char* what;
        std::string text;
        std::string printed;
        Expected expected;
    } cases[] = {
        {"plain ASCII", "a=\"b\"", "a=\"b\"", {false, true, false, true}},
        {"a text without runs: all added", "a", "a=\"" + CHINESE + "\"", {false, true, true, true}},
        {"the text's own run", "a=\"" + CHINESE + "\"", "b=\"" + CHINESE + "\"", {true, true, false, true}},
        {"own legacy bytes", GB_CHINESE, " " + GB_CHINESE, {true, false, false, true}},
        {"a run used as often as the text holds it, then added", CHINESE, CHINESE + " " + CHINESE,
         {true, true, true, true}},
        {"an own run found inside a joined run", "a=\"" + CHINESE + "\"", "a=\"" + CHINESE + TEN_THOUSAND + "\"",
         {true, true, true, true}},
        {"an own legacy run found inside a joined run", GB_CHINESE, GB_CHINESE + TEN_THOUSAND,
         {true, false, true, false}},
        // U+0080 is "\xC2\x80": the lone "\x80" after it, used up by the
        // joined run, is added, and not UTF-8.
        {"an own run used up inside a joined run", "\x80", "\xC2\x80 \x80", {true, false, true, false}},
        {"used up once per joined run, however often it stands there", "\x80 \x80", "\xC2\x80\xC2\x80 \x80",
         {true, false, true, true}},
        {"an exact run does not use up the runs inside it", "\x80 \x80\x81", "\x80\x81 \x80",
         {true, false, false, true}},
        {"an exact run used up is added and uses up the runs inside it", "\xC2\x80 \x80", "\xC2\x80 \xC2\x80 \x80",
         {true, false, true, false}},
        // In U+4000 ("\xE4\x80\x80") the search falls back from "\xE4\x80"
        // (toward U+4001) to "\x80" to find "\x80\x80", used up there.
        {"a run found where a longer one failed", "\xE4\x80\x81 \x80\x80", "\xE4\x80\x80 \x80\x80",
         {true, false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectOrigins(c.expected, OwnByteRuns(c.text).originsOf(c.printed));
    }
}

TEST(OwnByteRunsTest, WithoutATextEveryRunIsAdded)
{
    expectOrigins({false, true, true, false}, OwnByteRuns().originsOf(CHINESE + " " + GB_CHINESE));
}

TEST(OwnByteRunsTest, DecidesAsSearchingEveryOwnRunWould)
{
    // Every pair of short texts made of a separator, U+0080 ("\xC2\x80")
    // and its two bytes alone, which are not UTF-8 but join into it.
    const std::vector<std::string> pieces = {" ", "\x80", "\xC2", "\xC2\x80"};
    const std::vector<std::string> printedTexts = everyText(pieces, 5);
    for (const std::string& text : everyText(pieces, 4)) {
        for (const std::string& printed : printedTexts)
            expectAsTheReference(text, printed);
    }
    // Longer texts of pieces, printed texts of the same pieces and the
    // text's own runs, so that runs repeat, join, overlap and nest. The
    // flags show how often a run was used up only through a later run that
    // is not UTF-8, so every prefix of the printed text is compared, and
    // UTF-8 pieces keep joined runs UTF-8 often.
    std::mt19937 random(20261213);
    const std::string morePieces[] = {" ", "\x80", "\x81", "\xC2", "\xC2\x80", "\xC2\x81", "\xE4\x80\x81"};
    const auto piece = [&] { return morePieces[random() % std::size(morePieces)]; };
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (unsigned i = random() % 10; i > 0; --i)
            text += piece();
        const std::vector<std::string> runs = runsOf(text);
        std::string printed;
        for (unsigned i = random() % 12; i > 0; --i) {
            printed += !runs.empty() && random() % 2 == 0 ? runs[random() % runs.size()] : piece();
            expectAsTheReference(text, printed);
        }
    }
}

// Counted in steps, not timed: a search of every own run in every joined
// run, or a run looked at again for each place it ends, grows with the
// product of the sizes.
TEST(OwnByteRunsTest, WorkGrowsLinearlyWithThePrintedText)
{
    // A value per element, each an own character joined with a decoded
    // reference to another one.
    std::string text;
    std::string printed;
    for (unsigned i = 0; i < 4000; ++i) {
        text += "<e a=\"" + cjk(2 * i) + cjkReference(2 * i + 1) + "\"/>\n";
        printed += "<e a=\"" + cjk(2 * i) + cjk(2 * i + 1) + "\"/>\n";
    }
    const OwnByteRuns::Origins joined = OwnByteRuns(text).originsOf(printed);
    EXPECT_TRUE(joined.m_own.m_bAny);
    EXPECT_LE(joined.m_nSteps, 3 * printed.size());

    // Own runs that nest ("\x80", "\x80\x80", ...), every one of them ending
    // at each place of one long joined run.
    std::string nested;
    for (size_t length = 1; length <= 1000; ++length)
        nested += std::string(length, '\x80') + " ";
    const std::string longRun = std::string(2000, '\x80');
    const OwnByteRuns::Origins inside = OwnByteRuns(nested).originsOf(longRun);
    EXPECT_TRUE(inside.m_own.m_bAny);
    EXPECT_LE(inside.m_nSteps, 6 * longRun.size());
}

// The worst the loaded text can do: hold every piece of a printed run as a
// run of its own, so that each printed run holds as many distinct own runs
// as the loaded text can pay for. The steps stay below the bound the class
// states, P * (4 + cbrt(N)).
TEST(OwnByteRunsTest, WorkStaysWithinItsBoundWhenEveryPieceIsOwn)
{
    std::mt19937 random(40);
    std::string run;
    for (int i = 0; i < 120; ++i)
        run += static_cast<char>(0x80 + random() % 0x80);
    std::string text;
    for (size_t length = 1; length < run.size(); ++length) {
        for (size_t start = 0; start + length <= run.size(); ++start)
            text += run.substr(start, length) + " ";
    }
    std::string printed;
    for (int i = 0; i < 10; ++i)
        printed += run + " ";
    const OwnByteRuns::Origins origins = OwnByteRuns(text).originsOf(printed);
    EXPECT_TRUE(origins.m_own.m_bAny);
    EXPECT_TRUE(origins.m_added.m_bAny);
    const double bound = static_cast<double>(printed.size()) * (4 + std::cbrt(static_cast<double>(text.size())));
    EXPECT_LT(static_cast<double>(origins.m_nSteps), bound);
    // The pieces are many: the bound is not far above what it takes.
    EXPECT_GT(static_cast<double>(origins.m_nSteps), bound / 4);
}
