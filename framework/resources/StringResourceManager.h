#pragma once
// The localised string table. Texts are mobile-style XML resources under the content roots:
//   "Strings/values/"        the default (English) texts, every *.xml file in it
//   "Strings/values-<code>/" the texts of one language, laid over the defaults
//   "Strings/composites.xml" texts built from others: "{{key}}" is replaced by that key's text
// A resource is an XML document whose root element's children are all elements with a "name"
// attribute (the key); the inner text, with backslash escapes decoded, is the value. Placeholders
// are stored in the mobile form "%1$s" and turned into "{0}" at every lookup, so a text can be
// filled like a composite format ("{0}".."{19}").
//
// Errors: a malformed resource, a root child without "name", a bad escape or a composite naming an
// unloaded key throws std::runtime_error naming the file and line; a placeholder number outside 1
// to 20 throws std::out_of_range at lookup; a formatting error (a stray brace, an item without an
// argument) throws std::invalid_argument or std::out_of_range. A missing key is not an error: it
// reads as "[key]" and logs a warning.
//
// Loading is a start-up step on the main thread; lookups may come from any thread.
#include <array>
#include <map>
#include <optional>
#include <regex>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/resources/FormatArg.h"
#include "framework/resources/SystemLanguage.h"

namespace Wendor {

class StringResourceManager {
public:
    // "%", a number N, "$" and any one character: a mobile-style placeholder.
    static const std::regex placeHoldersRegEx;
    // Entry i is "{i}", the composite-format item placeholder i + 1 becomes.
    static const std::array<std::string, 20> placeHolderGroups;

    StringResourceManager() = default;

    // Loading
    // Reads the folder of the language code (empty = the default texts): every resource in it with
    // loadAllFiles, else only its "strings.xml". When the folder holds none, the code is cut at its
    // last "-" and tried again ("zh-rTW" -> "zh"). True when at least one resource was read.
    bool LoadStrings(std::string_view langIsoCode, bool loadAllFiles, bool loadComposites);
    void LoadComposites();
    void ClearStrings();

    // Lookup
    std::string GetString(std::string_view key) const;  // "[key]" and a warning when absent
    std::string GetString(std::string_view key, const FormatArg& arg0) const;
    std::string GetString(std::string_view key, const FormatArg& arg0, const FormatArg& arg1) const;
    std::string GetString(std::string_view key, const FormatArg& arg0, const FormatArg& arg1,
                          const FormatArg& arg2) const;
    std::string GetString(std::string_view key, const std::vector<std::string>& args) const;
    bool ContainsString(std::string_view key) const;
    int GetStringCount() const;
    // Copies every key, in sorted order, into the caller's array; throws std::length_error when
    // the array is smaller than GetStringCount().
    void GetStringKeys(std::span<std::string> keys) const;

    // Language codes
    static std::string GetISOCodeFromSystemLanguage();  // the override, else the device's
    static std::string GetISOCodeFromLanguage(SystemLanguage language);  // "en" when unknown
    // The language of a locale ("es", "ES"; "zh", "TW"); Unknown when the table lacks it.
    static SystemLanguage LanguageFromLocale(std::string_view language, std::string_view country);
    // Replaces the device language (--lang); an empty code removes the override.
    static void SetLanguageOverride(const std::string& isoCode);

    // Text helpers
    static std::string ConvertPlaceHolders(std::string_view text);  // "%2$s" -> "{1}"
    // Fills "{0}".."{N}" with the arguments; any other brace is an error.
    static std::string FormatComposite(std::string_view format, std::span<const std::string> args);
    // Decodes backslash escapes (\n \t \\ \" \uXXXX ...); throws std::invalid_argument for a
    // letter or digit with no escape meaning, or a truncated escape.
    static std::string DecodeEscapes(std::string_view text);

    // One resource's entries, in document order, as read by the loader.
    struct Entry {
        std::string name;
        std::string value;  // escapes decoded
        int line = 0;       // 1-based line of the element in its file
    };
    static std::vector<Entry> ParseResource(std::string_view xml, const std::string& fileName);

private:
    bool LoadFolder(const std::string& folder, bool loadAllFiles);
    void Store(std::vector<Entry> entries);

    mutable std::shared_mutex mutex;
    std::map<std::string, std::string, std::less<>> strings;
};

}  // namespace Wendor
