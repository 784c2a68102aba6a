#ifndef XML_TEXT_CHARSET_H
#define XML_TEXT_CHARSET_H

#include <cstdint>
#include <string>

#include "text/EncodingCode.h"

// The charset steps of Corvane's converting configuration tool
// (KwVariant::convertingXmlTool): what charset a configuration text is in,
// its conversion to the charset of the encoding code the tool holds its
// document in, and the conversion of a printed document to the UTF-8 that
// Corvane writes. A converted text's declaration is relabelled with the
// charset it now is in, so that the label always describes the bytes.
//
// Plain functions without state (the XML layer's documents they parse are
// their own): any thread may call them. Results: 1 for success, 0 for a
// text that does not parse or a conversion that stopped early, which would
// lose the rest of the text. Nothing is printed but "cd -1".

/// The charset a text is in: ENCODING_UTF8 when its first declaration names
/// UTF-8 or no encoding, or it begins with UTF-8's byte-order mark, and when
/// it has no declaration but its bytes are well-formed UTF-8 with multi-byte
/// sequences; ENCODING_GB2312 for another declared encoding and for other texts
/// without declaration. @returns 1 and the code, or 0 when the text does not
/// parse, or declares a charset other than GB2312 or one that extends it
/// (GBK, GB18030) and holds bytes above 0x7F, which GB2312 would take for
/// other characters.
int detectXmlTextEncoding(const std::string& text, uint32_t& code);

/// The text converted from the charset of code from to that of code to, its
/// first declaration (where it has one) naming the new charset.
/// @returns 1, or 0 when not the whole text converted, or the result does not
/// parse or would be printed without some of what it says (an '&' that
/// begins no entity, say; see KwXmlDocument::CanBePrintedAsRead).
int convertXmlText(const std::string& text, uint32_t from, uint32_t to, std::string& out);

/// The text as Corvane's tool holds it with the code: converted when its
/// charset is another. @returns 1, or 0 as detectXmlTextEncoding and convertXmlText fail.
int xmlTextForLoad(const std::string& text, uint32_t code, std::string& out);

/// A document printed under the code, as Corvane writes it: UTF-8 labelled
/// "utf-8"; a document held under any code but ENCODING_UTF8 is converted
/// from GB2312.
/// @returns 1, or 0 as convertXmlText fails.
int xmlTextForSave(const std::string& printed, uint32_t code, std::string& out);

#endif
