#ifndef KW_XML_DOCUMENT_H
#define KW_XML_DOCUMENT_H

#include <tinyxml.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/KwMutex.h"
#include "xml/XmlParseScan.h"

// The XML library's document with what the framework adds around it:
// parsing a text held in memory, the encoding that the last detecting parse
// found, printing into a string, setting a declaration's encoding, and
// loading and saving files under the document mutex and an advisory file
// lock (FileLock, shared for loads, exclusive for saves). The saves by path
// replace a file only with a text that loads again as the same document.
//
// Every parse here reads a copy of the text that is followed by NUL padding,
// so the library cannot read past it when the text ends inside a multi-byte
// sequence; loads also normalise its line ends (CR LF and lone CR become
// LF). A text nested deeper than MAX_NESTING fails as a parse error before
// the library sees it.
//
// Every character of a text is held in the text's own charset, whether the
// text spells it as bytes or as a character reference. This is the one place
// that rule is decided:
// - the UTF-8 reading holds the bytes as they stand and decodes each
//   reference to UTF-8;
// - a reading that is not UTF-8 (legacy, or a detecting parse whose
//   declaration names another charset) holds the bytes as they stand, byte
//   for byte; where the library would cut a reference above 0x7F to its low
//   byte (in a value or an element text) the reference is held as the bytes
//   of the charset that the text's first declaration names (LabelCharset):
//   "&#x4E2D;" as D6 D0 in a gb2312 text, when that charset reads the value
//   or text that holds it as whole characters with that one in its place
//   (JoinsNeighbours otherwise). A text that names UTF-8, names no encoding,
//   has no declaration or begins with UTF-8's byte-order mark has no such
//   charset: there the reading cuts the reference (CutsReference). Where the
//   label's charset lacks the character of one of them, or the label names
//   no charset that can be used, an ASCII text is held as UTF-8 instead,
//   which has every character, and its declaration says "utf-8"; any other
//   text lacks it (LacksCharacter, NoCharset);
// - every reference is read by readCharacterReference, with the library's
//   extent: one not spelt as XML spells it (MisspeltReference), one that names
//   no character (namesCharacter: NamesNoCharacter) and one in a declaration
//   (ReferenceInDeclaration) are held by no reading as the text says;
// - references elsewhere (comments, CDATA sections, instructions, DOCTYPE,
//   unquoted values) are text that no reading decodes; a CDATA section is
//   checked in the label's charset for where it ends (EndsCDataInsideCharacter).
// A content read other than its text says in any of these ways must not be
// used (MisreadValue); the configuration tools refuse to open it. The names
// in parentheses are those of the findings (Misread, m_b...) that say so.
//
// The library's error positions (ErrorRow, ErrorCol) count the text as it
// parsed it, with references put in as bytes.
//
// The document mutex serialises the load by name between threads; the file
// lock serialises stream loads and saves between cooperating processes.
// Nothing else locks: a document is used by one thread at a time. Results
// follow the library (true/false) unless a line says otherwise; the library's
// error (ErrorDesc) tells why a load failed. A file-lock failure throws
// std::runtime_error out of the load or save. Only regular files are loaded.
//
// The library's loads and saves are not virtual: called through a
// TiXmlDocument&, its saves still print through Print, which takes the
// exclusive lock, but its loads read without lock and checks. Call them on
// the KwXmlDocument.
class KwXmlDocument : public TiXmlDocument
{
public:
    /// The values of GetEncoding: what a detecting parse found, not an
    /// encoding code of the configuration files (text/EncodingCode.h).
    static constexpr int DETECTED_NONE = 0;
    static constexpr int DETECTED_UTF8 = 1;
    static constexpr int DETECTED_OTHER = 2;

    KwXmlDocument() = default;

    using TiXmlDocument::Print;

    /// Replaces the content by the parse of a NUL-terminated text.
    /// @returns true when it parsed without error; false for an empty text
    /// ("Error document empty.") or a parse error.
    bool LoadMem(const char* text, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
    /// As above, for a text that may hold NUL bytes: the library reads up to
    /// the first, and more than NUL bytes after it are left out (LeftOutText).
    bool LoadMem(const std::string& text, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
    /// As above; parsed receives the text as the library parsed it: line
    /// ends normalised, a byte-order mark that a legacy reading steps over
    /// left out, references put in as the bytes of the text's charset (see
    /// above); up to the first NUL byte.
    bool LoadMem(const std::string& text, TiXmlEncoding encoding, std::string& parsed);

    /// Everything below that tells how the content was read belongs to the
    /// content: the parses that made it set it, and Clear (so every load)
    /// resets it.
    ///
    /// @returns what the detecting parse that made the content found:
    /// DETECTED_UTF8 for a UTF-8 byte-order mark, a declaration of UTF-8 (or
    /// of no encoding), or an ASCII text held as UTF-8 in place of its label's
    /// charset (see above); DETECTED_OTHER for any other declared encoding;
    /// DETECTED_NONE for a text without declaration and for a content that
    /// no detecting parse made.
    int GetEncoding() const { return m_reading.m_nDetectedEncoding; }
    /// @returns the encoding that the first declaration of the content
    /// names, as the reading took it, once: the label of the charset the
    /// content is held in ("utf-8" for an ASCII text held as UTF-8 in place
    /// of its label's charset); empty without declaration.
    const std::string& Label() const { return m_reading.m_strLabel; }

    /// What the parses that made the content misread, as XmlParseScan and
    /// the reading rule above find it. Each parse that added nodes adds what
    /// it found, also when it stopped with an error (the nodes it read stay
    /// in the document).
    const XmlParseScan::Findings& Misread() const { return m_reading.m_misread; }
    /// @returns true when a parse held a value or an element text as other
    /// than the text says (a reference misread in any of the ways of the
    /// reading rule above): such a content must not be used at all.
    bool MisreadValue() const;
    /// @returns true when the content can be printed as it was read: no
    /// parse misread it in any way (Misread). Both saves by path and the
    /// configuration tools' writes refuse a document that cannot.
    bool CanBePrintedAsRead() const { return MisreadReason() == nullptr; }
    /// @returns why the content cannot be printed as it was read, in words
    /// to print after a file's name (a misread value first); null when it can.
    const char* MisreadReason() const;
    /// Why a parse of the text found no markup at all, which the library
    /// calls "Error document empty." alike for both: @returns "it is empty"
    /// for white space alone (after a byte-order mark), else "its text is
    /// not XML".
    static const char* WhyNoMarkup(const std::string& text);
    /// Deletes every child, and with them all a parse learnt of how it read
    /// them. (TiXmlNode::Clear is not virtual: call it on the KwXmlDocument.)
    void Clear();

    /// Prints the document with one TAB per level and "\n" after each line.
    /// @returns 1 and the text in out, or 0 with out untouched.
    int PrintToString(std::string& out) const;

    /// Loads a file by path under the document mutex; the document's value
    /// becomes the path. @returns true on success; false when the path is
    /// not a regular file that opens ("TiXmlFOpen(%s) is NULL" printed), or
    /// the file is empty or does not parse.
    bool LoadFile(const char* path, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
    /// Loads the file named by the document's value. @returns as the load by path.
    bool LoadFile(TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
    /// @returns as the load by path.
    bool LoadFile(const std::string& path, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
    /// Loads the whole of an open stream under a shared file lock.
    /// @returns true on success; false for no stream or one that is not a
    /// regular file ("Failed to open file"), an empty file, a short read or
    /// a parse error.
    bool LoadFile(FILE* stream, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
    /// Replaces the file at path whole (see AtomicFileWriter) with the
    /// document as the stream save prints it, and only with a text that a
    /// load of the file (with encoding detection) reads as a document that
    /// prints the same text again and that strict readers take as it is
    /// (its label describes its bytes, XML allows its characters and
    /// declarations), and never when the document cannot be printed as it
    /// was read (CanBePrintedAsRead). @returns true on success; false, with
    /// the old file unchanged, for such a document, a text that would not
    /// read back so (some documents the library prints so that they parse
    /// differently or not at all, and an empty document), one that strict
    /// readers refuse (a control character set in a value, bytes set that
    /// are not in the charset of the label) or a failed write.
    bool SaveFile(const char* path) const;
    /// Saves to the file named by the document's value. @returns as the save by path.
    bool SaveFile() const;
    /// @returns as the save by path.
    bool SaveFile(const std::string& path) const;
    /// Prints the document (four spaces per level) to an open stream under an
    /// exclusive file lock, after a byte-order mark when the document was read
    /// with one; unlike the saves by path, whatever the text reads back as.
    /// @returns 1 when the stream shows no error after the flush, else 0.
    int SaveFile(FILE* stream) const;
    /// The library's print (four spaces per level); to a regular file under
    /// an exclusive file lock, flushed before the unlock, so that the
    /// library's own save reached through a TiXmlDocument& locks too.
    void Print(FILE* stream, int depth) const override;

    /// The library's parse of a padded copy of the text, with encoding
    /// detection when encoding is TIXML_ENCODING_UNKNOWN; the content is
    /// appended to what the document holds, as the library does. A text
    /// nested deeper than MAX_NESTING fails ("Error parsing Element.")
    /// before the library sees it. A legacy parse steps over a leading
    /// byte-order mark, at which the library would stop. The text is read as
    /// the reading rule above holds it. @returns where the parse stopped in
    /// the caller's text (not in a copy with references put in), as the
    /// library does.
    const char* Parse(const char* text, TiXmlParsingData* data = nullptr,
                      TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING) override;

    /// Deepest element nesting that a parse accepts (the root is at 1): far
    /// above any configuration file. The library parses each level one call
    /// deeper, so a text nested tens of thousands of levels deep would
    /// overflow the stack.
    static constexpr int MAX_NESTING = 256;

    /// The library's encoding for a text held under a configuration encoding
    /// code (text/EncodingCode.h): UTF-8 for ENCODING_UTF8, legacy bytes for
    /// any other code.
    static TiXmlEncoding EncodingOfCode(uint32_t code);
    /// Replaces the declaration's encoding text; its version and standalone
    /// texts and its place in the tree stay. A null text counts as "".
    static void SetEncoding(TiXmlDeclaration& declaration, const char* encoding);
    /// @returns the first declaration among the top-level nodes, or null when there is none.
    TiXmlDeclaration* FirstDeclaration();
    const TiXmlDeclaration* FirstDeclaration() const;

    /// The copy of length bytes of text that every parse here reads: line ends
    /// normalised, then NUL bytes up to PARSE_PADDING past the end of the text.
    static std::string parseCopy(const char* text, size_t length);
    /// NUL bytes that follow a parse copy: more than the longest sequence the
    /// library steps over in one go when a text ends inside it.
    static constexpr size_t PARSE_PADDING = 8;

private:
    /// The stream save's text: the byte-order mark when the document was
    /// read with one, then the library's print. @returns true and the text.
    bool printForSave(std::string& text) const;
    /// @returns true when the text, parsed as a load of a file holding it
    /// parses it, gives a document whose printForSave is the text again.
    static bool readsBackAsPrinted(const std::string& text);
    /// @returns true when strict readers take the text printed for a save
    /// as it is: its label (UTF-8 behind a byte-order mark or without a
    /// declaration) reads its bytes whole, it holds only characters XML
    /// allows, and its declarations are as XML allows them (xml_write_check.h).
    bool strictReadersTake(const std::string& text) const;
    bool loadLockedStream(FILE* stream, TiXmlEncoding encoding);
    /// Replaces the content by the parse of the length bytes of text, as the
    /// LoadMem calls do. @returns as they do.
    bool loadText(const char* text, size_t length, TiXmlEncoding encoding, std::string* parsed);
    /// Parses the length bytes of text, NUL bytes among them, as a load;
    /// parsed, when not null, receives the text as parsed.
    bool parseCopyOf(const char* text, size_t length, TiXmlEncoding encoding, std::string* parsed = nullptr);
    /// Parse of a text followed by PARSE_PADDING NUL bytes; leftOutAfter
    /// says that bytes the text does not show follow it (after a NUL), and
    /// parsed, when not null, receives the text as parsed.
    const char* parsePadded(const char* text, TiXmlParsingData* data, TiXmlEncoding encoding,
                            bool leftOutAfter = false, std::string* parsed = nullptr);
    void detectEncoding(bool readAsUtf8, const TiXmlNode* firstNewNode);
    /// Keeps the label of the first declaration that a parse read; an ASCII
    /// text held as UTF-8 has its declaration among the new nodes relabelled.
    void takeLabel(const XmlParseScan::Result& scanned, bool asciiAsUtf8, TiXmlNode* firstNew);

    /// What the parses that made the content learnt of how they read it.
    struct Reading
    {
        int m_nDetectedEncoding = DETECTED_NONE;
        // The library keeps its own byte-order-mark flag private, and sets
        // it only where it detects; this one every reading that meets a mark sets.
        bool m_bWithBom = false;
        bool m_bDeclared = false;
        std::string m_strLabel;
        XmlParseScan::Findings m_misread;
    };

    KwMutex m_mutex;
    Reading m_reading;
};

#endif
