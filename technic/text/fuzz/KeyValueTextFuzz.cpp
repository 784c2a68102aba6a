// Fuzz target of the key=value text helpers (key_value_util): reading and
// building key=value lines, finding a key's value, splitting, trimming,
// cutting comments, pairing delimiters and the case changes.
//
// Input: byte 0 is the delimiter's length (0 to 3), then the delimiter's
// bytes, then the text. The text's first line also serves as a key to look
// for in the whole text.
//
// Findings: a crash, a read past a buffer, a loop that does not end; a key or
// value that keeps a carriage return, a space at either end or (a key) an
// "="; a line that does not read back as the key and value it was built
// from; pieces that do not join back into the text; a comment left in the
// text; pairs that are not as many openings as closings; a case change that
// changes the length or touches a byte that is no ASCII letter.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "text/key_value_util.h"

namespace
{
const std::string SPACE = " ";

bool isTrimmed(const std::string& text)
{
    return text.find('\r') == std::string::npos && (text.empty() || (text.front() != ' ' && text.back() != ' '));
}

size_t countOf(const std::string& text, char c)
{
    size_t count = 0;
    for (char byte : text)
        count += byte == c ? 1 : 0;
    return count;
}

void checkLine(const std::string& line)
{
    std::string key = "untouched";
    std::string value = "untouched";
    const bool split = parseKeyValueLine(line, key, value);
    KW_FUZZ_CHECK(split == (line.find('=') != std::string::npos && (line.empty() || line[0] != '#')));
    if (!split) {
        KW_FUZZ_CHECK(key == "untouched" && value == "untouched");
        return;
    }
    KW_FUZZ_CHECK(isTrimmed(key) && isTrimmed(value));
    KW_FUZZ_CHECK(key.find('=') == std::string::npos);

    std::string built;
    KW_FUZZ_CHECK(buildKeyValueLine(built, key, value) == !key.empty());
    if (key.empty() || key[0] == '#')
        return;
    KW_FUZZ_CHECK_EQUAL(key + "=" + value + "\n", built);
    std::string keyAgain;
    std::string valueAgain;
    KW_FUZZ_CHECK(parseKeyValueLine(built.substr(0, built.size() - 1), keyAgain, valueAgain));
    KW_FUZZ_CHECK_EQUAL(key, keyAgain);
    KW_FUZZ_CHECK_EQUAL(value, valueAgain);
}

void checkSplit(const std::string& text, const std::string& delimiter)
{
    std::vector<std::string> pieces = {"before"};
    splitByDelimiter(text, pieces, delimiter);
    KW_FUZZ_CHECK(pieces.front() == "before");
    if (text.empty()) {
        KW_FUZZ_CHECK(pieces.size() == 1);
        return;
    }
    std::string joined;
    for (size_t i = 1; i < pieces.size(); ++i) {
        KW_FUZZ_CHECK(delimiter.empty() || pieces[i].find(delimiter) == std::string::npos);
        joined += (i > 1 ? delimiter : std::string()) + pieces[i];
    }
    KW_FUZZ_CHECK_EQUAL(text, joined);
}

void checkTexts(const std::string& text)
{
    std::string trimmed = "untouched";
    trimString(text, trimmed, SPACE);
    KW_FUZZ_CHECK(isTrimmed(trimmed));

    const std::string key = text.substr(0, text.find('\n'));
    const std::string found = findKeyValue(text, key);
    KW_FUZZ_CHECK(isTrimmed(found) && found.find('\n') == std::string::npos);

    std::string stripped = text;
    stripComments(stripped);
    KW_FUZZ_CHECK(stripped.find('#') == std::string::npos);
    KW_FUZZ_CHECK(countOf(stripped, '\n') == countOf(text, '\n'));

    if (checkDelimiterPairs(text, "(", ")"))
        KW_FUZZ_CHECK(countOf(text, '(') == countOf(text, ')') && countOf(text, '(') > 0);

    const std::string upper = toUpperString(text);
    const std::string lower = toLowerString(text);
    KW_FUZZ_CHECK(upper.size() == text.size() && lower.size() == text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        KW_FUZZ_CHECK(letter || (upper[i] == text[i] && lower[i] == text[i]));
    }
    KW_FUZZ_CHECK_EQUAL(lower, toLowerString(upper));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = fuzzBytes(data, size);
    const size_t delimiterLength = input.empty() ? 0 : static_cast<unsigned char>(input[0]) % 4;
    const std::string delimiter = input.substr(input.empty() ? 0 : 1, delimiterLength);
    const std::string text = input.size() > 1 + delimiterLength ? input.substr(1 + delimiterLength) : std::string();

    checkLine(text);
    checkSplit(text, delimiter);
    checkSplit(text, ",");
    checkTexts(text);
    return 0;
}
