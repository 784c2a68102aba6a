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
// Charsets are named as iconv knows them: "utf-8", "gb2312", "gbk",
// "gb18030". A text is read by the charset its label names: GBK and GB18030
// give some byte pairs other characters than GB2312 does (A1 A4 is U+00B7 in
// them, U+30FB in GB2312), so a text is never read as a charset it is not in.
//
// Plain functions without state (the XML layer's documents they parse are
// their own): any thread may call them. Results: 1 for success, 0 for a
// text that does not parse or a conversion that stopped early, which would
// lose the rest of the text; a failure says why in reason, in words to print
// after a file's name. Nothing is printed but "cd -1".

/// The charset a text is in: "utf-8" when its first declaration names UTF-8
/// or no encoding, or it begins with UTF-8's byte-order mark, and when it
/// has no declaration but its bytes are well-formed UTF-8 with multi-byte
/// sequences; "gb2312", "gbk" or "gb18030" when its declaration names that
/// charset (or "euc-cn", "cp936", the same charsets by other names);
/// "gb2312" for other texts without declaration, and for a text of ASCII
/// alone that declares another charset (ASCII is the same in all of them).
/// @returns 1 and the charset, or 0 when the text does not parse, or
/// declares another charset and holds bytes above 0x7F, whose characters
/// none of these charsets would read.
int detectXmlTextCharset(const std::string& text, std::string& charset, std::string& reason);

/// The text converted from the charset named from to that of code to, its
/// first declaration (where it has one) naming the new charset.
/// @returns 1, or 0 when not the whole text converted (bytes that from
/// does not read, or a character that the charset of to lacks), or the
/// result does not parse or would be printed without some of what it says
/// (an '&' that begins no entity, say; see KwXmlDocument::CanBePrintedAsRead).
int convertXmlText(const std::string& text, const std::string& from, uint32_t to, std::string& out,
                   std::string& reason);

/// The text as Corvane's tool holds it with the code: converted when its
/// charset is another; a text in GBK or GB18030 held under another code
/// than ENCODING_UTF8 goes through UTF-8 (see the .cpp).
/// @returns 1, or 0 as detectXmlTextCharset and convertXmlText fail.
int xmlTextForLoad(const std::string& text, uint32_t code, std::string& out, std::string& reason);

/// A document printed under the code, as Corvane writes it: UTF-8 labelled
/// "utf-8"; a document held under any code but ENCODING_UTF8 is converted
/// from GB2312.
/// @returns 1, or 0 as convertXmlText fails.
int xmlTextForSave(const std::string& printed, uint32_t code, std::string& out);

#endif
