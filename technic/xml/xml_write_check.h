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

/// @returns false when the document holds declarations that strict readers
/// refuse: more than one, one without version, encoding and standalone
/// ("<?xml?>", which the print would label without a version), or one inside
/// an element. (A processing instruction that the library took for a
/// declaration is caught before: KwXmlDocument::CanBePrintedAsRead.)
bool declarationsCanBeWritten(const KwXmlDocument& document);

#endif
