/*
 * Tests the XmlConfigureNode and XmlConfigureItem views over a KwXmlDocument by parsing a small
 * text, working through the views and printing the whole document back to compare it with an
 * expected string. The fixture owns the document and a view of its root. Views made by a lookup, a
 * copy or a constructor share that document, so any change made through them shows up in
 * printed(). The tests cover lookup by the name attribute, lists that are appended to, properties,
 * deep copies, refused links, removal and clearing.
 */
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <string>
#include <vector>

#include "core/SafePointer.h"
#include "text/EncodingCode.h"
#include "xml/KwXmlDocument.h"
#include "xml/XmlConfigureItem.h"
#include "xml/XmlConfigureNode.h"

namespace
{
// A document parsed from a text, and a view of its root element.
class XmlConfigureNodeTest : public ::testing::Test
{
protected:
    // Loads the text as UTF-8 and replaces m_root with a fresh UTF-8 view of the root element. A
    // second parse destroys the view that the first one returned.
    XmlConfigureNode& parse(const char* text)
    {
        EXPECT_TRUE(m_document.LoadMem(text, TIXML_ENCODING_UTF8)) << text;
        m_root.reset(new XmlConfigureNode(&m_document, m_document.RootElement(), ENCODING_UTF8));
        return *m_root;
    }

    // Prints the whole document, not just m_root. The expected strings show tab indents, one
    // element per line and " />" for empty elements.
    std::string printed() const
    {
        std::string text;
        m_document.PrintToString(text);
        return text;
    }

    // The node must be non-null, because getNodeName is called on it directly.
    static std::string nameOf(const SafePointer<XmlConfigureNode>& node)
    {
        std::string name;
        node->getNodeName(name);
        return name;
    }

    static std::vector<std::string> namesOf(const XmlConfigureNodeList& list)
    {
        std::vector<std::string> names;
        for (const SafePointer<XmlConfigureNode>& node : list)
            names.push_back(nameOf(node));
        return names;
    }

    // Declared before m_root so that it is destroyed after it, as members go in reverse order: the
    // root view never outlives the document it points into.
    KwXmlDocument m_document;
    std::unique_ptr<XmlConfigureNode> m_root;
};

// The ConfigItem between A and B stops the single lookup, so B is not found. The list lookups pass
// over the ConfigItem.
TEST_F(XmlConfigureNodeTest, NodeLookupStopsAtTheFirstUnnamedElementButListsPassOverIt)
{
    XmlConfigureNode& root = parse(
        "<Configure name=\"r\"><Configure name=\"A\"/><ConfigItem k=\"1\"/><Configure name=\"B\"/></Configure>");
    SafePointer<XmlConfigureNode> node;
    EXPECT_EQ(1, root.getConfigNode("A", node));
    EXPECT_EQ("A", nameOf(node));
    EXPECT_EQ(0, root.getConfigNode("B", node));
    // The failed lookup for B returned 0 and left node pointing at A.
    EXPECT_EQ("A", nameOf(node));
    XmlConfigureNodeList list;
    EXPECT_EQ(1, root.getConfigNodeList("B", list));
    EXPECT_EQ(std::vector<std::string>{"B"}, namesOf(list));
    // Lists are appended to.
    EXPECT_EQ(1, root.getAllConfigNodeList(list));
    // {B} from the previous call, plus A and B appended, gives three names in this order.
    EXPECT_EQ((std::vector<std::string>{"B", "A", "B"}), namesOf(list));
    EXPECT_EQ(0, root.getConfigNodeList("C", list));
    EXPECT_EQ(3u, list.size());
}

// Items are taken from the first ConfigItem onward, so the Configure A after it is item 1. The
// second call appends the same two elements: 2 + 2 = 4.
TEST_F(XmlConfigureNodeTest, ItemLookupTakesEveryElementFromTheFirstItem)
{
    XmlConfigureNode& root = parse("<Configure name=\"r\"><ConfigItem k=\"1\"/><Configure name=\"A\"/></Configure>");
    SafePointer<XmlConfigureNode> node;
    EXPECT_EQ(1, root.getConfigNode("A", node));
    XmlConfigureItemList items;
    EXPECT_EQ(1, root.getItemList(items));
    ASSERT_EQ(2u, items.size());
    EXPECT_EQ(node->getElement(), items[1]->getElement());
    EXPECT_EQ(1, root.getItemList(items));
    EXPECT_EQ(4u, items.size());
    EXPECT_EQ(items[0]->getElement(), items[2]->getElement());
}

// After the child node X, a ConfigItem carrying a name attribute is returned by getConfigNode as a
// node.
TEST_F(XmlConfigureNodeTest, ANamedItemAfterAChildNodeIsFoundAsANode)
{
    XmlConfigureNode& root = parse("<Configure name=\"r\"><Configure name=\"X\"/><ConfigItem name=\"A\"/></Configure>");
    SafePointer<XmlConfigureNode> node;
    ASSERT_EQ(1, root.getConfigNode("A", node));
    EXPECT_EQ("ConfigItem", node->getElement()->ValueStr());
}

// With no Configure child, the lookup, the removal and the full list all report 0.
TEST_F(XmlConfigureNodeTest, ANodeWithItemsOnlyHasNoChildNodes)
{
    XmlConfigureNode& root = parse("<Configure name=\"r\"><ConfigItem name=\"A\"/></Configure>");
    SafePointer<XmlConfigureNode> node;
    EXPECT_EQ(0, root.getConfigNode("A", node));
    EXPECT_EQ(0, root.removeConfigNode("A"));
    XmlConfigureNodeList list;
    EXPECT_EQ(0, root.getAllConfigNodeList(list));
}

// The lowercase form, padded forms and the prefix "QAR54" all fail. Only the exact bytes match.
TEST_F(XmlConfigureNodeTest, NamesMatchByteForByte)
{
    XmlConfigureNode& root = parse("<Configure name=\"r\"><Configure name=\"QAR540\"/></Configure>");
    SafePointer<XmlConfigureNode> node;
    for (const char* other : {"qar540", "QAR540 ", " QAR540", "QAR54"})
        EXPECT_EQ(0, root.getConfigNode(other, node)) << other;
    EXPECT_EQ(1, root.getConfigNode("QAR540", node));
}

// The lookup returns the first A in document order (n="1"). removeConfigNode then deletes both A
// children. Called with a name that matches nothing, it still returns 1.
TEST_F(XmlConfigureNodeTest, RemoveConfigNodeDeletesEveryMatch)
{
    XmlConfigureNode& root = parse("<Configure name=\"r\"><Configure name=\"A\" n=\"1\"/><Configure name=\"B\"/>"
                                   "<Configure name=\"A\" n=\"2\"/></Configure>");
    SafePointer<XmlConfigureNode> node;
    ASSERT_EQ(1, root.getConfigNode("A", node));
    int n = 0;
    EXPECT_EQ(1, node->getProperty("n", n));
    EXPECT_EQ(1, n);
    EXPECT_EQ(1, root.removeConfigNode("A"));
    EXPECT_EQ(1, root.removeConfigNode("none"));
    EXPECT_EQ("<Configure name=\"r\">\n\t<Configure name=\"B\" />\n</Configure>\n", printed());
}

// The views carry the code passed to the root view, not anything taken from the loaded text. A
// child node and the items below it all report GB2312.
TEST_F(XmlConfigureNodeTest, ViewsCarryTheDocumentAndTheCode)
{
    m_document.LoadMem("<Configure name=\"r\"><Configure name=\"A\"><ConfigItem/></Configure></Configure>");
    XmlConfigureNode root(&m_document, m_document.RootElement(), ENCODING_GB2312);
    SafePointer<XmlConfigureNode> node;
    ASSERT_EQ(1, root.getConfigNode("A", node));
    EXPECT_EQ(&m_document, node->getDocument());
    EXPECT_EQ(ENCODING_GB2312, node->getEncoding());
    XmlConfigureItemList items;
    ASSERT_EQ(1, node->getItemList(items));
    EXPECT_EQ(ENCODING_GB2312, items[0]->getEncoding());
}

// setProperty takes several types. The uint64_t 5000000000 does not fit 32 bits and prints whole,
// bool prints "true", and the double prints with six decimals. A node built from a name gets that
// name as its first attribute.
TEST_F(XmlConfigureNodeTest, PropertiesOfNodesAndItems)
{
    XmlConfigureNode& root = parse("<Configure name=\"r\" />");
    SafePointer<XmlConfigureNode> node(new XmlConfigureNode("MD5Info", ENCODING_UTF8));
    SafePointer<XmlConfigureItem> item(new XmlConfigureItem(ENCODING_UTF8));
    EXPECT_EQ(1, node->setProperty("path", "/mnt/mtd/Config/a.xml"));
    EXPECT_EQ(1, node->setProperty("MD5", std::string("d41d8cd98f00b204e9800998ecf8427e")));
    EXPECT_EQ(1, item->setProperty("size", uint64_t{5000000000}));
    EXPECT_EQ(1, item->setProperty("on", true));
    EXPECT_EQ(1, item->setProperty("ratio", 0.25));
    EXPECT_EQ(1, item->setProperty("count", -2));
    EXPECT_EQ(1, node->addItem(item));
    EXPECT_EQ(1, root.addNode(node));
    EXPECT_EQ("<Configure name=\"r\">\n"
              "\t<Configure name=\"MD5Info\" path=\"/mnt/mtd/Config/a.xml\" MD5=\"d41d8cd98f00b204e9800998ecf8427e\">\n"
              "\t\t<ConfigItem size=\"5000000000\" on=\"true\" ratio=\"0.250000\" count=\"-2\" />\n"
              "\t</Configure>\n"
              "</Configure>\n",
              printed());
    std::string name;
    EXPECT_EQ(1, node->getProperty("name", name));
    EXPECT_EQ("MD5Info", name);
    uint64_t size = 0;
    EXPECT_EQ(1, item->getProperty("size", size));
    EXPECT_EQ(5000000000u, size);
    // A view over a null element reports 0 for both reading and writing.
    XmlConfigureNode unnamed(&m_document, nullptr, ENCODING_UTF8);
    EXPECT_EQ(0, unnamed.getNodeName(name));
    EXPECT_EQ(0, unnamed.setProperty("k", 1));
}

// The copy constructors make a detached element: no parent, and the same children. The
// one-argument copy keeps the source's encoding, and the two-argument copy takes the given one.
TEST_F(XmlConfigureNodeTest, CopiesAreDeepAndUnlinked)
{
    XmlConfigureNode& root =
        parse("<Configure name=\"r\"><Configure name=\"A\" k=\"1\"><ConfigItem/></Configure></Configure>");
    SafePointer<XmlConfigureNode> original;
    ASSERT_EQ(1, root.getConfigNode("A", original));
    SafePointer<XmlConfigureNode> copy(new XmlConfigureNode(*original.operator->()));
    SafePointer<XmlConfigureNode> recoded(new XmlConfigureNode(*original.operator->(), ENCODING_GB2312));
    EXPECT_EQ(nullptr, copy->getElement()->Parent());
    EXPECT_EQ(ENCODING_UTF8, copy->getEncoding());
    EXPECT_EQ(ENCODING_GB2312, recoded->getEncoding());
    // These changes touch only the copy, as the printed A with k="1" shows.
    copy->setProperty("k", 2);
    copy->setProperty("name", "B");
    EXPECT_EQ(1, root.addNode(copy));
    EXPECT_EQ("<Configure name=\"r\">\n"
              "\t<Configure name=\"A\" k=\"1\">\n\t\t<ConfigItem />\n\t</Configure>\n"
              "\t<Configure name=\"B\" k=\"2\">\n\t\t<ConfigItem />\n\t</Configure>\n"
              "</Configure>\n",
              printed());
    // recoded was never linked: its element goes with it.
}

// Each refusal returns 0 and leaves the document byte-for-byte as it was.
TEST_F(XmlConfigureNodeTest, LinkingALinkedElementOrMakingACycleIsRefused)
{
    XmlConfigureNode& root = parse("<Configure name=\"r\"><Configure name=\"A\"/><Configure name=\"B\"/></Configure>");
    const std::string before = printed();
    SafePointer<XmlConfigureNode> a;
    SafePointer<XmlConfigureNode> b;
    ASSERT_EQ(1, root.getConfigNode("A", a));
    ASSERT_EQ(1, root.getConfigNode("B", b));
    // Already linked: here, under a sibling, or the root itself.
    EXPECT_EQ(0, root.addNode(a));
    EXPECT_EQ(0, b->addNode(a));
    // A second view of the root element. Its element is already in the document, so it cannot be
    // linked under A.
    SafePointer<XmlConfigureNode> rootAgain(new XmlConfigureNode(&m_document, m_document.RootElement(), ENCODING_UTF8));
    EXPECT_EQ(0, a->addNode(rootAgain));
    // An item built over a linked Configure element is refused like a node.
    EXPECT_EQ(0, a->addItem(SafePointer<XmlConfigureItem>(new XmlConfigureItem(b->getElement(), ENCODING_UTF8))));
    EXPECT_EQ(before, printed());

    // Unlinked, but linking would put a node under itself or its own descendant.
    SafePointer<XmlConfigureNode> outer(new XmlConfigureNode("outer", ENCODING_UTF8));
    SafePointer<XmlConfigureNode> inner(new XmlConfigureNode("inner", ENCODING_UTF8));
    EXPECT_EQ(0, outer->addNode(outer));
    EXPECT_EQ(1, outer->addNode(inner));
    // This link would make outer a child of its own child, so it is refused. In the next line,
    // inner already has a parent.
    EXPECT_EQ(0, inner->addNode(outer));
    EXPECT_EQ(0, outer->addNode(inner));
    EXPECT_EQ(1, root.addNode(outer));
    // Once outer is in the document, linking it again is refused.
    EXPECT_EQ(0, root.addNode(outer));
}

// removeNode refuses the grandchild, an unlinked view, and a child's attempt to remove its parent.
TEST_F(XmlConfigureNodeTest, RemoveNodeTakesOnlyChildren)
{
    XmlConfigureNode& root = parse("<Configure name=\"r\"><Configure name=\"A\"><Configure name=\"C\"/></Configure>"
                                   "<Configure name=\"B\"/></Configure>");
    SafePointer<XmlConfigureNode> a;
    SafePointer<XmlConfigureNode> c;
    ASSERT_EQ(1, root.getConfigNode("A", a));
    ASSERT_EQ(1, a->getConfigNode("C", c));
    SafePointer<XmlConfigureNode> unlinked(new XmlConfigureNode("U", ENCODING_UTF8));
    EXPECT_EQ(0, root.removeNode(c));
    EXPECT_EQ(0, root.removeNode(unlinked));
    EXPECT_EQ(0, c->removeNode(a));
    EXPECT_EQ(1, root.removeNode(a));
    // The removed view no longer points at the deleted element.
    EXPECT_EQ(nullptr, a->getElement());
    EXPECT_EQ(0, root.removeNode(a));
    EXPECT_EQ("<Configure name=\"r\">\n\t<Configure name=\"B\" />\n</Configure>\n", printed());
}

// The text node and the item go along with the child node. Only the root's own attribute stays.
TEST_F(XmlConfigureNodeTest, ClearDeletesEveryChild)
{
    XmlConfigureNode& root = parse("<Configure name=\"r\"><Configure name=\"A\"/>text<ConfigItem/></Configure>");
    root.clear();
    EXPECT_EQ("<Configure name=\"r\" />\n", printed());
}
} // namespace
