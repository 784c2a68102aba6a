/*
 * Helpers for key=value text that treat every byte with ASCII rules and keep no state between
 * calls. findKeyValue and parseKeyValueLine each cut out a raw key or value and hand it to
 * trimString, which drops every carriage return before trimming the cut set at both ends.
 * checkDelimiterPairs walks occurrences through findAfter, which carries npos through so a missing
 * occurrence stays missing.
 */
#include "text/key_value_util.h"

#include <algorithm>

namespace
{
// The cut set for keys and values, so TABs and other blanks survive trimming.
const std::string SPACE = " ";

bool isAsciiDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// The ASCII case mappings, on the unsigned value of a byte: bytes above 127
// are never letters here, whatever libc's locale would say.
int asciiUpper(int c)
{
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

int asciiLower(int c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

void removeAll(std::string& text, char unwanted)
{
    // std::remove shifts the kept bytes forward and erase drops the leftover tail: " a\tb "
    // without ' ' becomes "a\tb".
    text.erase(std::remove(text.begin(), text.end(), unwanted), text.end());
}

// The position of the next occurrence after the one at position, or npos.
size_t findAfter(const std::string& text, const std::string& piece, size_t position)
{
    // Searching from position + 1 skips the occurrence at position itself; the npos guard keeps
    // npos + 1 from wrapping to 0 and restarting at the front.
    return position == std::string::npos ? std::string::npos : text.find(piece, position + 1);
}
} // namespace

bool isEmptyString(const std::string& text)
{
    return text.empty();
}

bool isAllDigits(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return isAsciiDigit(static_cast<unsigned char>(c)); });
}

bool checkDelimiterPairs(const std::string& text, const std::string& opening, const std::string& closing)
{
    // npos is beyond every position, so a missing delimiter comes "after" any found one.
    size_t open = text.find(opening);
    size_t close = text.find(closing);
    // Without both delimiters no pair can exist, so the empty text fails here too.
    if (open == std::string::npos || close == std::string::npos)
        return false;
    // Each round checks one pair (open, close), then moves both to their next occurrences;
    // "(a)(b)" checks (0,2), then (3,5), and finds no further opening, giving true.
    for (;;) {
        const size_t nextClose = findAfter(text, closing, close);
        if (nextClose != std::string::npos && nextClose < findAfter(text, opening, close))
            return false; // two closings in a row
        if (findAfter(text, opening, open) < close)
            return false; // two openings in a row
        if (open >= close)
            return false; // a closing before its opening
        open = findAfter(text, opening, open);
        if (open == std::string::npos)
            return true;
        // Another opening was found, so it needs a closing of its own; "(a)(b" ends here with
        // false.
        close = nextClose;
        if (close == std::string::npos)
            return false;
    }
}

bool buildKeyValueLine(std::string& line, const std::string& key, const std::string& value)
{
    if (key.empty())
        return false;
    line += key;
    line += '=';
    line += value;
    line += '\n';
    return true;
}

void stripComments(std::string& text)
{
    // After each erase the search restarts at hash, because the bytes after the removed comment
    // now begin there; "a#b#c\nd" loses "#b#c" in one cut and becomes "a\nd".
    for (size_t hash = text.find('#'); hash != std::string::npos; hash = text.find('#', hash)) {
        const size_t lineEnd = text.find('\n', hash);
        text.erase(hash, lineEnd == std::string::npos ? std::string::npos : lineEnd - hash);
    }
}

void removeTabs(std::string& text)
{
    removeAll(text, '\t');
}

void removeSpaces(std::string& text)
{
    removeAll(text, ' ');
}

std::string textAfter(const std::string& text, const std::string& marker)
{
    const size_t found = text.find(marker);
    // An empty marker is found at 0, so the whole text comes back.
    return found == std::string::npos ? std::string() : text.substr(found + marker.size());
}

std::string transformChars(const std::string& text, const std::function<int(int)>& convert)
{
    std::string result = text;
    for (char& c : result)
        c = static_cast<char>(convert(static_cast<unsigned char>(c)));
    return result;
}

std::string toUpperString(const std::string& text)
{
    return transformChars(text, asciiUpper);
}

std::string toLowerString(const std::string& text)
{
    return transformChars(text, asciiLower);
}

void trimString(const std::string& text, std::string& result, const std::string& cutSet)
{
    std::string copy = text;
    // Carriage returns go everywhere, not just at the ends; an empty cut set keeps both ends,
    // since find_first_not_of("") gives 0.
    removeAll(copy, '\r');
    const size_t first = copy.find_first_not_of(cutSet);
    if (first == std::string::npos) {
        result.clear();
        return;
    }
    const size_t last = copy.find_last_not_of(cutSet);
    result = copy.substr(first, last - first + 1);
}

std::string findKeyValue(const std::string& text, const std::string& key)
{
    // The key matches as a substring anywhere, so "Code" is found inside "HardwareCode".
    const size_t keyAt = text.find(key);
    if (keyAt == std::string::npos)
        return std::string();
    // The search starts one byte into the key, not after it, so the "=" may lie on a later line
    // when the key's own line has none.
    const size_t equals = text.find('=', keyAt + 1);
    if (equals == std::string::npos)
        return std::string();
    const size_t start = equals + 1;
    const size_t lineEnd = text.find('\n', start);
    const std::string run = text.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    std::string value;
    trimString(run, value, SPACE);
    return value;
}

bool parseKeyValueLine(const std::string& line, std::string& key, std::string& value)
{
    // Only a "#" as the very first byte refuses the line; " #x=1" passes with key "#x".
    if (!line.empty() && line[0] == '#')
        return false;
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    // Everything after the first "=", later "=" included, goes to the value.
    trimString(line.substr(0, equals), key, SPACE);
    trimString(line.substr(equals + 1), value, SPACE);
    return true;
}

void splitByDelimiter(const std::string& text, std::vector<std::string>& pieces, const std::string& delimiter)
{
    if (text.empty())
        return;
    size_t start = 0;
    // An empty delimiter would match at every position without moving on.
    if (!delimiter.empty()) {
        // The search resumes after the whole delimiter, so "a---b" at "--" gives "a" and then
        // "-b".
        for (size_t found = text.find(delimiter); found != std::string::npos; found = text.find(delimiter, start)) {
            pieces.push_back(text.substr(start, found - start));
            start = found + delimiter.size();
        }
    }
    // The rest after the last delimiter is always appended: a trailing delimiter adds an empty
    // piece, and an empty delimiter adds the whole text.
    pieces.push_back(text.substr(start));
}
