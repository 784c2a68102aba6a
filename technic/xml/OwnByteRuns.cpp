#include "xml/OwnByteRuns.h"

#include <algorithm>

#include "text/utf8_check.h"

namespace
{
bool isAsciiByte(char c)
{
    return static_cast<unsigned char>(c) < 0x80;
}

/// The runs of bytes of 0x80 and above in a text, each as long as it goes, in order.
std::vector<std::string> nonAsciiRuns(const std::string& text)
{
    std::vector<std::string> runs;
    size_t start = 0;
    while (start < text.size()) {
        while (start < text.size() && isAsciiByte(text[start]))
            ++start;
        size_t end = start;
        while (end < text.size() && !isAsciiByte(text[end]))
            ++end;
        if (end > start)
            runs.push_back(text.substr(start, end - start));
        start = end;
    }
    return runs;
}

void note(OwnByteRuns::Bytes& kind, bool utf8)
{
    kind.m_bAny = true;
    kind.m_bAllUtf8 = kind.m_bAllUtf8 && utf8;
}
} // namespace

OwnByteRuns::OwnByteRuns() : m_nodes(1) {}

OwnByteRuns::OwnByteRuns(const std::string& text) : m_nodes(1)
{
    for (const std::string& run : nonAsciiRuns(text))
        addRun(run);
    linkFallbacks();
}

int OwnByteRuns::childOf(int node, unsigned char byte) const
{
    const auto& children = m_nodes[node].m_children;
    const auto child = std::lower_bound(children.begin(), children.end(), std::make_pair(byte, 0));
    return child != children.end() && child->first == byte ? child->second : NONE;
}

void OwnByteRuns::addRun(const std::string& run)
{
    int node = 0;
    for (const char c : run) {
        const auto byte = static_cast<unsigned char>(c);
        int child = childOf(node, byte);
        if (child == NONE) {
            child = static_cast<int>(m_nodes.size());
            m_nodes.emplace_back();
            auto& children = m_nodes[node].m_children;
            children.insert(std::lower_bound(children.begin(), children.end(), std::make_pair(byte, 0)),
                            std::make_pair(byte, child));
        }
        node = child;
    }
    if (m_nodes[node].m_nRun == NONE) {
        m_nodes[node].m_nRun = static_cast<int>(m_runs.size());
        m_runs.push_back(Run{0, isWellFormedUtf8(run)});
    }
    ++m_runs[m_nodes[node].m_nRun].m_nCount;
}

void OwnByteRuns::linkFallbacks()
{
    // Breadth first, so that every shorter node is linked before the ones
    // that fall back to it. The root's children fall back to the root.
    std::vector<int> queue{0};
    for (size_t next = 0; next < queue.size(); ++next) {
        const int parent = queue[next];
        for (const auto& [byte, child] : m_nodes[parent].m_children) {
            int fallback = 0;
            if (parent != 0) {
                int suffix = m_nodes[parent].m_nFallback;
                while (suffix != 0 && childOf(suffix, byte) == NONE)
                    suffix = m_nodes[suffix].m_nFallback;
                const int longest = childOf(suffix, byte);
                fallback = longest != NONE ? longest : 0;
            }
            Node& node = m_nodes[child];
            node.m_nFallback = fallback;
            node.m_nNextEnd = m_nodes[fallback].m_nRun != NONE ? fallback : m_nodes[fallback].m_nNextEnd;
            queue.push_back(child);
        }
    }
}

int OwnByteRuns::exactRun(const std::string& printed, size_t& steps) const
{
    int node = 0;
    for (const char c : printed) {
        ++steps;
        node = childOf(node, static_cast<unsigned char>(c));
        if (node == NONE)
            return NONE;
    }
    return m_nodes[node].m_nRun;
}

void OwnByteRuns::noteRunsEndingAt(int node, size_t index, Tally& tally, Origins& origins) const
{
    // The runs that end here, longest first. Each walk stops only at a run
    // looked at already for this printed run, so the shorter ones after that
    // one were looked at too.
    int end = m_nodes[node].m_nRun != NONE ? node : m_nodes[node].m_nNextEnd;
    while (end != NONE) {
        const int run = m_nodes[end].m_nRun;
        if (tally.m_seenIn[run] == index)
            return;
        tally.m_seenIn[run] = index;
        ++origins.m_nSteps;
        if (tally.m_left[run] > 0) {
            --tally.m_left[run];
            note(origins.m_own, m_runs[run].m_bUtf8);
        }
        end = m_nodes[end].m_nNextEnd;
    }
}

void OwnByteRuns::noteRunsInside(const std::string& printed, size_t index, Tally& tally, Origins& origins) const
{
    // The node is the longest end of what was read that begins a run; a byte
    // it has no child for falls back to shorter ends until one has.
    int node = 0;
    for (const char c : printed) {
        const auto byte = static_cast<unsigned char>(c);
        int child = childOf(node, byte);
        while (child == NONE && node != 0) {
            node = m_nodes[node].m_nFallback;
            ++origins.m_nSteps;
            child = childOf(node, byte);
        }
        node = child != NONE ? child : 0;
        ++origins.m_nSteps;
        noteRunsEndingAt(node, index, tally, origins);
    }
}

OwnByteRuns::Origins OwnByteRuns::originsOf(const std::string& printed) const
{
    Origins origins;
    Tally tally;
    tally.m_left.reserve(m_runs.size());
    for (const Run& run : m_runs)
        tally.m_left.push_back(run.m_nCount);
    tally.m_seenIn.assign(m_runs.size(), 0);
    size_t index = 0;
    for (const std::string& run : nonAsciiRuns(printed)) {
        ++index;
        const int exact = exactRun(run, origins.m_nSteps);
        if (exact != NONE && tally.m_left[exact] > 0) {
            --tally.m_left[exact];
            note(origins.m_own, m_runs[exact].m_bUtf8);
            continue;
        }
        note(origins.m_added, isWellFormedUtf8(run));
        noteRunsInside(run, index, tally, origins);
    }
    return origins;
}
