#ifndef STRING_PAIR_H
#define STRING_PAIR_H

#include <string>

// A plain record of two owned texts; MD5CodeTool::checkPairList reads them as
// a file path and its expected digest.
class StringPair
{
public:
    const std::string& getFirst() const { return m_strFirst; }
    const std::string& getSecond() const { return m_strSecond; }
    void setFirst(const std::string& first) { m_strFirst = first; }
    void setSecond(const std::string& second) { m_strSecond = second; }

private:
    std::string m_strFirst;
    std::string m_strSecond;
};

#endif
