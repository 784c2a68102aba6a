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
    MD5 md5(text.data(), std::min(length, text.size()));
    return md5.toString();
}

std::string MD5CodeTool::digestOrReport(const std::string& path, std::string& report) const
{
    std::string digest;
    if (getFileMD5Code(path, digest) == 0)
        report = path + OPEN_FAILED + LINE_END;
    return digest;
}

int MD5CodeTool::checkPairList(const std::vector<StringPair>& list, std::string& report) const
{
    int result = 1;
    for (const StringPair& record : list) {
        const std::string& path = record.getFirst();
        const std::string digest = digestOrReport(path, report);
        if (digest.empty())
            result = 0;
        // An unreadable file's empty digest is compared too.
        if (digest != record.getSecond()) {
            report = path + DIGEST_LABEL + digest + NOT_EQUAL + record.getSecond() + LINE_END;
            result = 0;
        }
    }
    return result;
}

int MD5CodeTool::checkQuadList(const std::vector<StringQuad>& list, std::string& report) const
{
    int result = 1;
    for (const StringQuad& record : list) {
        const std::string& path = record.getThird();
        const std::string digest = digestOrReport(path, report);
        if (digest.empty())
            result = 0;
        if (digest != record.getFourth()) {
            report += path + PATH_GAP;
            result = 0;
        }
    }
    return result;
}
