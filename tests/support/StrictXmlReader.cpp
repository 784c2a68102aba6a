/*
 * Reads an XML text with libxml2 into a flat list of elements in document order, each with its
 * depth, tag, attributes and character data, and marks the reading not whole when libxml2 reports
 * an error, the text is not well-formed, holds a DOCTYPE, or puts UTF-8's byte-order mark before
 * another declared charset. readStrictXml holds an ErrorCapture for the parse, so libxml2's
 * reports reach an ErrorRecord that keeps the first one. strictXmlDifference compares two readings
 * element by element and returns a message naming the first difference, or an empty string when
 * they agree.
 */
#include "StrictXmlReader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlversion.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <strings.h>
#include <string>
#include <vector>

namespace
{
// libxml2 2.12 made the structured handler's error const.
#if LIBXML_VERSION >= 21200
using LibxmlError = const xmlError*;
#else
using LibxmlError = xmlErrorPtr;
#endif

/// What libxml2 reported during one parse.
struct ErrorRecord
{
    bool error = false;
    std::string first;

    // Keeps only the first message, so the failure names the earliest problem: notes "A" then "B"
    // leave first as "A".
    void note(const std::string& message)
    {
        if (!error)
            first = message;
        error = true;
    }
};

void recordStructuredError(void* context, LibxmlError error)
{
    // Warnings (an unknown version, say) do not keep a text from being read whole.
    if (error == nullptr || error->level < XML_ERR_ERROR)
        return;
    std::string message = error->message != nullptr ? error->message : "an error without message";
    // Trailing line breaks and spaces are cut so that the message stays on one line after "line N:
    // ".
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    // The context is the ErrorRecord that ErrorCapture registered.
    static_cast<ErrorRecord*>(context)->note("line " + std::to_string(error->line) + ": " + message);
}

// A few of libxml2's messages bypass the structured handler: each is taken
// for an error, and none is printed.
void recordGenericError(void* context, const char* /*format*/, ...)
{
    // The format and its arguments are ignored; only the fixed message is noted.
    static_cast<ErrorRecord*>(context)->note("a message of libxml2's generic channel");
}

/// Routes libxml2's error reports of this thread to the record while it lives.
class ErrorCapture
{
public:
    // Saves the handlers and contexts in force before replacing them, so the destructor puts back
    // whatever was set outside.
    explicit ErrorCapture(ErrorRecord& record)
        : m_structured(xmlStructuredError), m_structuredContext(xmlStructuredErrorContext),
          m_generic(xmlGenericError), m_genericContext(xmlGenericErrorContext)
    {
        xmlSetStructuredErrorFunc(&record, recordStructuredError);
        xmlSetGenericErrorFunc(&record, recordGenericError);
    }
    ~ErrorCapture()
    {
        xmlSetStructuredErrorFunc(m_structuredContext, m_structured);
        xmlSetGenericErrorFunc(m_genericContext, m_generic);
    }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

private:
    xmlStructuredErrorFunc m_structured;
    void* m_structuredContext;
    xmlGenericErrorFunc m_generic;
    void* m_genericContext;
};

std::string text(const xmlChar* value)
{
    return value == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(value));
}

std::string qualifiedName(const xmlNs* ns, const xmlChar* name)
{
    if (ns != nullptr && ns->prefix != nullptr)
        return text(ns->prefix) + ":" + text(name);
    return text(name);
}

/// Appends the element and, after it, its descendants in document order.
void readElement(const xmlDoc* document, const xmlNode* node, size_t depth, std::vector<StrictXmlElement>& out)
{
    // The index is taken because the recursive calls below can grow the vector and invalidate
    // references; the reference below lives only in its block, before any recursion.
    const size_t index = out.size();
    out.emplace_back();
    {
        StrictXmlElement& element = out[index];
        element.depth = depth;
        element.tag = qualifiedName(node->ns, node->name);
        // Namespace declarations come first, as xmlns attributes, then ordinary ones: <a
        // xmlns:p="u" p:x="1"> gives xmlns:p="u", then p:x="1".
        for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next)
            element.attributes.push_back(
                {ns->prefix != nullptr ? "xmlns:" + text(ns->prefix) : std::string("xmlns"), text(ns->href)});
        for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
            // Joins the attribute's child nodes into one allocated string, copied and then freed;
            // a null result becomes empty via text.
            xmlChar* value = xmlNodeListGetString(const_cast<xmlDoc*>(document), attribute->children, 1);
            element.attributes.push_back({qualifiedName(attribute->ns, attribute->name), text(value)});
            xmlFree(value);
        }
    }
    // Counts the child elements seen so far, placing each text run among them: <a>x<b/>y</a> gives
    // x after 0 and y after 1.
    size_t elementsBefore = 0;
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            readElement(document, child, depth + 1, out);
            ++elementsBefore;
        } else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            StrictXmlCharacterData data;
            data.cdata = child->type == XML_CDATA_SECTION_NODE;
            data.text = text(child->content);
            data.elementsBefore = elementsBefore;
            // The recursion may have moved the vector: index again.
            out[index].characterData.push_back(data);
        }
    }
}

bool hasDoctype(const xmlDoc* document)
{
    if (document->intSubset != nullptr || document->extSubset != nullptr)
        return true;
    for (const xmlNode* child = document->children; child != nullptr; child = child->next) {
        if (child->type == XML_DTD_NODE)
            return true;
    }
    return false;
}

/// XML holds it an error for a text to be in another charset than its
/// declaration names; libxml2 (2.9) reads a text that begins with UTF-8's
/// byte-order mark by the declaration's charset all the same.
bool utf8MarkBeforeAnotherCharset(const std::string& bytes, const xmlDoc* document)
{
    // A text shorter than three bytes does not compare equal, so it is never taken for a marked
    // one.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") != 0 || document->encoding == nullptr)
        return false;
    const char* name = reinterpret_cast<const char*>(document->encoding);
    return strcasecmp(name, "UTF-8") != 0 && strcasecmp(name, "UTF8") != 0;
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/// White-space runs as one space, none at either end.
std::string condensed(const std::string& value)
{
    // Leading runs are dropped by the empty check and trailing runs are never written, since a
    // space is only added before a following character: "  a \n b  " gives "a b".
    std::string out;
    bool space = false;
    for (const char c : value) {
        if (isXmlSpace(c)) {
            space = true;
            continue;
        }
        if (space && !out.empty())
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

/// TAB, LF and CR as a space.
std::string spacesForBreaks(const std::string& value)
{
    // Each break becomes one space with no runs merged: "a\t\nb" gives "a  b".
    std::string out = value;
    for (char& c : out) {
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    }
    return out;
}

/// The element's character data as the layer holds it (see the header):
/// text condensed, blank text left out, neighbouring text runs joined.
std::vector<StrictXmlCharacterData> asHeld(const std::vector<StrictXmlCharacterData>& data)
{
    std::vector<StrictXmlCharacterData> out;
    for (const StrictXmlCharacterData& item : data) {
        // CDATA stays verbatim and is never joined with neighbours.
        if (item.cdata) {
            out.push_back(item);
            continue;
        }
        const std::string value = condensed(item.text);
        if (value.empty())
            continue;
        // Runs with no element between them are joined with one space: "a", a skipped comment,
        // then "b", both after 0 elements, give "a b"; a CDATA item between keeps them apart.
        if (!out.empty() && !out.back().cdata && out.back().elementsBefore == item.elementsBefore) {
            out.back().text += ' ' + value;
            continue;
        }
        StrictXmlCharacterData held = item;
        held.text = value;
        out.push_back(held);
    }
    return out;
}

std::string quoted(const std::string& value)
{
    return "\"" + escapedForMessage(value) + "\"";
}

std::string describe(const StrictXmlCharacterData& data)
{
    return std::string(data.cdata ? "CDATA " : "text ") + quoted(data.text) + " after " +
           std::to_string(data.elementsBefore) + " child elements";
}

std::string elementDifference(const StrictXmlElement& expected, const StrictXmlElement& actual)
{
    // Depth and tag are checked first; attributes are then compared by position, so their order
    // matters.
    if (expected.depth != actual.depth || expected.tag != actual.tag)
        return "expected <" + expected.tag + "> at depth " + std::to_string(expected.depth) + ", got <" + actual.tag +
               "> at depth " + std::to_string(actual.depth);
    // Iterating to the longer list reports a missing or extra attribute at the first position past
    // the shorter one.
    const size_t attributes = std::max(expected.attributes.size(), actual.attributes.size());
    for (size_t i = 0; i < attributes; ++i) {
        const std::string where = "attribute " + std::to_string(i + 1) + ": ";
        if (i >= actual.attributes.size())
            return where + "expected " + expected.attributes[i].name + "=" + quoted(expected.attributes[i].value) +
                   ", got none";
        if (i >= expected.attributes.size())
            return where + "expected none, got " + actual.attributes[i].name + "=" +
                   quoted(actual.attributes[i].value);
        const StrictXmlAttribute& want = expected.attributes[i];
        const StrictXmlAttribute& got = actual.attributes[i];
        if (want.name != got.name || spacesForBreaks(want.value) != spacesForBreaks(got.value))
            return where + "expected " + want.name + "=" + quoted(want.value) + ", got " + got.name + "=" +
                   quoted(got.value);
    }
    // Both sides are normalised the same way before the character data are compared.
    const std::vector<StrictXmlCharacterData> want = asHeld(expected.characterData);
    const std::vector<StrictXmlCharacterData> got = asHeld(actual.characterData);
    const size_t data = std::max(want.size(), got.size());
    for (size_t i = 0; i < data; ++i) {
        const std::string where = "character data " + std::to_string(i + 1) + " (as held): ";
        if (i >= got.size())
            return where + "expected " + describe(want[i]) + ", got none";
        if (i >= want.size())
            return where + "expected none, got " + describe(got[i]);
        if (want[i].cdata != got[i].cdata || want[i].text != got[i].text ||
            want[i].elementsBefore != got[i].elementsBefore)
            return where + "expected " + describe(want[i]) + ", got " + describe(got[i]);
    }
    return "";
}
} // namespace

StrictXmlReading readStrictXml(const std::string& bytes)
{
    // The static's initialiser runs once per process, so xmlInitParser is called once.
    static const bool initialised = (xmlInitParser(), true);
    (void)initialised;

    StrictXmlReading reading;
    // xmlCtxtReadMemory takes the length as an int.
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        reading.failure = "too long for libxml2";
        return reading;
    }
    ErrorRecord errors;
    {
        // The capture lives until the context is freed, so reports from the whole parse and
        // cleanup are recorded before the old handlers return.
        const ErrorCapture capture(errors);
        xmlParserCtxtPtr context = xmlNewParserCtxt();
        if (context == nullptr) {
            reading.failure = "libxml2 made no parser";
            return reading;
        }
        // No encoding given: the byte-order mark or the declaration names it.
        // Neither recovery nor entity substitution nor a network fetch.
        xmlDocPtr document = xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), "file.xml",
                                               nullptr, XML_PARSE_NONET);
        if (document == nullptr)
            errors.note("libxml2 made no document");
        else if (!context->wellFormed)
            errors.note("libxml2 found the text not well-formed");
        if (document != nullptr) {
            if (hasDoctype(document))
                errors.note("the document has a DOCTYPE");
            if (utf8MarkBeforeAnotherCharset(bytes, document))
                errors.note("UTF-8's byte-order mark before a declaration of " + text(document->encoding));
            // Only element children of the document node are walked, at depth 0; top-level
            // comments and processing instructions are skipped.
            for (const xmlNode* child = document->children; child != nullptr; child = child->next) {
                if (child->type == XML_ELEMENT_NODE)
                    readElement(document, child, 0, reading.elements);
            }
            xmlFreeDoc(document);
        }
        xmlFreeParserCtxt(context);
    }
    // The reading is whole exactly when nothing was noted.
    reading.whole = !errors.error;
    reading.failure = errors.first;
    return reading;
}

std::string strictXmlDifference(const StrictXmlReading& expected, const StrictXmlReading& actual)
{
    // An unreadable expected text is reported before the actual one.
    if (!expected.whole)
        return "the expected text was not read whole: " + expected.failure;
    if (!actual.whole)
        return "the text was not read whole: " + actual.failure;
    // The common prefix is compared first, so a mismatch within it wins over a count difference:
    // with 3 expected, 2 actual and the first two equal, element 3 is reported missing.
    const size_t elements = std::min(expected.elements.size(), actual.elements.size());
    for (size_t i = 0; i < elements; ++i) {
        const std::string difference = elementDifference(expected.elements[i], actual.elements[i]);
        if (!difference.empty())
            return "element " + std::to_string(i + 1) + " <" + expected.elements[i].tag + ">: " + difference;
    }
    if (expected.elements.size() > elements)
        return "expected " + std::to_string(expected.elements.size()) + " elements, got " +
               std::to_string(actual.elements.size()) + ": element " + std::to_string(elements + 1) + " <" +
               expected.elements[elements].tag + "> is missing";
    if (actual.elements.size() > elements)
        return "expected " + std::to_string(expected.elements.size()) + " elements, got " +
               std::to_string(actual.elements.size()) + ": element " + std::to_string(elements + 1) + " <" +
               actual.elements[elements].tag + "> is more";
    return "";
}

std::string escapedForMessage(const std::string& value)
{
    std::string out;
    for (const char c : value) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Printable ASCII except the backslash stays; the backslash itself becomes \x5C so every
        // escape is unambiguous, and a newline becomes \x0A.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += c;
        } else {
            char hex[8];
            // Eight bytes hold the four characters of \xNN and the terminator.
            snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out;
}
