// Times the write-back of configuration files against the XML library's own
// parse of the same bytes, for bench/xml-write-back.sh. For each file:
//   - parse: TiXmlDocument::Parse of the file's bytes, detecting the encoding;
//   - open and close: XmlConfigureTool::open(path, ENCODING_UTF8, MODE_UPDATE)
//     and close(), which prints the document, checks that the print reads
//     back as printed and writes it over the file.
// Each is the best of RUNS. A write-back changes the file (references come
// back decoded), so every run opens a fresh copy of the original bytes,
// written beside it as FILE.work before the clock starts.
//
// usage: xml-write-back RUNS FILE...
// Prints one line per file: "<bytes> <parse s> <open s> <close s>".
// exit status: 0; 1 when a file cannot be read or written, or an open or a
// close fails (with the tool's reason); 2 for a wrong command line.

#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "text/EncodingCode.h"
#include "xml/XmlConfigureTool.h"

namespace
{
using Clock = std::chrono::steady_clock;

/// @returns the seconds that step took, or a negative number when it returned false.
double timed(const std::function<bool()>& step)
{
    const Clock::time_point start = Clock::now();
    const bool done = step();
    const std::chrono::duration<double> taken = Clock::now() - start;
    return done ? taken.count() : -1.0;
}

/// @returns true and the file's bytes in text.
bool readWhole(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    return in.good() || in.eof();
}

bool writeWhole(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out.flush());
}

struct Times
{
    double parse = 1e9;
    double open = 1e9;
    double close = 1e9;
};

bool fail(const std::string& what)
{
    fprintf(stderr, "xml-write-back: %s\n", what.c_str());
    return false;
}

/// Keeps in best the shortest of each step over runs. @returns false, saying why, when one failed.
bool measure(const std::string& path, const std::string& text, int runs, Times& best)
{
    const std::string work = path + ".work";
    for (int run = 0; run < runs; ++run) {
        TiXmlDocument document;
        const double parse = timed([&] {
            document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
            return !document.Error();
        });
        if (parse < 0)
            return fail(path + ": the library does not parse it: " + document.ErrorDesc());
        if (!writeWhole(work, text))
            return fail("cannot write " + work);
        XmlConfigureTool tool;
        const double open = timed([&] { return tool.open(work, ENCODING_UTF8, XmlConfigureTool::MODE_UPDATE) == 1; });
        if (open < 0)
            return fail(work + ": open failed: " + tool.getFailureReason());
        const double close = timed([&] { return tool.close() == 1; });
        if (close < 0)
            return fail(work + ": close failed: " + tool.getFailureReason());
        best.parse = std::min(best.parse, parse);
        best.open = std::min(best.open, open);
        best.close = std::min(best.close, close);
    }
    std::remove(work.c_str());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 2 ? atoi(argv[1]) : 0;
    if (runs < 1) {
        fprintf(stderr, "usage: xml-write-back RUNS FILE...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        std::string text;
        if (!readWhole(argv[i], text)) {
            fail(std::string("cannot read ") + argv[i]);
            return 1;
        }
        Times best;
        if (!measure(argv[i], text, runs, best))
            return 1;
        printf("%zu %.6f %.6f %.6f\n", text.size(), best.parse, best.open, best.close);
        fflush(stdout);
    }
    return 0;
}
