/*
 * Reads texts from XML resource folders into one map and formats them when they are looked up.
 * LoadStrings picks the folder, ParseResource turns each file into decoded entries, Store merges
 * them by key, and LoadComposites then builds the texts made of other texts. GetString rewrites
 * placeholders such as "%1$s" to "{0}", and FormatComposite fills those with arguments. Loading
 * takes the map's mutex exclusively and lookups share it. The language functions don't touch the
 * map; their override has a mutex of its own.
 */
#include "framework/resources/StringResourceManager.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include <SDL.h>
#include <pugixml.hpp>

#include "engine/assets/ContentRoots.h"
#include "framework/logging/Logger.h"

namespace Wendor {
namespace {
// The code is appended after a dash: "Strings/values" holds the defaults, "Strings/values-de" the
// texts for "de".
constexpr std::string_view STRINGS_FOLDER_FORMAT_PREFIX = "Strings/values";
constexpr std::string_view COMPOSITES_RESOURCE = "Strings/composites.xml";
constexpr std::string_view DEFAULT_RESOURCE = "strings.xml";

std::mutex& OverrideMutex() {
    static std::mutex m;
    return m;
}
// Hold OverrideMutex() while using the reference. An empty code means there is no override.
std::string& LanguageOverride() {
    static std::string code;
    return code;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool IsAsciiWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}
// Expects a character that passed IsHex; others give meaningless values. 'b' and 'B' both give 11.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return (std::tolower(static_cast<unsigned char>(c)) - 'a') + 10;
}

// Bytes of the UTF-8 sequence starting with this byte (1 for a stray continuation byte).
size_t Utf8Length(unsigned char lead) {
    // 0xC3 gives 2 and 0xE2 gives 3. Bytes that can start no valid sequence (0x80 to 0xC1, 0xF5
    // and up) count as 1, so a scan still moves on.
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

// U+00E9 takes the second branch and becomes the bytes C3 A9. The code point must not be a
// surrogate or exceed 0x10FFFF; nothing is checked here, DecodeEscapes sees to it.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Offsets are bytes counted from 0; the message counts from 1.
std::invalid_argument EscapeError(std::string_view what, size_t offset) {
    return std::invalid_argument(std::string(what) + " at character " + std::to_string(offset + 1));
}

int LineOf(std::string_view text, ptrdiff_t offset) {
    if (offset < 0) return 0;
    const size_t end = std::min(static_cast<size_t>(offset), text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + end, '\n'));
}

// Joins the text in document order and drops the markup: "Hi <b>there</b>" gives "Hi there".
// Comments and processing instructions within a text add nothing.
void AppendInnerText(const pugi::xml_node& node, std::string& out) {
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            out += child.value();
        } else if (child.type() == pugi::node_element) {
            AppendInnerText(child, out);
        }
    }
}

bool IsBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    // The test is on the input, not on `text`: streaming an empty file sets failbit on `text`
    // although the read went well. An empty file is then refused by the XML parser.
    if (in.bad()) throw std::runtime_error(path.string() + ": cannot be read");
    return text.str();
}

std::string Quoted(std::string_view s) {
    constexpr size_t MAX_SHOWN = 80;
    std::string q = "\"";
    q.append(s.substr(0, MAX_SHOWN));
    if (s.size() > MAX_SHOWN) q += "...";
    q += "\"";
    return q;
}
}  // namespace

const std::regex StringResourceManager::placeHoldersRegEx("%(\\d+)\\$.");

// Placeholders count from 1 and these items from 0, so "%1$s" uses entry 0, "{0}". The array's
// size is also the highest placeholder number accepted.
const std::array<std::string, 20> StringResourceManager::placeHolderGroups = [] {
    std::array<std::string, 20> groups;
    for (size_t i = 0; i < groups.size(); ++i) groups[i] = "{" + std::to_string(i) + "}";
    return groups;
}();

// ---- loading

bool StringResourceManager::LoadStrings(std::string_view langIsoCode, bool loadAllFiles,
                                        bool loadComposites) {
    std::string code(langIsoCode);
    // Shortens the code from the right until a folder has files: "pt-rBR" tries
    // "Strings/values-pt-rBR", then "Strings/values-pt". It never falls back to "Strings/values"
    // by itself; that folder is read only for an empty code, so the defaults have to be loaded
    // separately.
    for (;;) {
        std::string folder(STRINGS_FOLDER_FORMAT_PREFIX);
        if (!code.empty()) folder += "-" + code;
        const bool read = LoadFolder(folder, loadAllFiles);
        // Composites are stored expanded, not as references, so they must be rebuilt after each
        // folder to pick up its texts.
        if (read && loadComposites) LoadComposites();
        if (read || code.empty()) return read;
        const size_t dash = code.rfind('-');
        if (dash == std::string::npos) return false;
        code.resize(dash);
    }
}

bool StringResourceManager::LoadFolder(const std::string& folder, bool loadAllFiles) {
    std::vector<std::filesystem::path> files;
    if (loadAllFiles) {
        for (auto& f : engine::ContentRoots::List(folder)) {
            if (f.extension() == ".xml") files.push_back(std::move(f));
        }
    } else if (auto f =
                   engine::ContentRoots::Resolve(folder + "/" + std::string(DEFAULT_RESOURCE))) {
        files.push_back(std::move(*f));
    }
    // Reading and parsing happen before Store takes the lock, so lookups wait only for the merge.
    // If a file throws, the files before it are already stored.
    for (const auto& file : files) Store(ParseResource(ReadFile(file), file.string()));
    // Tells whether files were found, not whether they held any entries; an empty but well-formed
    // file still ends the search in LoadStrings.
    return !files.empty();
}

void StringResourceManager::Store(std::vector<Entry> entries) {
    std::unique_lock lock(mutex);
    // The last entry for a key wins, both within one file and across files and folders.
    for (Entry& e : entries) strings[e.name] = std::move(e.value);
}

void StringResourceManager::LoadComposites() {
    const auto file = engine::ContentRoots::Resolve(std::string(COMPOSITES_RESOURCE));
    // The composites file is optional.
    if (!file) return;
    const std::string fileName = file->string();
    std::vector<Entry> composites = ParseResource(ReadFile(*file), fileName);

    // Held over the whole expansion, which reads and writes the map by turns. If a composite
    // throws, those before it stay stored.
    std::unique_lock lock(mutex);
    // Expansion follows the file's order, and each result is stored before the next is built, so a
    // composite may refer to one above it.
    for (Entry& c : composites) {
        // References are "{{" + key + "}}", the key holding no "}".
        std::string built;
        // `pos` is the first character not yet copied. With app = "Rec", "{{app}} v2" has open 0
        // and close 5: "Rec" is appended, pos becomes 7, and the next round appends " v2" and
        // ends.
        size_t pos = 0;
        for (;;) {
            const size_t open = c.value.find("{{", pos);
            size_t close = std::string::npos;
            if (open != std::string::npos) {
                const size_t keyStart = open + 2;
                // The first "}" after the opening must begin a "}}" and leave a key that is not
                // empty, so neither "{{}}" nor "{{a}b}}" is a reference.
                const size_t keyEnd = c.value.find('}', keyStart);
                if (keyEnd != std::string::npos && keyEnd > keyStart &&
                    c.value.compare(keyEnd, 2, "}}") == 0) {
                    close = keyEnd;
                }
            }
            if (open == std::string::npos) {
                built.append(c.value, pos);
                break;
            }
            if (close == std::string::npos) {  // "{{" that starts no reference: keep it
                // Keeps one brace and searches on right behind it, so a later reference is still
                // found: "{{a} {{b}}" keeps "{{a} " as text and expands b.
                built.append(c.value, pos, open + 1 - pos);
                pos = open + 1;
                continue;
            }
            const std::string key = c.value.substr(open + 2, close - open - 2);
            const auto it = strings.find(key);
            // An unknown key stops the load here, whereas GetString only warns about one.
            if (it == strings.end()) {
                throw std::runtime_error(fileName + ":" + std::to_string(c.line) +
                                         ": composite \"" + c.name + "\" refers to the key \"" +
                                         key + "\", which is not loaded");
            }
            built.append(c.value, pos, open - pos);
            built += it->second;
            pos = close + 2;
        }
        strings[c.name] = std::move(built);
    }
}

void StringResourceManager::ClearStrings() {
    std::unique_lock lock(mutex);
    strings.clear();
}

std::vector<StringResourceManager::Entry> StringResourceManager::ParseResource(
    std::string_view xml, const std::string& fileName) {
    pugi::xml_document doc;
    // Comments and processing instructions are kept so that one inside the root is reported
    // (it has no "name"); whitespace is kept only where it is an element's whole text.
    const unsigned options =
        pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_ws_pcdata_single;
    // load_buffer parses a copy, so `xml` stays as it was and LineOf can count line breaks in it
    // up to the parser's byte offsets.
    const pugi::xml_parse_result result =
        doc.load_buffer(xml.data(), xml.size(), options, pugi::encoding_utf8);
    const auto where = [&](ptrdiff_t offset) {
        return fileName + ":" + std::to_string(LineOf(xml, offset)) + ": ";
    };
    if (!result) {
        throw std::runtime_error(where(result.offset) + "malformed XML: " + result.description());
    }
    const pugi::xml_node root = doc.document_element();
    if (!root) throw std::runtime_error(where(0) + "malformed XML: no root element");

    std::vector<Entry> entries;
    for (const pugi::xml_node& child : root.children()) {
        ptrdiff_t offset = child.offset_debug();
        if (child.type() == pugi::node_pcdata) {
            const std::string_view text = child.value();
            // Reached for a root that holds nothing but whitespace, which then yields no entries.
            if (IsBlank(text)) continue;
            // Point at the stray text itself, not at the line break before it.
            if (offset >= 0) offset += static_cast<ptrdiff_t>(text.find_first_not_of(" \t\r\n"));
        }
        const pugi::xml_attribute name = child.attribute("name");
        // One bad child rejects the whole file: the exception leaves before the entries are
        // returned, so none of them is stored.
        if (child.type() != pugi::node_element || !name) {
            const char* kind = child.type() == pugi::node_element   ? "element"
                               : child.type() == pugi::node_comment ? "comment"
                               : child.type() == pugi::node_pi      ? "processing instruction"
                                                                    : "text";
            throw std::runtime_error(where(offset) + "a " + kind + " inside <" + root.name() +
                                     "> has no \"name\" attribute");
        }
        Entry e;
        e.name = name.value();
        e.line = LineOf(xml, offset);
        std::string inner;
        // The pieces are joined before decoding, so the position in an escape error counts from
        // the start of the element's whole text.
        AppendInnerText(child, inner);
        try {
            e.value = DecodeEscapes(inner);
        } catch (const std::invalid_argument& bad) {
            // Adds file, line and key to the decoder's message; the line is that of the element,
            // not of the escape within it.
            throw std::runtime_error(where(offset) + "text \"" + e.name + "\": " + bad.what());
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

// ---- lookup

std::string StringResourceManager::GetString(std::string_view key) const {
    {
        // The lock covers the conversion too, because it reads the stored text in place. It is
        // released before the warning is logged.
        std::shared_lock lock(mutex);
        if (const auto it = strings.find(key); it != strings.end()) {
            return ConvertPlaceHolders(it->second);
        }
    }
    Logger::WriteWarning("Strings array doesn't contain the key: " + std::string(key));
    // A missing key yields a visible "[key]" instead of an exception, so a screen still shows
    // something.
    return "[" + std::string(key) + "]";
}

std::string StringResourceManager::GetString(std::string_view key, const FormatArg& arg0) const {
    return GetString(key, std::vector<std::string>{arg0.text()});
}

std::string StringResourceManager::GetString(std::string_view key, const FormatArg& arg0,
                                             const FormatArg& arg1) const {
    return GetString(key, std::vector<std::string>{arg0.text(), arg1.text()});
}

std::string StringResourceManager::GetString(std::string_view key, const FormatArg& arg0,
                                             const FormatArg& arg1, const FormatArg& arg2) const {
    return GetString(key, std::vector<std::string>{arg0.text(), arg1.text(), arg2.text()});
}

std::string StringResourceManager::GetString(std::string_view key,
                                             const std::vector<std::string>& args) const {
    // Only the overloads with arguments fill items in; the plain lookup returns "{0}" as it
    // stands. The "[key]" of a missing text passes through unchanged as long as the key holds no
    // braces.
    return FormatComposite(GetString(key), args);
}

bool StringResourceManager::ContainsString(std::string_view key) const {
    std::shared_lock lock(mutex);
    return strings.find(key) != strings.end();
}

int StringResourceManager::GetStringCount() const {
    std::shared_lock lock(mutex);
    return static_cast<int>(strings.size());
}

void StringResourceManager::GetStringKeys(std::span<std::string> keys) const {
    std::shared_lock lock(mutex);
    // Checked under the same lock as the copy, since the count may have changed after a call to
    // GetStringCount. Slots beyond the last key are left as they were.
    if (keys.size() < strings.size()) {
        throw std::length_error("GetStringKeys: the array holds " + std::to_string(keys.size()) +
                                " keys, " + std::to_string(strings.size()) + " are needed");
    }
    size_t i = 0;
    for (const auto& [key, text] : strings) keys[i++] = key;
}

// ---- language codes

std::string StringResourceManager::GetISOCodeFromLanguage(SystemLanguage language) {
    // Indexed by the platform's numbering; the codes are the resource folders' suffixes.
    static constexpr std::array<const char*, 42> CODES = {
        "af", "ar", "eu", "by", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi",
        "fr", "de", "el", "iw", "hu", "is", "in", "it", "ja", "ko", "lv", "lt", "no", "pl",
        "pt", "ro", "ru", "sh", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi", "zh", "zh-rTW"};
    // The enum's value is the index, so the order of CODES must not change. Valid values are 0 to
    // 41; any other gives "en".
    const int n = static_cast<int>(language);
    if (n < 0 || n >= static_cast<int>(CODES.size())) return "en";
    return CODES[static_cast<size_t>(n)];
}

SystemLanguage StringResourceManager::LanguageFromLocale(std::string_view language,
                                                         std::string_view country) {
    std::string lang;
    for (char c : language) lang += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string script;  // "zh-Hant", "zh_Hant": a script after the language
    // The script must be taken before `lang` is cut. "zh_Hant_TW" gives lang "zh" and script
    // "hant_tw", which is why the script is compared by its beginning only.
    if (const size_t sep = lang.find_first_of("-_"); sep != std::string::npos) {
        script = lang.substr(sep + 1);
        lang.resize(sep);
    }
    std::string region;
    for (char c : country) region += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    // Chinese is settled before the table because its language code alone can't tell the two
    // written forms apart: "zh" with "HK" is traditional, "zh" with no country is simplified.
    if (lang == "zh") {
        const bool traditional =
            script.rfind("hant", 0) == 0 || region == "TW" || region == "HK" || region == "MO";
        return traditional ? SystemLanguage::ChineseTraditional : SystemLanguage::ChineseSimplified;
    }
    using L = SystemLanguage;
    // ISO 639 codes (and the older ones some systems still report) to the platform's languages.
    static const std::map<std::string, SystemLanguage, std::less<>> BY_CODE = {
        {"af", L::Afrikaans},     {"ar", L::Arabic},        {"eu", L::Basque},
        {"be", L::Belarusian},    {"bg", L::Bulgarian},     {"ca", L::Catalan},
        {"cs", L::Czech},         {"da", L::Danish},        {"nl", L::Dutch},
        {"en", L::English},       {"et", L::Estonian},      {"fo", L::Faroese},
        {"fi", L::Finnish},       {"fr", L::French},        {"de", L::German},
        {"el", L::Greek},         {"he", L::Hebrew},        {"iw", L::Hebrew},
        {"hu", L::Hungarian},     {"is", L::Icelandic},     {"id", L::Indonesian},
        {"in", L::Indonesian},    {"it", L::Italian},       {"ja", L::Japanese},
        {"ko", L::Korean},        {"lv", L::Latvian},       {"lt", L::Lithuanian},
        {"no", L::Norwegian},     {"nb", L::Norwegian},     {"nn", L::Norwegian},
        {"pl", L::Polish},        {"pt", L::Portuguese},    {"ro", L::Romanian},
        {"ru", L::Russian},       {"sh", L::SerboCroatian}, {"sr", L::SerboCroatian},
        {"hr", L::SerboCroatian}, {"bs", L::SerboCroatian}, {"sk", L::Slovak},
        {"sl", L::Slovenian},     {"es", L::Spanish},       {"sv", L::Swedish},
        {"th", L::Thai},          {"tr", L::Turkish},       {"uk", L::Ukrainian},
        {"vi", L::Vietnamese},
    };
    const auto it = BY_CODE.find(lang);
    return it == BY_CODE.end() ? SystemLanguage::Unknown : it->second;
}

std::string StringResourceManager::GetISOCodeFromSystemLanguage() {
    {
        std::lock_guard lock(OverrideMutex());
        // The copy to return is made while the lock is still held.
        if (!LanguageOverride().empty()) return LanguageOverride();
    }
    SystemLanguage language = SystemLanguage::Unknown;
    // SDL returns null when it has no answer, and otherwise a list ended by an entry without a
    // language, hence the check on the first one. Only the first preference is used; the country
    // may be null.
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        if (locales[0].language) {
            language = LanguageFromLocale(locales[0].language,
                                          locales[0].country ? locales[0].country : "");
        }
        // The list is one block, freed once. Nothing points into it any more, as `language` is a
        // plain enum value.
        SDL_free(locales);
    }
    return GetISOCodeFromLanguage(language);
}

void StringResourceManager::SetLanguageOverride(const std::string& isoCode) {
    std::lock_guard lock(OverrideMutex());
    // An empty code removes the override. Tables already loaded don't change; the new code counts
    // from the next GetISOCodeFromSystemLanguage.
    LanguageOverride() = isoCode;
}

// ---- text helpers

std::string StringResourceManager::ConvertPlaceHolders(std::string_view text) {
    // Same matches as placeHoldersRegEx, scanned by hand: the library's matcher recurses once per
    // character and overflows the stack on long runs of digits.
    std::string out;
    out.reserve(text.size());
    // "%2$s of %1$d" becomes "{1} of {0}". The type character is dropped, so it has no effect on
    // how an argument is shown.
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        size_t j = i + 1;
        while (j < text.size() && IsDigit(text[j])) ++j;
        const bool digits = j > i + 1;
        // "." matches any character but a line break; a non-ASCII character is one code point.
        if (!digits || j + 1 >= text.size() || text[j] != '$' || text[j + 1] == '\n' ||
            text[j + 1] == '\r') {
            // Copies just the "%" and resumes at the next character, so "50% off" stays as it is
            // and "%%1$s" becomes "%{0}".
            out += text[i++];
            continue;
        }
        // The type character may take several bytes, and all of them must go or the output would
        // hold a broken sequence. The minimum guards against a text that ends in the middle of
        // one.
        const size_t typeLength =
            std::min(Utf8Length(static_cast<unsigned char>(text[j + 1])), text.size() - (j + 1));
        const std::string_view number = text.substr(i + 1, j - i - 1);
        const size_t significant = number.find_first_not_of('0');
        const std::string_view trimmed =
            significant == std::string_view::npos ? "0" : number.substr(significant);
        // Leading zeros are gone by now, so "%007$s" counts as 7. More than three digits map to 0,
        // which the range check below rejects, and std::stoi never sees a number it can't hold.
        const int n = trimmed.size() > 3 ? 0 : std::stoi(std::string(trimmed));
        if (n < 1 || n > static_cast<int>(placeHolderGroups.size())) {
            throw std::out_of_range("placeholder " +
                                    Quoted(text.substr(i, j + 1 + typeLength - i)) + " in " +
                                    Quoted(text) + " is out of range: numbers run from 1 to " +
                                    std::to_string(placeHolderGroups.size()));
        }
        out += placeHolderGroups[static_cast<size_t>(n - 1)];
        i = j + 1 + typeLength;
    }
    return out;
}

std::string StringResourceManager::FormatComposite(std::string_view format,
                                                   std::span<const std::string> args) {
    std::string out;
    out.reserve(format.size());
    size_t i = 0;
    // "{1}/{0}" with the arguments "3" and "10" gives "10/3". Arguments are appended without being
    // scanned again, so braces inside them do no harm.
    while (i < format.size()) {
        const char c = format[i];
        // There is no escape for a literal brace: a text formatted with arguments can hold braces
        // only as part of an item, and "{{" fails just like a lone "}".
        if (c == '}') {
            throw std::invalid_argument("text " + Quoted(format) +
                                        " is not a valid format: '}' at character " +
                                        std::to_string(i + 1) + " closes no item");
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() && IsDigit(format[j])) ++j;
        // Only digits may stand between the braces, so "{}" and "{0:N2}" are both refused.
        if (j == i + 1 || j >= format.size() || format[j] != '}') {
            throw std::invalid_argument("text " + Quoted(format) +
                                        " is not a valid format: '{' at character " +
                                        std::to_string(i + 1) + " opens no item \"{N}\"");
        }
        const std::string_view digits = format.substr(i + 1, j - i - 1);
        // Over six digits become SIZE_MAX, which no argument list reaches, so the error below
        // reports them instead of an overflow in std::stoul. Surplus arguments are ignored.
        const size_t index = digits.size() > 6 ? SIZE_MAX : std::stoul(std::string(digits));
        if (index >= args.size()) {
            throw std::out_of_range("text " + Quoted(format) + ": item {" + std::string(digits) +
                                    "} has no argument (" + std::to_string(args.size()) +
                                    " given)");
        }
        out += args[index];
        i = j + 1;
    }
    return out;
}

std::string StringResourceManager::DecodeEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // `escapeAt` is the offset of the backslash, so errors point at the start of the escape and
    // not at the bad digit. The length is checked before any digit is read.
    const auto hex = [&](size_t start, size_t count, size_t escapeAt) {
        if (start + count > text.size())
            throw EscapeError("truncated hexadecimal escape", escapeAt);
        uint32_t v = 0;
        for (size_t k = start; k < start + count; ++k) {
            if (!IsHex(text[k])) throw EscapeError("bad hexadecimal digit in escape", escapeAt);
            v = v * 16 + static_cast<uint32_t>(HexValue(text[k]));
        }
        return v;
    };
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // Scanning by bytes is enough here, since no byte of a multi-byte UTF-8 sequence equals a
        // backslash.
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) throw EscapeError("a backslash ends the text", i);
        const char e = text[i + 1];
        // Each known escape moves i past itself and continues the while loop; only `default`
        // leaves the switch and reaches the octal and literal handling below.
        switch (e) {
            case 'n':
                out += '\n';
                i += 2;
                continue;
            case 't':
                out += '\t';
                i += 2;
                continue;
            case 'r':
                out += '\r';
                i += 2;
                continue;
            case 'f':
                out += '\f';
                i += 2;
                continue;
            case 'v':
                out += '\v';
                i += 2;
                continue;
            case 'a':
                out += '\a';
                i += 2;
                continue;
            case 'b':
                out += '\b';
                i += 2;
                continue;
            case 'e':
                out += '\x1b';
                i += 2;
                continue;
            case 'x':
                // The two digits name a code point, not a raw byte: \xE9 is written as the two
                // bytes C3 A9, which keeps the output valid UTF-8.
                AppendUtf8(out, hex(i + 2, 2, i));
                i += 4;
                continue;
            case 'u': {
                uint32_t cp = hex(i + 2, 4, i);
                size_t next = i + 6;
                if (cp >= 0xD800 && cp <= 0xDBFF) {  // a pair of \u escapes spells one character
                    if (next + 1 < text.size() && text[next] == '\\' && text[next + 1] == 'u') {
                        const uint32_t low = hex(next + 2, 4, next);
                        if (low < 0xDC00 || low > 0xDFFF) {
                            throw EscapeError("unpaired surrogate in \\u escape", i);
                        }
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        next += 6;
                    } else {
                        throw EscapeError("unpaired surrogate in \\u escape", i);
                    }
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    throw EscapeError("unpaired surrogate in \\u escape", i);
                }
                AppendUtf8(out, cp);
                i = next;
                continue;
            }
            case 'c': {  // control character: \cA is U+0001
                if (i + 2 >= text.size()) throw EscapeError("truncated \\c escape", i);
                char l = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 2])));
                // After upper-casing, the accepted range '@' to '_' maps to 0 through 0x1F, so \ca
                // equals \cA and \c[ is the escape character 0x1B.
                if (l < '@' || l > '_') throw EscapeError("bad control character in \\c escape", i);
                out += static_cast<char>(l - '@');
                i += 3;
                continue;
            }
            default:
                break;
        }
        if (e >= '0' && e <= '7') {  // up to three octal digits
            uint32_t v = 0;
            size_t k = i + 1;
            while (k < text.size() && k < i + 4 && text[k] >= '0' && text[k] <= '7') {
                v = v * 8 + static_cast<uint32_t>(text[k] - '0');
                ++k;
            }
            // \101 is 65, "A". Three digits can reach 511, so the mask keeps the low eight bits:
            // \777 becomes U+00FF.
            AppendUtf8(out, v & 0xFF);
            i = k;
            continue;
        }
        // Catches unknown letters, the underscore and the digits 8 and 9, so a mistyped escape
        // fails the load instead of showing up in a text.
        if (IsAsciiWordChar(e)) {
            throw EscapeError(std::string("unrecognized escape sequence \\") + e, i);
        }
        // Any other character stands for itself ("\\", "\"", "\'", "\@", a non-ASCII letter).
        const size_t len =
            std::min(Utf8Length(static_cast<unsigned char>(e)), text.size() - (i + 1));
        out.append(text.substr(i + 1, len));
        i += 1 + len;
    }
    return out;
}

}  // namespace Wendor
