/*
 * Runs FindXmlLimitBreach on raw XML text with limits on nesting depth and attribute count; it
 * returns an empty string, or one message naming the line of the breach. Two builders make text of
 * an exact depth or attribute count, so that each limit is tried at its value and just past it.
 * The last test mixes in markup that must not count.
 */
#include "Configuration/XmlLimits.h"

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

std::string WithAttributes(const unsigned int nAttributes)
{
    std::string text("<r>\n<e");

    // Each value is itself an equals sign, so counting '=' characters would find 128 for 64
    // attributes.
    for (unsigned int i = 0; i < nAttributes; ++i)
        text += " a" + std::to_string(i) + "=\"=\"";

    return text + "/></r>";
}

} // namespace

TEST(XmlLimits, CountsOpenStartTagsUpToTheDepthAndNamesTheLineBeyondIt)
{
    EXPECT_EQ("", FindXmlLimitBreach(Nested("a", 3), 3));
    EXPECT_EQ("elements nest more than 3 deep at line 2", FindXmlLimitBreach("<r>\n" + Nested("a", 3), 3));

    // Unclosed start tags count as much as closed ones; siblings do not add up.
    EXPECT_EQ("elements nest more than 3 deep at line 1", FindXmlLimitBreach("<a><b><c><d>", 3));
    EXPECT_EQ("", FindXmlLimitBreach("<r><a></a><b></b><c/><d/></r>", 2));
}

TEST(XmlLimits, CountsTheAttributesOfEachElementUpToTheLimit)
{
    EXPECT_EQ("", FindXmlLimitBreach(WithAttributes(64)));
    EXPECT_EQ("an element has more than 64 attributes at line 2", FindXmlLimitBreach(WithAttributes(65)));
}

TEST(XmlLimits, MarkupThatOpensNoElementIsNotCounted)
{
    const std::string skipped("<?xml version=\"1.0\"?><!DOCTYPE r><!-- <a><b><c> --><r attribute=\"<a>\" other='>'>"
                              "<![CDATA[<a><b><c>]]><e/><e /></r>");
    // The two e elements close themselves and add no depth, so r alone reaches depth 1, and its
    // two attributes just fit.
    EXPECT_EQ("", FindXmlLimitBreach(skipped, 1, 2));
    EXPECT_EQ("elements nest more than 0 deep at line 1", FindXmlLimitBreach(skipped, 0, 2));
    EXPECT_EQ("an element has more than 1 attributes at line 1", FindXmlLimitBreach(skipped, 1, 1));
}
