/*
 * Checks rich text layout through the fragments a label produces: their text, style, link and
 * rectangle. Expected widths come from TextRenderer::Measure with the label's size and weight, so
 * the tests hold for whatever font is in use. Labels are changed in place and layout() is asked
 * again, without stepping a frame. The later tests cover the joins between styled spans and the
 * cutting of long text with an ellipsis.
 */
#include <gtest/gtest.h>

#include "UiTestWorld.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/Label.h"
#include "engine/ui/Utf8.h"

using namespace engine;

namespace {

class RichTextLabel : public uitest::UiWorld {
protected:
    // Each call adds its own canvas, so a test that loops over cases leaves the earlier labels in
    // the world. The font size of 20 has to match the TextStyle the tests measure with.
    Label* MakeLabel(const std::string& text, Vec2 size) {
        Canvas* c = MakeCanvas("Canvas");
        auto* l = MakeRect("Label", c->node(), {0, 0}, size)->node()->AddComponent<Label>();
        l->fontSize = 20;
        l->text = text;
        return l;
    }
    // Screen point at the middle of a fragment.
    static Vec2 Centre(Label* l, const Label::Fragment& f) {
        // Fragment rects are in the label's local space, while LinkAt is given points on the
        // screen.
        const Vec3 p = l->node()->TransformPoint(
            {f.rect.x + f.rect.width / 2, f.rect.y + f.rect.height / 2, 0});
        return p.xy();
    }
};

}  // namespace

TEST_F(RichTextLabel, LinkHitTestFindsTheLinkUnderThePoint) {
    Label* l = MakeLabel(
        "Read our <link=\"policy\"><u>privacy policy</u></link> or "
        "<link=https://example.org/terms>terms</link>.",
        {1000, 40});
    const auto& frags = l->layout().fragments;
    ASSERT_GE(frags.size(), 4u);
    // Both ways of writing the tag count, with and without quotes, and links are listed in text
    // order.
    EXPECT_EQ(l->Links(), (std::vector<std::string>{"policy", "https://example.org/terms"}));
    for (const auto& f : frags) {
        const auto link = l->LinkAt(Centre(l, f));
        if (f.link.empty())
            EXPECT_FALSE(link) << f.text;
        else
            EXPECT_EQ(link, f.link) << f.text;
    }
    // The label covers y 280 to 320 around the screen centre, so this point lies far below it.
    EXPECT_FALSE(l->LinkAt({5, 5}));
}

TEST_F(RichTextLabel, WrapsAtSpacesAndAligns) {
    TextStyle st;
    st.size = 20;
    // Measured rather than fixed, so that two words and a space fit with one unit to spare and a
    // third word does not. Five words then make lines of 2, 2 and 1.
    const float word = TextRenderer::Measure("word", st).x;
    const float space = TextRenderer::Measure(" ", st).x;
    // Room for two words per line.
    Label* l = MakeLabel("word word word word word", {2 * word + space + 1, 200});
    const auto& lay = l->layout();
    EXPECT_EQ(lay.lineCount, 3);
    for (const auto& f : lay.fragments)
        EXPECT_NE(f.text.front(), ' ') << "line starts with a space";

    l->alignment = TextAnchor::UpperRight;
    const Rect r = l->rectTransform()->rect();
    const auto& right = l->layout().fragments;
    EXPECT_NEAR(right.back().rect.xMax(), r.xMax(), 1.0f);
    EXPECT_NEAR(right.front().rect.yMax(), r.yMax(), 1.0f);

    l->alignment = TextAnchor::LowerCenter;
    const auto& low = l->layout();
    EXPECT_NEAR(low.fragments.back().rect.y, r.y, 6.0f) << "last line near the bottom";
    // Only one word is left on the last line, so centring moves it right by about half of the free
    // width.
    EXPECT_GT(low.fragments.back().rect.x, r.x + 1.0f) << "the short last line is centred";
}

TEST_F(RichTextLabel, SizesAndHardBreaksShapeTheBlock) {
    Label* l = MakeLabel("small\n<size=40>BIG</size>", {500, 200});
    l->wrap = false;
    const auto& lay = l->layout();
    EXPECT_EQ(lay.lineCount, 2);
    ASSERT_EQ(lay.fragments.size(), 2u);
    EXPECT_EQ(lay.fragments[1].style.size, 40);
    // The size doubles from 20 to 40; a factor of 1.5 leaves slack for font metrics.
    EXPECT_GT(lay.fragments[1].rect.height, lay.fragments[0].rect.height * 1.5f);
    // With y pointing up, the top of the second line must not rise above the bottom of the first,
    // apart from one unit of tolerance.
    EXPECT_LT(lay.fragments[1].rect.yMax(), lay.fragments[0].rect.y + 1.0f);
    const Vec2 pref = l->PreferredSize();
    EXPECT_NEAR(pref.x,
                std::ceil(std::max(lay.fragments[0].rect.width, lay.fragments[1].rect.width)),
                1.0f);
    // Malformed markup never fails: it is laid out literally.
    l->text = "<b>open <size=abc>x";
    // Even the <b>, a known tag, stays as text here because it is never closed.
    EXPECT_EQ(l->layout().fragments.size(), 1u);
    EXPECT_EQ(l->layout().fragments[0].text, "<b>open <size=abc>x");
}

// The text after a styled span goes on where the span's pen stopped, with nothing added: a
// comma after "<i>word</i>" sits as close as after the plain word.
TEST_F(RichTextLabel, TextAfterAStyledSpanJoinsWithoutAGap) {
    struct Case {
        const char* markup;
        // Chooses the weight used to measure the expected advance. Italic has no flag: the slanted
        // word must advance as far as the upright one.
        bool bold;
    } cases[] = {
        {"<i>word</i>, next", false},
        {"<b>word</b>, next", true},
        {"<b><i>word</i></b>, next", true},
        {"<u>word</u>, next", false},
        {"<color=#E8590C>word</color>, next", false},
        {"<link=\"id\">word</link>, next", false},
    };
    for (const auto& c : cases) {
        Label* l = MakeLabel(c.markup, {1000, 40});
        const auto& frags = l->layout().fragments;
        ASSERT_EQ(frags.size(), 2u) << c.markup;
        TextStyle st;
        st.size = 20;
        st.bold = c.bold;
        const float advance = TextRenderer::Measure("word", st).x;
        // The distance between left edges is the pen advance of "word", so any width added for
        // slant, underline or link would show up here.
        EXPECT_NEAR(frags[1].rect.x - frags[0].rect.x, advance, 0.5f) << c.markup;
        EXPECT_EQ(frags[1].text, ", next") << c.markup;
    }
}

// Names in fixed-size rows: one line, cut at a character boundary, ending in "…" only when the
// text is wider than the rect; what is drawn, measured as drawn, fits.
TEST_F(RichTextLabel, EllipsisKeepsOneLineAndCutsAtACharacterToFit) {
    const std::string dots = "\xE2\x80\xA6";
    struct Case {
        std::string text;
        float width;
        bool cut;
    };
    // "Two\nlines" would fit in 400 by width, but it is cut because only one line may be shown.
    const std::vector<Case> cases = {
        {"Short name", 400, false},
        {"Birthday song for grandma Lucía and the whole family and friends", 300, true},
        {"Ñandú Ñandú Ñandú Ñandú Ñandú Ñandú Ñandú Ñandú", 230, true},
        {"🎂🎉🎈🎁🎂🎉🎈🎁🎂🎉🎈🎁🎂🎉🎈🎁🎂🎉🎈🎁", 150, true},
        {"ÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑ", 97, true},
        {"Two\nlines", 400, true},
        {"", 100, false},
    };
    for (const Case& c : cases) {
        Label* l = MakeLabel(c.text, {c.width, 30});
        // Names are shown as typed, with no markup read from them.
        l->richText = false;
        l->bold = true;
        l->ellipsis = true;
        const auto& lay = l->layout();
        std::string shown;
        for (const auto& f : lay.fragments) shown += f.text;
        // Not exactly one, because the empty text may produce no line at all.
        EXPECT_LE(lay.lineCount, 1) << c.text;
        if (!c.cut) {
            EXPECT_EQ(shown, c.text);
            continue;
        }
        // Must stop the test here, since the subtraction below would wrap around for a shorter
        // string.
        ASSERT_GE(shown.size(), dots.size()) << c.text;
        EXPECT_EQ(shown.substr(shown.size() - dots.size()), dots) << c.text;
        const std::string kept = shown.substr(0, shown.size() - dots.size());
        EXPECT_EQ(c.text.compare(0, kept.size(), kept), 0) << "a prefix of the text: " << shown;
        EXPECT_NE(kept.back(), ' ') << "no space before the dots: " << shown;
        // Sanitize drops broken bytes, so an unchanged result means that the cut fell between
        // characters.
        EXPECT_EQ(utf8::Sanitize(kept), kept) << "no character split: " << shown;
        EXPECT_EQ(utf8::CodePointCount(kept) + 1, utf8::CodePointCount(shown));
        TextStyle st;
        st.size = 20;
        st.bold = true;
        EXPECT_LE(TextRenderer::Measure(shown, st).x, c.width) << shown;
        // One more word character would not have fitted.
        size_t n = kept.size();
        while (n < c.text.size() && c.text[n] == ' ') ++n;
        // Spaces are skipped first because they are not kept before the dots. After "Birthday
        // song", for example, the next candidate is "Birthday song f" plus dots.
        const size_t next = utf8::Next(c.text, n);
        if (c.text.find('\n') == std::string::npos) {
            // Guards against cutting too early. Text with a line break is left out, as it was cut
            // for the break and not for its width.
            EXPECT_GT(TextRenderer::Measure(c.text.substr(0, next) + dots, st).x, c.width) << shown;
        }
    }
}
