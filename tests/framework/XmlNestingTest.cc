/*
 * Feeds small XML texts to a depth check that returns whether the limit is passed and gives the
 * line through a reference argument.
 */
#include "XmlNesting.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestova;

namespace
{

std::string Nested(const std::string &name, const unsigned int depth)
{
    std::string text;

    for (unsigned int i = 0; i < depth; ++i)
        text += "<" + name + ">";

    for (unsigned int i = 0; i < depth; ++i)
        text += "</" + name + ">";

    return text;
}

} // namespace

TEST(XmlNesting, CountsOpenStartTagsUpToTheLimitAndNamesTheLineBeyondIt)
{
    unsigned int lineNumber(0);
    EXPECT_FALSE(IsXmlNestedDeeperThan(Nested("a", 3), 3, lineNumber));
    EXPECT_TRUE(IsXmlNestedDeeperThan("<r>\n" + Nested("a", 3), 3, lineNumber));
    EXPECT_EQ(2u, lineNumber);

    // Unclosed start tags count as much as closed ones; siblings do not add up.
    EXPECT_TRUE(IsXmlNestedDeeperThan("<a><b><c><d>", 3, lineNumber));
    EXPECT_FALSE(IsXmlNestedDeeperThan("<r><a></a><b></b><c/><d/></r>", 2, lineNumber));
}

TEST(XmlNesting, MarkupThatOpensNoElementIsNotCounted)
{
    unsigned int lineNumber(0);
    const std::string skipped("<?xml version=\"1.0\"?><!DOCTYPE r><!-- <a><b><c> --><r attribute=\"<a>\" other='>'>"
                              "<![CDATA[<a><b><c>]]><e/><e /></r>");
    // `<r>` alone makes depth 1. Tags in comments, CDATA and quoted values add nothing, and
    // neither do the self-closing elements inside `<r>`.
    EXPECT_FALSE(IsXmlNestedDeeperThan(skipped, 1, lineNumber));
    EXPECT_TRUE(IsXmlNestedDeeperThan(skipped, 0, lineNumber));
}
