/*
 * Keeps a property file as an in-memory list of pairs. load appends the file's parsed lines, get
 * and set scan the list for the first matching key, and save writes every pair through
 * writeFileAtomically. Only load and save touch the file; gets and sets between them work on the
 * list alone.
 */
#include "device/Property.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "io/AtomicFileWriter.h"
#include "text/key_value_util.h"
#include "text/value_convert.h"

namespace
{
// fgets reads at most 255 bytes a call into it.
constexpr int LINE_BUFFER_SIZE = 256;

// The piece without its line end ("\n", or "\r\n" when the piece is longer than the "\n").
void cutLineEnd(char* piece)
{
    size_t length = strlen(piece);
    // For "a=b\r\n", the length 5 drops to 4 and the '\r' at index 3 is cleared, leaving "a=b". A
    // piece without a trailing '\n' (a 255-byte cut or the last line) stays whole.
    if (length == 0 || piece[length - 1] != '\n')
        return;
    piece[--length] = '\0';
    if (length > 0 && piece[length - 1] == '\r')
        piece[length - 1] = '\0';
}
} // namespace

bool Property::load()
{
    std::unique_ptr<FILE, decltype(&fclose)> file(fopen(getPath().c_str(), "r"), &fclose);
    if (!file)
        return false;
    char piece[LINE_BUFFER_SIZE];
    while (fgets(piece, sizeof piece, file.get()) != nullptr) {
        cutLineEnd(piece);
        std::string key;
        std::string value;
        if (parseKeyValueLine(piece, key, value))
            m_pairs.emplace_back(key, value);
    }
    return true;
}

bool Property::save()
{
    // Returning false from the lambda aborts the write and leaves the old file. Only a result of 1
    // counts as success.
    return writeFileAtomically(getPath(), [this](FILE* stream) {
               for (const auto& pair : m_pairs) {
                   std::string line;
                   if (!buildKeyValueLine(line, pair.first, pair.second))
                       continue;
                   if (fwrite(line.data(), 1, line.size(), stream) != line.size())
                       return false;
               }
               return true;
           }) == 1;
}

bool Property::getString(const std::string& key, std::string& value) const
{
    for (const auto& pair : m_pairs) {
        if (pair.first == key) {
            value = pair.second;
            return true;
        }
    }
    return false;
}

bool Property::getInt(const std::string& key, int& value) const
{
    std::string text;
    if (!getString(key, text))
        return false;
    stringToValue(text, value);
    return true;
}

void Property::setString(const std::string& key, const std::string& value)
{
    // Only the first match is updated. Later duplicates from load keep their old values, and save
    // still writes them.
    for (auto& pair : m_pairs) {
        if (pair.first == key) {
            pair.second = value;
            return;
        }
    }
    m_pairs.emplace_back(key, value);
}

void Property::setInt(const std::string& key, int value)
{
    std::string text;
    valueToString(value, text);
    setString(key, text);
}
