#pragma once
// Rich-text markup of labels: <b>, <i>, <u>, <color=#RRGGBB>, <color=#RRGGBBAA>, <color=name>,
// <size=N>, <link="id"> (values may be quoted), each closed by its </tag>, nested freely.
//
// Forgiving by design: a tag that is unknown, has a bad value, is closed without being opened,
// or is never closed is plain text and shows literally; parsing never fails.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"

namespace engine {

struct RichTextStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<Color> color;  // none: the label's colour
    std::optional<float> size;   // none: the label's font size
    std::string link;            // empty: not a link
    bool operator==(const RichTextStyle&) const = default;
};

struct RichTextRun {
    std::string text;
    RichTextStyle style;
    bool operator==(const RichTextRun&) const = default;
};

class RichText {
public:
    // Runs of one style each, in order; adjacent runs differ in style.
    static std::vector<RichTextRun> Parse(std::string_view markup);
    // The text without the tags that apply.
    static std::string PlainText(std::string_view markup);
    // "#RGB", "#RRGGBB", "#RRGGBBAA" or a colour name (red, green, blue, white, black, yellow,
    // cyan, magenta, grey/gray, orange, purple, brown, lightblue, darkblue, lime, maroon, navy,
    // olive, silver, teal, clear).
    static std::optional<Color> ParseColor(std::string_view value);
};

}  // namespace engine
