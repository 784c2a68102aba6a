/*
 * parse clears the pieces, then walks the text with strstr, handing addPiece the span before each
 * delimiter match and finally the tail; addPiece drops empty spans, so getCount and getString only
 * ever see non-empty pieces.
 */
#include "text/StringParser.h"

#include <cstring>
#include <memory>

#include "core/KwNew.h"

int StringParser::parse(const char* text, const char* delimiter)
{
    m_pieces.clear();
    if (text == nullptr || delimiter == nullptr)
        return 0;
    const size_t delimiterLength = strlen(delimiter);
    const char* position = text;
    // An empty delimiter would match everywhere without moving on.
    if (delimiterLength > 0) {
        for (const char* found = strstr(position, delimiter); found != nullptr; found = strstr(position, delimiter)) {
            // For "a,,b" split at ",", this adds "a", then an empty span (dropped), leaving "b"
            // for the tail: the count is 2.
            addPiece(position, static_cast<size_t>(found - position));
            position = found + delimiterLength;
        }
    }
    // The tail after the last match, or the whole text when nothing matched.
    addPiece(position, strlen(position));
    return 1;
}

int StringParser::getCount() const
{
    return static_cast<int>(m_pieces.size());
}

std::string StringParser::getString(unsigned index) const
{
    return index < m_pieces.size() ? m_pieces[index] : std::string();
}

void StringParser::addPiece(const char* start, size_t length)
{
    if (length == 0)
        return;
    // Pieces pass through a tracked buffer so that they show in the memory history.
    std::unique_ptr<char[]> piece(new ("StringParser", 33) char[length + 1]());
    memcpy(piece.get(), start, length);
    m_pieces.emplace_back(piece.get(), length);
}
