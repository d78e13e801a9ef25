/*
 * Checks how rich text markup becomes styled runs, how markup that is not accepted stays in the
 * text as typed, and which colour spellings are understood. Parse yields the runs with their
 * styles and PlainText the text alone, while ParseColor is tried both directly and through a color
 * tag. No test here sets up a world or a display.
 */
#include <gtest/gtest.h>

#include "engine/ui/RichText.h"

using namespace engine;

namespace {

RichTextStyle Bold() {
    RichTextStyle s;
    s.bold = true;
    return s;
}

}  // namespace

TEST(RichText, TagsNestAndApply) {
    auto runs = RichText::Parse("a<b>b<i>c</i></b><u>d</u>");
    // A wrong count must end the test here, because the lines below index the runs.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0], (RichTextRun{"a", {}}));
    EXPECT_EQ(runs[1], (RichTextRun{"b", Bold()}));
    EXPECT_EQ(runs[2].text, "c");
    EXPECT_TRUE(runs[2].style.bold && runs[2].style.italic);
    EXPECT_TRUE(runs[3].style.underline && !runs[3].style.bold);

    runs = RichText::Parse(
        "<color=#FF8000>o<color=blue>b</color>o</color>"
        "<size=30>big</size><link=\"policy\">Privacy</link>");
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].style.color, Color::FromBytes(255, 128, 0));
    EXPECT_EQ(runs[1].style.color, Color::FromBytes(0, 0, 255));
    // Closing the inner blue brings back the outer orange instead of the default, so colours nest
    // like the other tags.
    EXPECT_EQ(runs[2].style.color, Color::FromBytes(255, 128, 0));
    EXPECT_EQ(runs[3].style.size, 30.0f);
    EXPECT_EQ(runs[4].style.link, "policy");
    EXPECT_EQ(runs[4].text, "Privacy");
}

TEST(RichText, MalformedMarkupShowsLiterally) {
    struct Case {
        const char* markup;
        const char* plain;
    } cases[] = {
        {"<b>never closed", "<b>never closed"},
        {"closed </b>never opened", "closed </b>never opened"},
        {"<blink>x</blink>", "<blink>x</blink>"},
        {"<color=#GG0000>x</color>", "<color=#GG0000>x</color>"},
        {"<color=notacolour>x</color>", "<color=notacolour>x</color>"},
        {"<size=-3>x</size>", "<size=-3>x</size>"},
        {"<size=12px>x</size>", "<size=12px>x</size>"},
        {"<link=>x</link>", "<link=>x</link>"},
        {"a < b > c", "a < b > c"},
        {"1 <2 <b>3</b>", "1 <2 3"},
        {"<b><i>x</b></i>", "<i>x</i>"},  // the inner tag was never closed in its span
        {"<", "<"},
        {"<>", "<>"},
        {"trailing <b", "trailing <b"},
        {"", ""},
    };
    // The markup is streamed so that a failure names its row.
    for (const auto& c : cases) EXPECT_EQ(RichText::PlainText(c.markup), c.plain) << c.markup;
    // The bold of "<b><i>x</b></i>" still applies to x.
    auto runs = RichText::Parse("<b><i>x</b></i>");
    ASSERT_FALSE(runs.empty());
    EXPECT_TRUE(runs[0].style.bold);
}

TEST(RichText, ColourForms) {
    EXPECT_EQ(RichText::ParseColor("#fff"), Color::White());
    // With eight digits the last pair is alpha: 80 hex is 128.
    EXPECT_EQ(RichText::ParseColor("#00FF0080"), Color::FromBytes(0, 255, 0, 128));
    EXPECT_EQ(RichText::ParseColor("RED"), Color::FromBytes(255, 0, 0));
    // Three and eight digits are accepted above and six in the nesting test, but five fit no form.
    EXPECT_FALSE(RichText::ParseColor("#12345"));
    EXPECT_FALSE(RichText::ParseColor(""));
    EXPECT_EQ(RichText::Parse("<color='red'>x</color>")[0].style.color,
              Color::FromBytes(255, 0, 0));
}
