#ifndef XML_WRITE_CHECK_H
#define XML_WRITE_CHECK_H

#include <string>

class KwXmlDocument;

// What a configuration document must hold to be written: the XML library
// reads more than XML allows, and prints some of it in forms that strict
// readers (and the other programs of the camera, which may use one) refuse.
// Plain functions without state.

/// @returns false when the printed text holds a character XML 1.0 does
/// not allow: a control character other than TAB, LF and CR, raw or as a
/// character reference (the library prints a control character set in a
/// value as "&#x1B;", say), a reference to a surrogate or to a value above
/// U+10FFFF, or, in a text written as UTF-8, U+FFFE or U+FFFF. A reference
/// is judged wherever it stands, in a comment too.
bool holdsOnlyXmlCharacters(const std::string& printed, bool utf8);

/// @returns false when the document holds a declaration that printing would
/// not give back: one read from a processing instruction whose name only
/// begins with "xml", such as xml-stylesheet (the library takes it for a
/// declaration and keeps none of its text), more than one, one without
/// version, encoding and standalone, or one inside an element.
bool declarationsCanBeWritten(const KwXmlDocument& document);

#endif
