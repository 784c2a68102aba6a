/*
 * Computes digest texts through the MD5 class and checks lists of records against them.
 * checkPairList and checkQuadList share checkList; they differ only in which accessors give the
 * path and the expected digest, and in how a mismatch is written to the report.
 */
#include "MD5CodeTool.h"

#include <algorithm>

#include "MD5.h"

namespace
{
const std::string OPEN_FAILED = "  Open failed! ";
const std::string DIGEST_LABEL = "  MD5Code: ";
const std::string NOT_EQUAL = " != ";
const std::string PATH_GAP = "       ";
const std::string LINE_END = "\r\n";

/// Digests each record's file and compares it with the expected text (an
/// unreadable file's empty digest too). An unreadable file replaces the
/// report with its open-failure line; a mismatch is handed to onMismatch
/// (path, digest, expected). @returns 1 when every file matched, else 0.
template <class Record, class OnMismatch>
int checkList(const MD5CodeTool& tool, const std::vector<Record>& list, std::string& report,
              const std::string& (Record::*pathOf)() const, const std::string& (Record::*expectedOf)() const,
              OnMismatch onMismatch)
{
    // Nothing sets the result back to 1, so one failure makes the whole list fail. The loop still
    // visits every record.
    int result = 1;
    for (const Record& record : list) {
        const std::string& path = (record.*pathOf)();
        const std::string& expected = (record.*expectedOf)();
        // Declared in the loop so each file starts with an empty digest. An unreadable file keeps
        // it empty, because getFileMD5Code leaves it unchanged on failure.
        std::string digest;
        if (tool.getFileMD5Code(path, digest) == 0) {
            report = path + OPEN_FAILED + LINE_END;
            result = 0;
        }
        // This also runs after an open failure. An unreadable file with a non-empty expected
        // digest reaches onMismatch with an empty digest: in the pair list it ends as "path
        // MD5Code:  != <expected>\r\n".
        if (digest != expected) {
            onMismatch(path, digest, expected);
            result = 0;
        }
    }
    return result;
}
} // namespace

int MD5CodeTool::getFileMD5Code(const std::string& path, std::string& md5Out) const
{
    MD5 md5;
    if (!md5.update(path))
        return 0;
    md5Out = md5.toString();
    return 1;
}

std::string MD5CodeTool::getStringMD5Code(const std::string& text, size_t length) const
{
    // The clamp keeps a length past the end of the text from reading beyond it. For example,
    // length 10 on a 4-byte text digests 4 bytes.
    MD5 md5(text.data(), std::min(length, text.size()));
    return md5.toString();
}

int MD5CodeTool::checkPairList(const std::vector<StringPair>& list, std::string& report) const
{
    return checkList(*this, list, report, &StringPair::getFirst, &StringPair::getSecond,
                     [&report](const std::string& path, const std::string& digest, const std::string& expected) {
                         // Plain assignment, so the report holds only the last failing file.
                         report = path + DIGEST_LABEL + digest + NOT_EQUAL + expected + LINE_END;
                     });
}

int MD5CodeTool::checkQuadList(const std::vector<StringQuad>& list, std::string& report) const
{
    return checkList(*this, list, report, &StringQuad::getThird, &StringQuad::getFourth,
                     [&report](const std::string& path, const std::string&, const std::string&) {
                         // Appends, so the report lists every mismatched path in list order.
                         report += path + PATH_GAP;
                     });
}
