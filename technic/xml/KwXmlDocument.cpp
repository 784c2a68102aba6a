#include "xml/KwXmlDocument.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "core/KwMutexGuard.h"
#include "core/KwNew.h"
#include "core/KwVariant.h"
#include "core/PrintSwitch.h"
#include "io/AtomicFileWriter.h"
#include "io/File.h"
#include "io/FileLock.h"
#include "text/EncodingCode.h"
#include "text/LabelCharset.h"
#include "text/utf8_check.h"
#include "xml/TextInLabelCharset.h"
#include "xml/xml_write_check.h"

namespace
{
// Source name and lines of this library copy at its lock and allocation call
// sites; they appear in file-lock failure texts and in the memory history.
constexpr const char* SOURCE = "tinyxml";

struct CallSiteLines
{
    int m_nLoadByName;
    int m_nLoadStream;
    int m_nLoadBuffer;
    int m_nSaveStream;
};

constexpr CallSiteLines callSiteLines()
{
    if (KwVariant::legacyXmlLibrary)
        return {948, 978, 1030, 1115};
    if (KwVariant::namedXmlLibrary)
        return {952, 986, 1039, 1214};
    return {952, 982, 1034, 1206};
}
constexpr CallSiteLines LINES = callSiteLines();

constexpr int FILE_LOCK_WRITE = 1;
constexpr const char* UTF8_LABEL = "utf-8";

bool isRegularFile(FILE* stream)
{
    struct stat status{};
    return stream != nullptr && fstat(fileno(stream), &status) == 0 && S_ISREG(status.st_mode);
}

// Holds a FileLock for one scope; the unlock is made on every way out.
class HeldFileLock
{
public:
    HeldFileLock(FILE* stream, int mode, int line) : m_lock(fileno(stream), mode), m_nLine(line)
    {
        m_lock.lock(SOURCE, m_nLine);
    }
    ~HeldFileLock() noexcept(false) { m_lock.unlock(SOURCE, m_nLine); }
    HeldFileLock(const HeldFileLock&) = delete;
    HeldFileLock& operator=(const HeldFileLock&) = delete;

private:
    FileLock m_lock;
    int m_nLine;
};

// One way in which a parse can misread a content, and whether it misreads
// a value or an element text (then the content must not be used at all).
struct Misreading
{
    bool m_bFound;
    bool m_bOfValue;
    const char* m_pReason;
};

// Every way, in the order in which a reason is given: misread values first,
// as they alone refuse a configuration text's load, which gives their reason.
std::array<Misreading, 11> misreadingsOf(const XmlParseScan::Findings& misread)
{
    return {{
        {misread.m_bMisspeltReference, true, "a character reference is not spelt as XML spells one"},
        {misread.m_bNamesNoCharacter, true, "a character reference names no character"},
        {misread.m_bReferenceInDeclaration, true, "its declaration holds a character reference"},
        {misread.m_bCutsReference, true, "a character reference above 0x7F would be held as a byte it does not name"},
        {misread.m_bNoCharset, true, "its declaration names no charset a file can be read in"},
        {misread.m_bLacksCharacter, true,
         "a character reference names a character that its declared charset does not have"},
        {misread.m_bJoinsNeighbours, true,
         "a character reference would read back as other characters with the bytes beside it"},
        {misread.m_bInstructionAsDeclaration, false,
         "a processing instruction was read as a declaration, its text lost"},
        {misread.m_bEndsInstructionEarly, false,
         "a processing instruction was read as ending at a '>' before its \"?>\""},
        {misread.m_bEndsCDataInsideCharacter, false, "a CDATA section was read as ending inside a character"},
        {misread.m_bLeavesOutText, false, "its reading left out bytes of the file"},
    }};
}

// The first declaration among node and its later siblings; null when none.
template <typename Node>
auto firstDeclarationFrom(Node* node) -> decltype(node->ToDeclaration())
{
    for (; node != nullptr; node = node->NextSibling()) {
        if (auto* declaration = node->ToDeclaration())
            return declaration;
    }
    return nullptr;
}

// What the library is to read, and how. Where a reading that is not UTF-8
// would cut character references above 0x7F, the text with them put in as
// the bytes of the charset its label names (inCharset), when that charset has
// them all and reads what holds them with each in its place; where it does
// not, an ASCII text read as UTF-8 instead; otherwise the text as it stands,
// and findings says what the reading misreads. A text marked as UTF-8, or
// labelled UTF-8 or not at all, has no such charset.
struct TextToRead
{
    const char* m_pText;
    TiXmlEncoding m_eEncoding;
    bool m_bAsciiAsUtf8; // an ASCII text held as UTF-8 in place of its label's charset
};

TextToRead textToRead(const char* text, TiXmlEncoding encoding, const XmlParseScan::Result& scanned,
                      bool markedUtf8, std::optional<TextInLabelCharset>& inCharset,
                      XmlParseScan::Findings& findings)
{
    TextToRead read{text, encoding, false};
    const bool labelledLegacy =
        !markedUtf8 && scanned.m_bDeclared && !XmlParseScan::namesUtf8(scanned.m_strLabel.c_str());
    if (!labelledLegacy) {
        findings.m_bCutsReference = !scanned.m_references.empty();
        return read;
    }
    if (scanned.m_references.empty() && scanned.m_cdata.empty())
        return read;
    inCharset.emplace(scanned.m_strLabel);
    findings.m_bEndsCDataInsideCharacter = !inCharset->cdataEndsAtCharacters(text, scanned);
    if (scanned.m_references.empty())
        return read;
    using Outcome = TextInLabelCharset::Outcome;
    const Outcome outcome = inCharset->build(text, scanned, KwXmlDocument::PARSE_PADDING);
    if (outcome == Outcome::BUILT) {
        read.m_pText = inCharset->text();
    } else if (outcome == Outcome::JOINS_NEIGHBOURS) {
        findings.m_bJoinsNeighbours = true;
    } else if (isAscii(text, std::strlen(text))) {
        // An ASCII text reads the same in UTF-8, which has every character.
        read.m_eEncoding = TIXML_ENCODING_UTF8;
        read.m_bAsciiAsUtf8 = true;
    } else if (outcome == Outcome::NO_CHARSET) {
        findings.m_bNoCharset = true;
    } else {
        findings.m_bLacksCharacter = true;
    }
    return read;
}

// Writes the text to the stream under the exclusive file lock that the
// library's save takes, flushed before the unlock.
// @returns 1 when the stream shows no error after the flush, else 0.
int writeLocked(FILE* stream, const std::string& text)
{
    HeldFileLock lock(stream, FILE_LOCK_WRITE, LINES.m_nSaveStream);
    fwrite(text.data(), 1, text.size(), stream);
    fflush(stream);
    return ferror(stream) == 0 ? 1 : 0;
}
} // namespace

std::string KwXmlDocument::parseCopy(const char* text, size_t length)
{
    std::string copy;
    copy.reserve(length + PARSE_PADDING);
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '\r')
            continue;
        copy.append(text + start, i - start);
        copy += '\n';
        if (i + 1 < length && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    copy.append(text + start, length - start);
    copy.append(PARSE_PADDING, '\0');
    return copy;
}

bool KwXmlDocument::parseCopyOf(const char* text, size_t length, TiXmlEncoding encoding, std::string* parsed)
{
    // The library reads up to the first NUL byte. NUL padding after the text
    // is nothing; any other byte there is part of the text that it leaves out.
    const auto* nul = static_cast<const char*>(memchr(text, '\0', length));
    const size_t shown = nul == nullptr ? length : static_cast<size_t>(nul - text);
    const bool leftOut = std::any_of(text + shown, text + length, [](char c) { return c != '\0'; });
    const std::string copy = parseCopy(text, shown);
    parsePadded(copy.c_str(), nullptr, encoding, leftOut, parsed);
    return !Error();
}

bool KwXmlDocument::LoadMem(const char* text, TiXmlEncoding encoding)
{
    return loadText(text, text == nullptr ? 0 : strlen(text), encoding, nullptr);
}

bool KwXmlDocument::LoadMem(const std::string& text, TiXmlEncoding encoding)
{
    return loadText(text.data(), text.size(), encoding, nullptr);
}

bool KwXmlDocument::LoadMem(const std::string& text, TiXmlEncoding encoding, std::string& parsed)
{
    parsed.clear();
    return loadText(text.data(), text.size(), encoding, &parsed);
}

bool KwXmlDocument::loadText(const char* text, size_t length, TiXmlEncoding encoding, std::string* parsed)
{
    Clear();
    location.Clear();
    ClearError();
    if (length == 0) {
        SetError(TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    return parseCopyOf(text, length, encoding, parsed);
}

const char* KwXmlDocument::Parse(const char* text, TiXmlParsingData* data, TiXmlEncoding encoding)
{
    if (text == nullptr)
        return TiXmlDocument::Parse(text, data, encoding);
    // The library reads past the terminating NUL of a text that ends inside
    // a multi-byte sequence: it gets a padded copy, as every parse here.
    const size_t length = strlen(text);
    std::string copy(text, length);
    copy.append(PARSE_PADDING, '\0');
    const char* end = parsePadded(copy.c_str(), data, encoding);
    if (end == nullptr)
        return nullptr;
    return text + std::min(static_cast<size_t>(end - copy.c_str()), length);
}

const char* KwXmlDocument::parsePadded(const char* text, TiXmlParsingData* data, TiXmlEncoding encoding,
                                       bool leftOutAfter, std::string* parsedText)
{
    // The library reads a byte-order mark only when it detects: a legacy
    // reading would stop at it, and so steps over it here. The text is then
    // UTF-8 by its mark, whatever its declaration says.
    const bool detecting = encoding == TIXML_ENCODING_UNKNOWN;
    const bool markedUtf8 = startsWithUtf8Bom(text);
    const size_t skipped = markedUtf8 && encoding == TIXML_ENCODING_LEGACY ? UTF8_BOM_LENGTH : 0;
    const char* start = text + skipped;
    // The library would need one call level per level of nesting.
    const XmlParseScan::Result scanned = XmlParseScan::scan(start, encoding, MAX_NESTING);
    if (scanned.m_findings.m_bTooDeep) {
        ClearError();
        SetError(TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, encoding);
        return nullptr;
    }
    XmlParseScan::Findings findings = scanned.m_findings;
    findings.m_bLeavesOutText = findings.m_bLeavesOutText || leftOutAfter;
    std::optional<TextInLabelCharset> inCharset;
    const TextToRead read = textToRead(start, encoding, scanned, markedUtf8, inCharset, findings);
    if (parsedText != nullptr)
        *parsedText = read.m_pText;
    // The library appends what it parses to the children already there.
    TiXmlNode* lastOld = LastChild();
    const char* end = TiXmlDocument::Parse(read.m_pText, data, read.m_eEncoding);
    TiXmlNode* firstNew = lastOld == nullptr ? FirstChild() : lastOld->NextSibling();
    // What the parse read stays in the document also when it stopped with
    // an error; so does what it misread.
    if (firstNew != nullptr) {
        m_reading.m_misread.merge(findings);
        takeLabel(scanned, read.m_bAsciiAsUtf8, firstNew);
    }
    // The library itself records the mark only where it detects.
    m_reading.m_bWithBom = m_reading.m_bWithBom || markedUtf8;
    if (detecting)
        detectEncoding(markedUtf8 || read.m_bAsciiAsUtf8, firstNew);
    if (end == nullptr)
        return nullptr;
    const size_t stopped = static_cast<size_t>(end - read.m_pText);
    return start + (read.m_pText == start ? stopped : inCharset->originalOffset(stopped));
}

// The label the content is held in is the one its reading took, once: an
// ASCII text held as UTF-8 in place of its label's charset gets the label
// "utf-8" in its declaration too, so that every save describes its bytes.
void KwXmlDocument::takeLabel(const XmlParseScan::Result& scanned, bool asciiAsUtf8, TiXmlNode* firstNew)
{
    if (!scanned.m_bDeclared || m_reading.m_bDeclared)
        return;
    m_reading.m_bDeclared = true;
    m_reading.m_strLabel = asciiAsUtf8 ? UTF8_LABEL : scanned.m_strLabel;
    if (!asciiAsUtf8)
        return;
    if (TiXmlDeclaration* declaration = firstDeclarationFrom(firstNew))
        SetEncoding(*declaration, UTF8_LABEL);
}

const char* KwXmlDocument::WhyNoMarkup(const std::string& text)
{
    const size_t start = startsWithUtf8Bom(text.c_str()) ? UTF8_BOM_LENGTH : 0;
    return text.find_first_not_of(" \t\n\r\v\f", start) == std::string::npos ? "it is empty" : "its text is not XML";
}

void KwXmlDocument::Clear()
{
    TiXmlDocument::Clear();
    m_reading = Reading();
}

bool KwXmlDocument::MisreadValue() const
{
    for (const Misreading& misreading : misreadingsOf(m_reading.m_misread)) {
        if (misreading.m_bFound && misreading.m_bOfValue)
            return true;
    }
    return false;
}

const char* KwXmlDocument::MisreadReason() const
{
    for (const Misreading& misreading : misreadingsOf(m_reading.m_misread)) {
        if (misreading.m_bFound)
            return misreading.m_pReason;
    }
    return nullptr;
}

// A text read as UTF-8 whatever its declaration says (by a byte-order mark,
// or ASCII in place of its label's charset) is UTF-8; otherwise the first
// declaration among the new top-level nodes decides, as it decided how the
// library read the rest of the text.
void KwXmlDocument::detectEncoding(bool readAsUtf8, const TiXmlNode* firstNewNode)
{
    m_reading.m_nDetectedEncoding = readAsUtf8 ? DETECTED_UTF8 : DETECTED_NONE;
    if (readAsUtf8)
        return;
    if (const TiXmlDeclaration* declaration = firstDeclarationFrom(firstNewNode))
        m_reading.m_nDetectedEncoding = XmlParseScan::namesUtf8(declaration->Encoding()) ? DETECTED_UTF8 : DETECTED_OTHER;
}

int KwXmlDocument::PrintToString(std::string& out) const
{
    TiXmlPrinter printer;
    printer.SetIndent("\t");
    printer.SetLineBreak("\n");
    if (!Accept(&printer))
        return 0;
    out = printer.Str();
    return 1;
}

TiXmlDeclaration* KwXmlDocument::FirstDeclaration()
{
    return firstDeclarationFrom(FirstChild());
}

const TiXmlDeclaration* KwXmlDocument::FirstDeclaration() const
{
    return firstDeclarationFrom(FirstChild());
}

TiXmlEncoding KwXmlDocument::EncodingOfCode(uint32_t code)
{
    return code == ENCODING_UTF8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
}

void KwXmlDocument::SetEncoding(TiXmlDeclaration& declaration, const char* encoding)
{
    // The library has no setter; assignment replaces the texts and leaves the
    // node's links in the tree alone.
    const TiXmlDeclaration replacement(declaration.Version(), encoding == nullptr ? "" : encoding,
                                       declaration.Standalone());
    declaration = replacement;
}

bool KwXmlDocument::LoadFile(const char* path, TiXmlEncoding encoding)
{
    KwMutexGuard guard(m_mutex, SOURCE, LINES.m_nLoadByName);
    ClearError();
    if (path == nullptr) {
        SetError(TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    SetValue(path);
    // A folder, a FIFO or a device fails here as a missing file does.
    File file;
    if (file.open(path, File::READ, File::Accept::REGULAR_ONLY) == 0) {
        SetError(TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        if (kwShouldPrint())
            printf("TiXmlFOpen(%s) is NULL\n", path);
        return false;
    }
    return LoadFile(file.getHandle(), encoding);
}

bool KwXmlDocument::LoadFile(FILE* stream, TiXmlEncoding encoding)
{
    ClearError();
    // Only a regular file has a size: seek and tell give a folder on some
    // file systems a size of 2^63-1, and a pipe none.
    if (!isRegularFile(stream)) {
        SetError(TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    HeldFileLock lock(stream, FileLock::MODE_READ, LINES.m_nLoadStream);
    return loadLockedStream(stream, encoding);
}

bool KwXmlDocument::LoadFile(TiXmlEncoding encoding)
{
    const std::string path = ValueStr();
    return LoadFile(path.c_str(), encoding);
}

bool KwXmlDocument::LoadFile(const std::string& path, TiXmlEncoding encoding)
{
    return LoadFile(path.c_str(), encoding);
}

bool KwXmlDocument::loadLockedStream(FILE* stream, TiXmlEncoding encoding)
{
    Clear();
    location.Clear();
    long size = 0;
    if (fseek(stream, 0, SEEK_END) == 0)
        size = ftell(stream);
    if (fseek(stream, 0, SEEK_SET) != 0 || size < 1) {
        SetError(TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    const size_t length = static_cast<size_t>(size);
    std::unique_ptr<char[]> buffer(new (SOURCE, LINES.m_nLoadBuffer) char[length + 1]);
    if (fread(buffer.get(), length, 1, stream) != 1) {
        SetError(TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    buffer[length] = '\0';
    return parseCopyOf(buffer.get(), length, encoding);
}

bool KwXmlDocument::printForSave(std::string& text) const
{
    // The library prints to a FILE only: a memory stream collects the text.
    char* buffer = nullptr;
    size_t size = 0;
    bool printed = false;
    {
        std::unique_ptr<FILE, decltype(&fclose)> stream(open_memstream(&buffer, &size), &fclose);
        if (stream) {
            if (m_reading.m_bWithBom)
                fwrite(UTF8_BOM, 1, UTF8_BOM_LENGTH, stream.get());
            TiXmlDocument::Print(stream.get(), 0);
            printed = fflush(stream.get()) == 0 && ferror(stream.get()) == 0;
        }
    }
    // The buffer outlives its stream, and holds the whole text once it is closed.
    const std::unique_ptr<char, decltype(&free)> owned(buffer, &free);
    if (printed)
        text.assign(buffer, size);
    return printed;
}

bool KwXmlDocument::readsBackAsPrinted(const std::string& text)
{
    // Read as a load of the file reads it: line ends normalised, the
    // encoding detected from a byte-order mark or the declaration.
    KwXmlDocument again;
    std::string printedAgain;
    return again.parseCopyOf(text.data(), text.size(), TIXML_ENCODING_UNKNOWN) && again.printForSave(printedAgain) &&
           printedAgain == text;
}

bool KwXmlDocument::strictReadersTake(const std::string& text) const
{
    const TiXmlDeclaration* declaration = FirstDeclaration();
    const bool utf8 = m_reading.m_bWithBom || declaration == nullptr || XmlParseScan::namesUtf8(declaration->Encoding());
    if (!holdsOnlyXmlCharacters(text, utf8) || !declarationsCanBeWritten(*this))
        return false;
    if (utf8)
        return isWellFormedUtf8(text);
    // ASCII reads the same in every charset a label can name for a file.
    return isAscii(text.data(), text.size()) || LabelCharset(declaration->Encoding()).readsWhole(text);
}

int KwXmlDocument::SaveFile(FILE* stream) const
{
    std::string text;
    if (stream == nullptr || !printForSave(text))
        return 0;
    return writeLocked(stream, text);
}

void KwXmlDocument::Print(FILE* stream, int depth) const
{
    if (!isRegularFile(stream)) {
        TiXmlDocument::Print(stream, depth);
        return;
    }
    HeldFileLock lock(stream, FILE_LOCK_WRITE, LINES.m_nSaveStream);
    TiXmlDocument::Print(stream, depth);
    fflush(stream);
}

bool KwXmlDocument::SaveFile(const char* path) const
{
    // Some documents print as a text that parses differently or not at all
    // (a byte that takes the closing quote into a value, a declaration
    // printed without its entities), or that reads back the same only
    // because the reading lost something of the file (a processing
    // instruction that became a declaration, bytes left out): such a text
    // never replaces the file.
    std::string text;
    if (path == nullptr || !CanBePrintedAsRead() || !printForSave(text) || !readsBackAsPrinted(text) ||
        !strictReadersTake(text))
        return false;
    return writeFileAtomically(path, [&text](FILE* stream) { return writeLocked(stream, text) == 1; }) == 1;
}

bool KwXmlDocument::SaveFile() const
{
    return SaveFile(ValueStr().c_str());
}

bool KwXmlDocument::SaveFile(const std::string& path) const
{
    return SaveFile(path.c_str());
}
