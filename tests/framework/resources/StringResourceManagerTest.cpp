/*
 * Exercises the string table from file lookup to finished text, and the static helpers it is built
 * on. The table tests write small resource files into a temporary content root, load the defaults
 * with an empty code, and then lay a language over them, so texts the language lacks stay in the
 * default one. Text passes through XML parsing, escape decoding and placeholder conversion, and
 * arguments are filled in at lookup. Further tests call those steps directly with edge cases, and
 * the last group maps language numbers, locales and environment settings to resource codes.
 */
#include "framework/resources/StringResourceManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/ContentRoots.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "support/TestSupport.h"

namespace {
using Wendor::StringResourceManager;
using Wendor::SystemLanguage;

std::string Resources(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n" + body + "</resources>\n";
}

// Adds exactly one line for an entry whose value has no line break. The value goes in unescaped,
// so a test can pass markup, entities or backslash sequences for the parser to handle.
std::string Text(const std::string& name, const std::string& value) {
    return "    <string name=\"" + name + "\">" + value + "</string>\n";
}

// A content root of its own in a temp folder, so only the files a test writes exist.
class StringResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { engine::ContentRoots::SetRoots({root.path()}); }
    void TearDown() override { engine::ContentRoots::SetRoots({}); }

    // The parent folders are made first, since opening an output stream does not create them. The
    // stream is a temporary that closes at the end of its statement, so the file is complete when
    // the table reads it.
    void Write(const std::string& relPath, const std::string& content) {
        const auto path = root / relPath;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    // Captures the message of what `f` throws.
    template <class Exception, class F>
    static std::string ErrorOf(F&& f) {
        // The caller names the exception type and the callable's type is deduced. Exceptions
        // derived from the named type are caught too; an unrelated one leaves the function and
        // fails the test. When nothing is thrown a failure is recorded and the empty result makes
        // the later searches fail as well.
        try {
            f();
        } catch (const Exception& e) {
            return e.what();
        }
        ADD_FAILURE() << "nothing was thrown";
        return "";
    }

    testsupport::TempDir root;
    // GoogleTest builds a new fixture object for each test, so every test begins with an empty
    // table.
    StringResourceManager table;
};

TEST_F(StringResourcesTest, TraditionalChineseFallsBackToChinese) {
    Write("Strings/values/strings.xml", Resources(Text("hello", "Hello") + Text("bye", "Bye")));
    Write("Strings/values-zh/strings.xml", Resources(Text("hello", "你好")));
    // The defaults go in first, because a language only replaces or adds entries on top of them.
    ASSERT_TRUE(table.LoadStrings("", true, true));
    // There is no folder for the full code, so the part before "-r" is tried and "values-zh" is
    // read. The result is true because a folder was found, even though it was the fallback.
    EXPECT_TRUE(table.LoadStrings("zh-rTW", true, true));
    EXPECT_EQ(table.GetString("hello"), "你好");
    EXPECT_EQ(table.GetString("bye"), "Bye");  // the language lacks it: the default text stays
}

TEST_F(StringResourcesTest, OwnFolderOfTheFullCodeIsTriedFirst) {
    Write("Strings/values/strings.xml", Resources(Text("hello", "Hello")));
    Write("Strings/values-zh/strings.xml", Resources(Text("hello", "你好") + Text("zh_only", "x")));
    Write("Strings/values-zh-rTW/strings.xml", Resources(Text("hello", "哈囉")));
    table.LoadStrings("", true, true);
    EXPECT_TRUE(table.LoadStrings("zh-rTW", true, true));
    EXPECT_EQ(table.GetString("hello"), "哈囉");
    EXPECT_FALSE(table.ContainsString("zh_only"));  // "zh" is not read once "zh-rTW" was
}

TEST_F(StringResourcesTest, LanguageWithoutFolderKeepsDefaults) {
    Write("Strings/values/strings.xml", Resources(Text("hello", "Hello")));
    table.LoadStrings("", true, true);
    // False reports that no folder matched, and the defaults stay as they were. For "pt-rBR"
    // neither the full code nor "pt" has a folder here.
    EXPECT_FALSE(table.LoadStrings("fr", true, true));
    EXPECT_FALSE(table.LoadStrings("pt-rBR", true, true));
    EXPECT_EQ(table.GetString("hello"), "Hello");
}

TEST_F(StringResourcesTest, LoadAllFilesReadsEveryXmlResourceOfTheFolder) {
    Write("Strings/values/strings.xml", Resources(Text("a", "A")));
    Write("Strings/values/more.xml", Resources(Text("b", "B")));
    Write("Strings/values/notes.txt", "not a resource");
    StringResourceManager single;
    // With false as the second argument only strings.xml of the folder is read, so "b" from
    // more.xml is absent. With true, below, both XML files are read and notes.txt is passed over.
    EXPECT_TRUE(single.LoadStrings("", false, false));
    EXPECT_TRUE(single.ContainsString("a"));
    EXPECT_FALSE(single.ContainsString("b"));
    EXPECT_TRUE(table.LoadStrings("", true, false));
    EXPECT_EQ(table.GetStringCount(), 2);
    // The caller sizes the vector before the call and the keys are written into it. One with too
    // few places is refused with an error instead of being grown.
    std::vector<std::string> keys(2);
    table.GetStringKeys(keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
    std::vector<std::string> tooSmall(1);
    EXPECT_THROW(table.GetStringKeys(tooSmall), std::length_error);
}

TEST_F(StringResourcesTest, CompositesAreRebuiltFromTheTranslatedParts) {
    Write("Strings/values/strings.xml",
          Resources(Text("create", "Create video") + Text("info", "Needs Android 5")));
    Write("Strings/values-es/strings.xml",
          Resources(Text("create", "Crear vídeo") + Text("info", "Necesita Android 5")));
    // A composite names its parts in double braces. The doubled backslash in this literal writes a
    // backslash and an "n" to the file, which decoding turns into the line break expected below.
    Write("Strings/composites.xml", Resources(Text("feature", "{{create}}: {{info}}\\n")));
    table.LoadStrings("", true, true);
    EXPECT_EQ(table.GetString("feature"), "Create video: Needs Android 5\n");
    // Loading Spanish replaces the two parts, and the composite has to be put together again from
    // them. If it were built just once, "feature" would still read "Create video: Needs Android
    // 5".
    table.LoadStrings("es", true, true);
    EXPECT_EQ(table.GetString("feature"), "Crear vídeo: Necesita Android 5\n");
}

TEST_F(StringResourcesTest, CompositeNamingAnUnloadedKeyIsAnError) {
    Write("Strings/values/strings.xml", Resources(Text("a", "A")));
    Write("Strings/composites.xml", Resources(Text("ok", "{{a}}") + Text("bad", "{{a}} {{nope}}")));
    const std::string error =
        ErrorOf<std::runtime_error>([&] { table.LoadStrings("", true, true); });
    EXPECT_NE(error.find("composites.xml:4"), std::string::npos) << error;
    EXPECT_NE(error.find("\"nope\""), std::string::npos) << error;
}

TEST_F(StringResourcesTest, MissingCompositesAreSkipped) {
    Write("Strings/values/strings.xml", Resources(Text("a", "A")));
    EXPECT_TRUE(table.LoadStrings("", true, true));
    EXPECT_EQ(table.GetStringCount(), 1);
}

TEST_F(StringResourcesTest, MissingKeyReadsAsKeyInBracketsAndWarns) {
    std::vector<std::pair<engine::LogLevel, std::string>> lines;
    // The sink captures log lines until it goes out of scope at the end of the test. Each line
    // arrives as a view and is stored as a string, so it can be read after the callback has
    // returned.
    engine::Log::ScopedSink sink(
        [&](engine::LogLevel level, std::string_view line) { lines.emplace_back(level, line); });
    EXPECT_EQ(table.GetString("no_such_key"), "[no_such_key]");
    EXPECT_EQ(table.GetString("no_such_key", "arg"), "[no_such_key]");
    // The warnings are checked in debug builds only, while the bracketed result above holds in
    // every build. Two lookups give two lines, so the second is not suppressed as a repeat.
    if constexpr (engine::Application::isDebugBuild) {
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].first, engine::LogLevel::Warning);
        EXPECT_NE(lines[0].second.find(" - Strings array doesn't contain the key: no_such_key"),
                  std::string::npos)
            << lines[0].second;
    }
}

TEST_F(StringResourcesTest, PlaceholdersWithAndWithoutArguments) {
    Write("Strings/values/strings.xml",
          Resources(Text("about_x", "About %1$s") + Text("two", "%2$s before %1$d") +
                    Text("three", "{0}-{1}-{2}") + Text("plain", "100% sure")));
    table.LoadStrings("", true, true);
    // Called without arguments, the lookup returns the stored text, in which "%1$s" has already
    // become "{0}".
    EXPECT_EQ(table.GetString("about_x"), "About {0}");
    EXPECT_EQ(table.GetString("about_x", "ChirpPuppet"), "About ChirpPuppet");
    // The stored form is "{1} before {0}": 7 is item 0 and "eight" is item 1, so arguments are
    // matched by number and not by where they appear.
    EXPECT_EQ(table.GetString("two", 7, "eight"), "eight before 7");
    // Numbers are turned into text on the way in. Of the two dashes before the 3, the first
    // belongs to the resource and the second is the minus sign.
    EXPECT_EQ(table.GetString("three", "a", 2.5, -3), "a-2.5--3");
    EXPECT_EQ(table.GetString("three", std::vector<std::string>{"x", "y", "z"}), "x-y-z");
    EXPECT_EQ(table.GetString("plain"), "100% sure");
    // An item without an argument is a programming error, reported to the caller.
    EXPECT_THROW(table.GetString("two", "only one"), std::out_of_range);
}

TEST(StringResourceText, ConvertPlaceHolders) {
    // The converted number is one lower, since placeholders count from 1 and items from 0. In
    // "%1$%2$s" the second percent sign is taken as the type character of the first placeholder,
    // which leaves "2$s" as plain text.
    const std::pair<const char*, const char*> cases[] = {
        {"%1$s", "{0}"},
        {"%2$d items of %1$s", "{1} items of {0}"},
        {"%20$s", "{19}"},
        {"%01$s", "{0}"},
        {"%%1$s%", "%{0}%"},
        {"%1s and %$s and %1$", "%1s and %$s and %1$"},  // not placeholders
        {"%1$\n", "%1$\n"},                              // the type is not a line break
        {"%1$%2$s", "{0}2$s"},                           // leftmost first, no overlap
        {"%1$é!", "{0}!"},                               // a non-ASCII type is one character
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(StringResourceManager::ConvertPlaceHolders(in), out) << in;
    }
    // Numbers from 1 to 20 are accepted: 20 gives item 19 in the cases above, while 0 and 21 are
    // out of range. A number too long for an integer raises the same exception type.
    for (const char* bad : {"%0$s", "%21$s", "x %99999999999999999999$s"}) {
        EXPECT_THROW(StringResourceManager::ConvertPlaceHolders(bad), std::out_of_range) << bad;
    }
}

// The hand-written scanner finds exactly what placeHoldersRegEx finds.
TEST(StringResourceText, ScannerAgreesWithTheRegularExpression) {
    const char* texts[] = {"%1$s", "a%2$db%3$%",     "%%%1$s",          "%1$",
                           "%1$$", "%12$s%3$x%4$\r", "no placeholders", "%7$s%8$s%9$s%10$s"};
    for (const char* text : texts) {
        std::string expected;
        // The regular expression iterators and their matches point into this string, so it needs a
        // name and must live through the loop.
        const std::string s = text;
        auto last = s.cbegin();
        // Builds the expected text by copying what lies between matches and writing each number
        // less one. For "a%2$db%3$%" this gives "a", "{1}", "b" and "{2}", so "a{1}b{2}".
        for (std::sregex_iterator it(s.begin(), s.end(), StringResourceManager::placeHoldersRegEx),
             end;
             it != end; ++it) {
            expected.append(last, (*it)[0].first);
            expected += "{" + std::to_string(std::stoi((*it)[1].str()) - 1) + "}";
            last = (*it)[0].second;
        }
        // Adds what follows the last match. With no match at all this is the whole text, so it
        // must come back unchanged.
        expected.append(last, s.cend());
        EXPECT_EQ(StringResourceManager::ConvertPlaceHolders(text), expected) << text;
    }
}

TEST(StringResourceText, FormatCompositeRejectsStrayBraces) {
    const std::vector<std::string> args = {"A", "B"};
    EXPECT_EQ(StringResourceManager::FormatComposite("{1}{0}{1}", args), "BAB");
    EXPECT_EQ(StringResourceManager::FormatComposite("no items", args), "no items");
    // Doubling a brace does not escape it here, so "{{0}}" is rejected like a stray one. An item
    // must be digits between single braces, which also rules out "{}" and "{-1}".
    for (const char* bad : {"a {b}", "}", "{", "{0", "{}", "{{0}}", "{-1}"}) {
        EXPECT_THROW(StringResourceManager::FormatComposite(bad, args), std::invalid_argument)
            << bad;
    }
    // A well-formed item whose number has no argument is a range error and not a syntax error.
    // With two arguments the highest valid item is 1, and a number too large for an integer is
    // reported in the same way.
    EXPECT_THROW(StringResourceManager::FormatComposite("{2}", args), std::out_of_range);
    EXPECT_THROW(StringResourceManager::FormatComposite("{99999999999}", args), std::out_of_range);
}

TEST(StringResourceText, DecodesEscapes) {
    const std::pair<const char*, const char*> cases[] = {
        {"a\\nb", "a\nb"},
        {"\\tx", "\tx"},
        {"back\\\\slash", "back\\slash"},
        {"\\\"quoted\\\"", "\"quoted\""},
        {"it\\'s", "it's"},
        {"\\u00e9t\\u00E9", "été"},
        {"\\uD83D\\uDE00", "😀"},
        {"\\x41\\101", "AA"},
        {"\\@\\?\\.", "@?."},
        {"\\é", "é"},
        {"no escapes", "no escapes"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(StringResourceManager::DecodeEscapes(in), out) << in;
}

TEST(StringResourceText, BadEscapesAreErrors) {
    for (const char* bad :
         {"\\q", "x\\", "\\u12", "\\uZZZZ", "\\uD800", "\\uDC00x", "\\x4", "\\8", "\\_", "\\c1"}) {
        EXPECT_THROW(StringResourceManager::DecodeEscapes(bad), std::invalid_argument) << bad;
    }
}

TEST_F(StringResourcesTest, ResourceErrorsNameFileAndLine) {
    struct Case {
        const char* what;
        std::string xml;
        const char* where;  // "<file>:<line>"
        const char* reason;
    };
    const Case cases[] = {
        {"malformed",
         "<resources>\n<string name=\"a\">x</string>\n<string name=\"b\">y</strin>\n</resources>",
         "bad.xml:3:", "malformed XML"},
        {"child without name", Resources(Text("a", "x") + "    <string>y</string>\n"),
         "bad.xml:4:", "has no \"name\""},
        {"comment inside the root", Resources(Text("a", "x") + "    <!-- note -->\n"),
         "bad.xml:4:", "comment"},
        {"text inside the root", Resources("  stray\n" + Text("a", "x")), "bad.xml:3:", "text"},
        {"bad escape", Resources(Text("a", "x") + Text("b", "oops \\q")),
         "bad.xml:4:", "unrecognized escape sequence \\q"},
        {"empty file", "", "bad.xml:1:", "malformed XML"},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file, so the folder holds a single resource and the error
        // can only come from the current case.
        Write("Strings/values/bad.xml", c.xml);
        const std::string error =
            ErrorOf<std::runtime_error>([&] { table.LoadStrings("", true, false); });
        EXPECT_NE(error.find(c.where), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(StringResourceText, InnerTextOfAnElement) {
    const auto entries = StringResourceManager::ParseResource(
        Resources(Text("rich", "Hello <b>bold</b> &amp; <![CDATA[<raw>]]>") + Text("space", " ") +
                  "    <plurals name=\"any element\">x</plurals>\n"),
        "inline.xml");
    ASSERT_EQ(entries.size(), 3u);
    // Tags inside a value are dropped but their text is kept, the entity is decoded, and the CDATA
    // content is taken literally, angle brackets included.
    EXPECT_EQ(entries[0].value, "Hello bold & <raw>");
    // A value that is a single space must not be trimmed away or dropped as formatting between
    // tags.
    EXPECT_EQ(entries[1].value, " ");
    EXPECT_EQ(entries[2].name, "any element");
    // The name of the element does not matter as long as it has a "name" attribute. Its line is 5:
    // two header lines, then "rich" and "space" on 3 and 4.
    EXPECT_EQ(entries[2].line, 5);
}

TEST(StringResourceLanguages, CodesInThePlatformsNumbering) {
    // Two numbers, 6 and 40, share the code "zh", so a code cannot be turned back into one number.
    // Values outside the numbering, such as -1 and 500, give "en".
    const std::pair<int, const char*> cases[] = {
        {0, "af"},      {3, "by"},  {6, "zh"},  {10, "en"}, {17, "iw"}, {18, "hu"},
        {20, "in"},     {26, "no"}, {31, "sh"}, {34, "es"}, {39, "vi"}, {40, "zh"},
        {41, "zh-rTW"}, {42, "en"}, {-1, "en"}, {500, "en"}};
    for (const auto& [n, code] : cases) {
        EXPECT_EQ(StringResourceManager::GetISOCodeFromLanguage(static_cast<SystemLanguage>(n)),
                  code)
            << n;
    }
}

TEST(StringResourceLanguages, LocaleToCode) {
    struct Case {
        const char* language;
        const char* country;
        const char* code;
    };
    // The country is ignored for Spanish but matters for Chinese, where TW and HK select the
    // traditional form; the script tag "Hant" does so without a country. Letter case does not
    // matter, as "EN" shows, and an unknown or empty language gives "en".
    const Case cases[] = {
        {"es", "ES", "es"},      {"es", "MX", "es"},     {"EN", "us", "en"},
        {"zh", "TW", "zh-rTW"},  {"zh", "HK", "zh-rTW"}, {"zh_Hant", "", "zh-rTW"},
        {"zh-Hans", "CN", "zh"}, {"zh", "", "zh"},       {"he", "IL", "iw"},
        {"id", "", "in"},        {"nb", "NO", "no"},     {"be", "BY", "by"},
        {"sr", "RS", "sh"},      {"eu", "", "eu"},       {"xx", "", "en"},
        {"", "", "en"},
    };
    for (const Case& c : cases) {
        // The locale is first mapped to a language number and then to its code, so each row checks
        // both steps together.
        EXPECT_EQ(StringResourceManager::GetISOCodeFromLanguage(
                      StringResourceManager::LanguageFromLocale(c.language, c.country)),
                  c.code)
            << c.language << "_" << c.country;
    }
}

// The device language comes from the system's locale settings, unless overridden (--lang).
TEST(StringResourceLanguages, SystemLanguageAndOverride) {
    const char* names[] = {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* n : names) {
        const char* v = std::getenv(n);
        // The value is copied at once, because the pointer from getenv may stop being valid when
        // the environment is changed below. An unset variable is kept apart from one set to an
        // empty string, so each can be restored as it was.
        saved.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
        // All four are cleared so that only LANG, set below, decides. In the usual order LC_ALL
        // and LC_MESSAGES take precedence over LANG and would hide it.
        unsetenv(n);
    }
    setenv("LANG", "zh_TW.UTF-8", 1);
    EXPECT_EQ(StringResourceManager::GetISOCodeFromSystemLanguage(), "zh-rTW");
    setenv("LANG", "es_ES.UTF-8", 1);
    EXPECT_EQ(StringResourceManager::GetISOCodeFromSystemLanguage(), "es");
    // The override wins while LANG still says Spanish. Setting it to an empty string removes it,
    // and the lookup after that reads the environment again.
    StringResourceManager::SetLanguageOverride("fr");
    EXPECT_EQ(StringResourceManager::GetISOCodeFromSystemLanguage(), "fr");
    StringResourceManager::SetLanguageOverride("");
    EXPECT_EQ(StringResourceManager::GetISOCodeFromSystemLanguage(), "es");
    // The environment belongs to the whole process, so it is restored for later tests. The checks
    // above do not return early on failure, so a failed one still gets here.
    for (const auto& [n, v] : saved) {
        if (v) {
            setenv(n.c_str(), v->c_str(), 1);
        } else {
            unsetenv(n.c_str());
        }
    }
}

}  // namespace
