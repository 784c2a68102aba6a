/*
 * Builds the four-text record by copying each argument, and compares two records field by field in
 * declaration order.
 */
#include "StringQuad.h"

StringQuad::StringQuad(const std::string& first, const std::string& second, const std::string& third,
                       const std::string& fourth)
    : m_strFirst(first), m_strSecond(second), m_strThird(third), m_strFourth(fourth)
{
}

bool StringQuad::operator==(const StringQuad& other) const
{
    // The first differing field ends the comparison.
    return m_strFirst == other.m_strFirst && m_strSecond == other.m_strSecond && m_strThird == other.m_strThird &&
           m_strFourth == other.m_strFourth;
}
