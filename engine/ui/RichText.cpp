/*
 * Turns label markup into runs of text that each carry one style. The markup is first cut into
 * text, open-tag and close-tag tokens that keep their source characters; then tags are paired by
 * name, and a last pass walks the tokens with a stack of styles. A tag that fails its check or
 * finds no partner is written out as its source characters, so no input is rejected. PlainText
 * joins the runs of the same parse, so both agree on which tags apply.
 */
#include "engine/ui/RichText.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace engine {

namespace {

enum class Kind { Text, Open, Close };

struct Token {
    Kind kind = Kind::Text;
    std::string name;  // b, i, u, color, size, link
    std::string raw;   // the source text
    std::optional<Color> color;
    float size = 0.0f;
    std::string link;
    // Set by Parse once a partner is found. An Open or Close token still false at the end is
    // emitted from raw as text.
    bool paired = false;
};

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Strips one matching pair of quotes. A lone quote character or a mismatched pair such as "a' is
// returned unchanged.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Reads the inside of <...>; false when it is not a tag we know (then it is text).
bool ReadTag(std::string_view inside, Token& t) {
    if (inside.empty()) return false;
    if (inside.front() == '/') {
        // The name must follow the slash directly: </B> closes <b>, while </ b> is text.
        const std::string name = Lower(inside.substr(1));
        if (name != "b" && name != "i" && name != "u" && name != "color" && name != "size" &&
            name != "link")
            return false;
        t.kind = Kind::Close;
        t.name = name;
        return true;
    }
    const size_t eq = inside.find('=');
    // With no '=' eq is npos and substr takes the whole inside. Something like <b=1> gets past the
    // next branch, but b takes no value, so it ends as text.
    const std::string name = Lower(inside.substr(0, eq));
    if (eq == std::string_view::npos) {
        if (name != "b" && name != "i" && name != "u") return false;
        t.kind = Kind::Open;
        t.name = name;
        return true;
    }
    const std::string_view value = Unquote(inside.substr(eq + 1));
    if (name == "color") {
        t.color = RichText::ParseColor(value);
        if (!t.color) return false;
    } else if (name == "size") {
        float v = 0.0f;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        // The end check turns away trailing characters such as 12px. !(v > 0.0f) is written that
        // way round so that NaN fails too, and isfinite drops infinity, which from_chars can read.
        if (ec != std::errc() || end != value.data() + value.size() || !(v > 0.0f) ||
            !std::isfinite(v))
            return false;
        t.size = v;
    } else if (name == "link") {
        if (value.empty()) return false;
        t.link = std::string(value);
    } else {
        return false;
    }
    t.kind = Kind::Open;
    t.name = name;
    return true;
}

std::vector<Token> Tokenize(std::string_view s) {
    std::vector<Token> out;
    // Appends to the last token when that is text, so rejected tags and stray '<' join the words
    // around them in one token.
    auto text = [&](std::string_view piece) {
        if (piece.empty()) return;
        if (out.empty() || out.back().kind != Kind::Text) out.push_back({});
        out.back().raw += piece;
    };
    size_t i = 0;
    while (i < s.size()) {
        const size_t lt = s.find('<', i);
        if (lt == std::string_view::npos) {
            text(s.substr(i));
            break;
        }
        text(s.substr(i, lt - i));
        // Quotes play no part in this search, so a tag ends at the first '>' even inside a quoted
        // value.
        const size_t gt = s.find('>', lt + 1);
        const size_t nextLt = s.find('<', lt + 1);
        // A '<' that meets another '<' before any '>' cannot start a tag. Only that one character
        // is consumed: in "a < b <i>x</i>" the '<' at 2 sees the next at 6 before the '>' at 8,
        // becomes text, and the scan resumes at 3 and still finds <i>.
        if (gt == std::string_view::npos || (nextLt != std::string_view::npos && nextLt < gt)) {
            text(s.substr(lt, 1));
            i = lt + 1;
            continue;
        }
        Token t;
        t.raw = std::string(s.substr(lt, gt - lt + 1));
        if (ReadTag(s.substr(lt + 1, gt - lt - 1), t))
            out.push_back(std::move(t));
        else
            text(t.raw);
        i = gt + 1;
    }
    return out;
}

}  // namespace

std::optional<Color> RichText::ParseColor(std::string_view v) {
    if (!v.empty() && v.front() == '#') {
        const std::string_view hex = v.substr(1);
        // Every digit is checked first because from_chars stops quietly at a bad character: "1g"
        // would read as 1.
        for (char c : hex)
            if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        // A single digit is doubled by multiplying by 17: f is 15 and gives 255, 8 gives 136
        // (0x88). The length checks below run before any call, which keeps at + len inside hex.
        auto byte = [&](size_t at, size_t len) {
            unsigned x = 0;
            std::from_chars(hex.data() + at, hex.data() + at + len, x, 16);
            return static_cast<uint8_t>(len == 1 ? x * 17 : x);
        };
        if (hex.size() == 3) return Color::FromBytes(byte(0, 1), byte(1, 1), byte(2, 1));
        if (hex.size() == 6) return Color::FromBytes(byte(0, 2), byte(2, 2), byte(4, 2));
        if (hex.size() == 8)
            return Color::FromBytes(byte(0, 2), byte(2, 2), byte(4, 2), byte(6, 2));
        return std::nullopt;
    }
    struct Named {
        const char* name;
        Color c;
    };
    static const Named NAMES[] = {
        {"red", Color::FromBytes(255, 0, 0)},
        {"green", Color::FromBytes(0, 128, 0)},
        {"blue", Color::FromBytes(0, 0, 255)},
        {"white", Color::White()},
        {"black", Color::Black()},
        {"yellow", Color::FromBytes(255, 255, 0)},
        {"cyan", Color::FromBytes(0, 255, 255)},
        {"magenta", Color::FromBytes(255, 0, 255)},
        {"grey", Color::FromBytes(128, 128, 128)},
        {"gray", Color::FromBytes(128, 128, 128)},
        {"orange", Color::FromBytes(255, 165, 0)},
        {"purple", Color::FromBytes(128, 0, 128)},
        {"brown", Color::FromBytes(165, 42, 42)},
        {"lightblue", Color::FromBytes(173, 216, 230)},
        {"darkblue", Color::FromBytes(0, 0, 160)},
        {"lime", Color::FromBytes(0, 255, 0)},
        {"maroon", Color::FromBytes(128, 0, 0)},
        {"navy", Color::FromBytes(0, 0, 128)},
        {"olive", Color::FromBytes(128, 128, 0)},
        {"silver", Color::FromBytes(192, 192, 192)},
        {"teal", Color::FromBytes(0, 128, 128)},
        {"clear", Color::Clear()},
    };
    // The table holds lower-case names and the comparison is exact, so the input is lowered first.
    // An empty value matches no entry.
    const std::string name = Lower(v);
    for (const Named& n : NAMES)
        if (name == n.name) return n.c;
    return std::nullopt;
}

std::vector<RichTextRun> RichText::Parse(std::string_view markup) {
    std::vector<Token> tokens = Tokenize(markup);
    // Pair opening and closing tags; a close pairs with the nearest open tag of its name, and
    // open tags left inside that span were never closed.
    std::vector<size_t> open;
    for (size_t i = 0; i < tokens.size(); ++i) {
        Token& t = tokens[i];
        if (t.kind == Kind::Open) {
            open.push_back(i);
        } else if (t.kind == Kind::Close) {
            // Searches from the innermost open tag outwards; k-- > 0 lets the unsigned index stop
            // at zero. A close with no match leaves open untouched and stays unpaired.
            for (size_t k = open.size(); k-- > 0;) {
                if (tokens[open[k]].name != t.name) continue;
                tokens[open[k]].paired = t.paired = true;
                // Drops the match and everything opened after it. In "<b><i>x</b>" open holds b
                // and i, the close matches b at 0, and i can no longer pair, so the result is
                // "<i>x" in bold.
                open.resize(k);
                break;
            }
        }
    }

    std::vector<RichTextRun> runs;
    // The default style at the bottom is never popped, so stack.back() is valid throughout.
    // stackNames has no entry for it and is always one shorter.
    std::vector<RichTextStyle> stack{RichTextStyle{}};
    std::vector<std::string> stackNames;
    // Joining text of equal style keeps adjacent runs different: "a<b></b>c" yields the single run
    // "ac".
    auto emit = [&](const std::string& text) {
        if (text.empty()) return;
        if (!runs.empty() && runs.back().style == stack.back())
            runs.back().text += text;
        else
            runs.push_back({text, stack.back()});
    };
    for (const Token& t : tokens) {
        if (t.kind == Kind::Text || !t.paired) {
            emit(t.raw);
            continue;
        }
        if (t.kind == Kind::Open) {
            // Starts from a copy of the enclosing style, so nested tags add up and an inner colour
            // or size replaces the outer one only until its close.
            RichTextStyle s = stack.back();
            if (t.name == "b")
                s.bold = true;
            else if (t.name == "i")
                s.italic = true;
            else if (t.name == "u")
                s.underline = true;
            else if (t.name == "color")
                s.color = t.color;
            else if (t.name == "size")
                s.size = t.size;
            else if (t.name == "link")
                s.link = t.link;
            stack.push_back(s);
            stackNames.push_back(t.name);
        } else {
            // Paired closes always match the top: unclosed opens inside were made literal.
            while (!stackNames.empty()) {
                const bool match = stackNames.back() == t.name;
                // Both stacks are popped together to stay in step; the style below is what held
                // before the tag opened.
                stack.pop_back();
                stackNames.pop_back();
                if (match) break;
            }
        }
    }
    return runs;
}

// Tags shown literally are part of the result: "a<b>b</b><x>" gives "ab<x>".
std::string RichText::PlainText(std::string_view markup) {
    std::string out;
    for (const auto& r : Parse(markup)) out += r.text;
    return out;
}

}  // namespace engine
