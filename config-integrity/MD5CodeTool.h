#ifndef MD5_CODE_TOOL_H
#define MD5_CODE_TOOL_H

#include <cstddef>
#include <string>
#include <vector>

#include "StringPair.h"
#include "StringQuad.h"

// The digest texts of files and strings, and two checkers of file lists
// against expected digest texts. Stateless: any thread may use its own
// object (or a shared one) at any time.
class MD5CodeTool
{
public:
    /// Reads the file and writes its digest as 32 upper-case hexadecimal digits.
    /// @returns 1 and the digest in md5Out; 0 (md5Out unchanged) when the path
    /// is not a regular file that can be read to its end.
    int getFileMD5Code(const std::string& path, std::string& md5Out) const;
    /// @returns the digest text of the first length bytes of text (all of
    /// them when it holds fewer).
    std::string getStringMD5Code(const std::string& text, size_t length) const;

    /// Checks each record's file (first) against its digest (second). Each
    /// failure replaces the whole report with its message ("  Open failed! "
    /// or "  MD5Code: <digest> != <expected>", after the path, ending "\r\n").
    /// @returns 1 when the list is empty or every file matched, else 0.
    int checkPairList(const std::vector<StringPair>& list, std::string& report) const;
    /// Checks each record's file (third) against its digest (fourth). An
    /// unreadable file replaces the report with its open-failure line; a
    /// mismatch appends the path and seven blanks.
    /// @returns 1 when the list is empty or every file matched, else 0.
    int checkQuadList(const std::vector<StringQuad>& list, std::string& report) const;
};

#endif
