#ifndef STRING_QUAD_H
#define STRING_QUAD_H

#include <string>

// A plain record of four owned texts; MD5CodeTool::checkQuadList reads the
// third as a file path and the fourth as its expected digest.
class StringQuad
{
public:
    StringQuad() = default;
    StringQuad(const std::string& first, const std::string& second, const std::string& third,
               const std::string& fourth);

    const std::string& getFirst() const { return m_strFirst; }
    const std::string& getSecond() const { return m_strSecond; }
    const std::string& getThird() const { return m_strThird; }
    const std::string& getFourth() const { return m_strFourth; }
    void setFirst(const std::string& first) { m_strFirst = first; }
    void setSecond(const std::string& second) { m_strSecond = second; }
    void setThird(const std::string& third) { m_strThird = third; }
    void setFourth(const std::string& fourth) { m_strFourth = fourth; }

    /// @returns true when every field equals its counterpart byte for byte.
    bool operator==(const StringQuad& other) const;
    bool operator!=(const StringQuad& other) const { return !(*this == other); }

private:
    std::string m_strFirst;
    std::string m_strSecond;
    std::string m_strThird;
    std::string m_strFourth;
};

#endif
