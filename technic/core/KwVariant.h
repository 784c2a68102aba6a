#ifndef KW_VARIANT_H
#define KW_VARIANT_H

// The deliverables carry three copies of the framework library that differ in
// a few places. Each copy is a static library built with KW_VARIANT set to one
// of these groups; code asks KwVariant, never KW_VARIANT itself.
#define KW_VARIANT_WARN 1   // Pelorin, Siltane
#define KW_VARIANT_NAMED 2  // Trellisk, Corvane, Feravon
#define KW_VARIANT_LEGACY 3 // Drovask

#ifndef KW_VARIANT
#error "KW_VARIANT must name the deliverable group this library is built for"
#endif

// Corvane alone compiles the configuration tool's two sources (XmlConfigureTool,
// XmlFile) once more with KW_CONVERTING_XML_TOOL=1 and links those objects
// ahead of its technic_named; every library variant builds them with 0.
#ifndef KW_CONVERTING_XML_TOOL
#define KW_CONVERTING_XML_TOOL 0
#endif

struct KwVariant
{
    /// The pointer pool warns on every add and remove past 19000 records.
    static constexpr bool poolWarnings = KW_VARIANT == KW_VARIANT_WARN;
    /// The pointer pool counts live records per type name and reports them on overflow.
    static constexpr bool poolNames = KW_VARIANT == KW_VARIANT_NAMED;
    /// Framework diagnostics are gated by the process-wide print switch.
    static constexpr bool printSwitch = KW_VARIANT == KW_VARIANT_NAMED;
    /// The older KwMutex: no key in its lock text, unlocking a broken mutex returns -2.
    static constexpr bool legacyMutex = KW_VARIANT == KW_VARIANT_LEGACY;
    /// The memory history records the process id instead of the thread id.
    static constexpr bool historyByProcess = KW_VARIANT == KW_VARIANT_LEGACY;
    /// Drovask's older copy of the XML library: its locked load and save sit at other source lines.
    static constexpr bool legacyXmlLibrary = KW_VARIANT == KW_VARIANT_LEGACY;
    /// The XML library copy of Trellisk, Corvane and Feravon: its stream load and save sit a few lines lower.
    static constexpr bool namedXmlLibrary = KW_VARIANT == KW_VARIANT_NAMED;
    /// Siltane's copy of the machine-information parser: its read and write sit four lines lower.
    static constexpr bool siltaneSystemInfoParser = KW_VARIANT == KW_VARIANT_WARN;
    /// XmlFile opens configuration files by their UTF-8 path converted to a wide name (File::openUtf8).
    static constexpr bool wideNameXmlFiles = KW_VARIANT == KW_VARIANT_NAMED;
    /// Corvane's converting configuration tool: a load converts the text from
    /// the charset it is in (GB2312 or UTF-8) to the code asked for, a save
    /// writes UTF-8, and string properties keep what survives a conversion to
    /// the other charset and back (xml_text_charset.h, encoding_convert.h).
    static constexpr bool convertingXmlTool = KW_CONVERTING_XML_TOOL != 0;
};

#endif
