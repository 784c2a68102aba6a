#ifndef OWN_BYTE_RUNS_H
#define OWN_BYTE_RUNS_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The runs of bytes of 0x80 and above that a loaded text holds (each run as
// long as it goes between ASCII bytes), each with how often it stands there:
// what tells the text's own bytes from new ones when its document is printed.
//
// The runs of a printed text are taken in order. A run that equals one of
// the text's runs not yet used up is the text's own and uses it up once. Any
// other run holds added bytes (set by the program, or a reference decoded
// next to the text's own bytes, which joins them into one run); each of the
// text's runs not yet used up that stands inside it is still the text's own,
// and is used up once for that printed run, however often it stands there.
//
// The distinct runs are the words of an automaton (Aho-Corasick) that reads
// each printed run once, whatever the number of the text's runs, and looks
// at each distinct own run found inside it once. A call takes a step for
// each printed byte to match a whole run, at most two more to read it
// through the automaton, and one for each distinct own run inside a printed
// run that is not itself own. Distinct runs inside one printed run of L
// bytes, whose lengths add up to at most the N bytes of the loaded text,
// number at most L(L+1)/2 and at most sqrt(2NL); so a call takes fewer than
// P * (4 + cbrt(N)) steps for a printed text of P bytes: linear in the
// printed text, and with the cube root of the loaded one where the loaded
// text holds every piece of a printed run as a run of its own (a loaded text
// of 300 KB, then, about 60 steps a printed byte). The memory grows with the
// loaded text.
//
// Nothing changes it but assignment; const calls may be made from several
// threads at once.
class OwnByteRuns
{
public:
    /// What one kind of bytes (the text's own or added) came to.
    struct Bytes
    {
        bool m_bAny = false;
        bool m_bAllUtf8 = true; // every run of the kind is UTF-8 (utf8_check.h)
    };
    struct Origins
    {
        Bytes m_own;
        Bytes m_added;
        // The automaton's steps (a byte read, a fall back to a shorter
        // match, an own run looked at), which tests count to see the work
        // grow linearly.
        size_t m_nSteps = 0;
    };

    /// A text without runs: every printed run is added.
    OwnByteRuns();
    explicit OwnByteRuns(const std::string& text);

    /// @returns which bytes of a printed text are the loaded text's own and
    /// which are added, as the class comment tells.
    Origins originsOf(const std::string& printed) const;

private:
    static constexpr int NONE = -1;

    struct Node
    {
        std::vector<std::pair<unsigned char, int>> m_children; // by byte, ascending
        int m_nFallback = 0;   // the node of its longest proper suffix in the automaton
        int m_nNextEnd = NONE; // the first node along its fallbacks at which a run ends
        int m_nRun = NONE;     // the run that ends here
    };
    struct Run
    {
        size_t m_nCount = 0; // how often the text holds it
        bool m_bUtf8 = false;
    };

    /// What one call of originsOf has used up so far.
    struct Tally
    {
        std::vector<size_t> m_left;   // of each run, how often it may still be used
        std::vector<size_t> m_seenIn; // of each run, the printed run (from 1) it was last looked at for
    };

    /// @returns the child of node by byte, or NONE.
    int childOf(int node, unsigned char byte) const;
    void addRun(const std::string& run);
    /// Links each node to its fallback and next end, breadth first.
    void linkFallbacks();
    /// @returns the run that printed equals, or NONE; counts a step per byte.
    int exactRun(const std::string& printed, size_t& steps) const;
    /// Uses up once each run not used up that stands inside the printed run
    /// numbered index, and notes it as own.
    void noteRunsInside(const std::string& printed, size_t index, Tally& tally, Origins& origins) const;
    /// As noteRunsInside, for the runs that end at node.
    void noteRunsEndingAt(int node, size_t index, Tally& tally, Origins& origins) const;

    std::vector<Node> m_nodes; // the root is node 0
    std::vector<Run> m_runs;
};

#endif
