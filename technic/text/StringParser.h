#ifndef STRING_PARSER_H
#define STRING_PARSER_H

#include <cstddef>
#include <string>
#include <vector>

// Splits a text at every occurrence of a delimiter (matched as a whole, so
// it may be several characters long) and keeps the pieces in order. Empty
// pieces (at the start, at the end, between adjacent delimiters) are dropped.
// It owns its copies of the pieces; not guarded, one thread at a time.
class StringParser
{
public:
    StringParser() = default;

    /// Replaces the pieces by those of text. An empty delimiter keeps the
    /// whole text as one piece. @returns 1, or 0 when text or delimiter is
    /// null (no pieces are left then).
    int parse(const char* text, const char* delimiter);
    /// @returns the number of pieces.
    int getCount() const;
    /// @returns a copy of the piece, or "" when index is not below the count.
    std::string getString(unsigned index) const;

private:
    void addPiece(const char* start, size_t length);

    std::vector<std::string> m_pieces;
};

#endif
