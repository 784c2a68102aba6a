#ifndef ENCODING_CODE_H
#define ENCODING_CODE_H

#include <cstdint>

// The encoding codes of the configuration files: the number that a program
// gives XmlConfigureTool::open (and create, loadText, the nodes and items it
// makes) for the charset the document's text is held in, and by which
// Corvane's charset conversions (encoding_convert.h) name their charsets.
// The codes are numbers in the programs' interfaces and stay as they are.
//
// Only these are named. Any other value means GB2312 text: the XML layer
// parses the text under every code but ENCODING_UTF8 as legacy bytes
// (ENCODING_UTF16 too: only the converter knows UTF-16), and the converter
// takes every unnamed code for GB2312.
enum EncodingCode : uint32_t
{
    ENCODING_GB2312 = 0,
    ENCODING_UTF8 = 1,
    ENCODING_UTF16 = 3,
};

#endif
