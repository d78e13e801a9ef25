// The app's culture: which locale each language of the string resources means, making it on a
// system that has it, and falling back when it has not.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Locales.h"
#include "framework/resources/Culture.h"
#include "framework/resources/StringResourceManager.h"
#include "framework/resources/SystemLanguage.h"

using Wendor::Culture;

namespace {

// The UTF-8 locales glibc can build here, as "en_US" or "sr_RS@latin" (its list of supported
// locales, shipped with the `locales` package).
std::set<std::string> BuildableLocales() {
    std::set<std::string> out;
    std::ifstream in("/usr/share/i18n/SUPPORTED");
    std::string line;
    // A line gives a name and then a charset; a line with fewer than two fields or with another
    // charset is skipped. When the file cannot be opened the loop makes no pass and the set stays
    // empty, which the caller treats as a reason to skip its test.
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, charset;
        if (!(fields >> name >> charset) || charset != "UTF-8") continue;
        // Some entries repeat the encoding inside the name: "en_US.UTF-8 UTF-8" is stored as
        // "en_US", while "sr_RS@latin UTF-8" goes in unchanged.
        if (const auto dot = name.find(".UTF-8"); dot != std::string::npos) name.erase(dot, 6);
        out.insert(name);
    }
    return out;
}

// "sr_RS.UTF-8@latin" -> "sr_RS@latin"
std::string WithoutEncoding(std::string name) {
    // Removes just the six characters of the encoding, so a modifier after it such as "@latin"
    // survives and the result can be compared with BuildableLocales.
    if (const auto dot = name.find(".UTF-8"); dot != std::string::npos) name.erase(dot, 6);
    return name;
}

}  // namespace

TEST(CultureNames, EveryLanguageOfTheResourcesMeansALocaleThatExists) {
    const std::set<std::string> buildable = BuildableLocales();
    if (buildable.empty()) GTEST_SKIP() << "no /usr/share/i18n/SUPPORTED (the `locales` package)";
    for (int i = 0; i <= 41; ++i) {
        const std::string code = Wendor::StringResourceManager::GetISOCodeFromLanguage(
            static_cast<Wendor::SystemLanguage>(i));
        const std::vector<std::string> names = Culture::CandidateNames(code);
        // An assertion that stops the test, because front() below must not be called on an empty
        // list.
        ASSERT_FALSE(names.empty()) << code;
        // The two positions agree when the encoding starts at the first dot: both are 5 in
        // "en_US.UTF-8". A first name spelled "en_US.utf8" would give npos against 5 and fail.
        EXPECT_EQ(names.front().find(".UTF-8"), names.front().find('.')) << "UTF-8 first";
        EXPECT_TRUE(buildable.count(WithoutEncoding(names.front())))
            << "language " << i << " (\"" << code << "\") -> " << names.front();
    }
}

TEST(CultureNames, ARegionInTheCodeComesFirstThenTheLanguagesUsualLocale) {
    struct Case {
        const char* code;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"en", {"en_US.UTF-8", "en_US.utf8", "en_US"}},
        {"pt-rBR", {"pt_BR.UTF-8", "pt_BR.utf8", "pt_BR", "pt_PT.UTF-8", "pt_PT.utf8", "pt_PT"}},
        {"iw-rIL", {"he_IL.UTF-8", "he_IL.utf8", "he_IL"}},  // the same locale once
        {"sh", {"sr_RS.UTF-8@latin", "sr_RS.utf8@latin", "sr_RS@latin"}},
        {"", {}},
    };
    // Whole lists are compared, so the order of the names counts as well as their presence.
    for (const Case& c : cases) EXPECT_EQ(Culture::CandidateNames(c.code), c.names) << c.code;
}

class CultureMake : public ::testing::Test {
protected:
    void SetUp() override {
        // UseLocales answers with an empty string when the locales are ready and with a reason
        // otherwise. Skipping here keeps the test body from running, but TearDown is still called.
        if (const std::string why = testsupport::UseLocales({"en_US.UTF-8", "de_DE.UTF-8"});
            !why.empty())
            GTEST_SKIP() << why;
    }
    // The current culture is static state that outlives a test, so it is put back before the next
    // one starts.
    void TearDown() override { Culture::Reset(); }
};

TEST_F(CultureMake, MakesTheLocaleOfALanguageOrARegionAndFallsBackToTheLanguagesOwn) {
    struct Case {
        const char* code;
        const char* name;  // null: no culture, a clear error
    };
    const Case cases[] = {
        {"en", "en_US.UTF-8"},     {"de", "de_DE.UTF-8"}, {"de-rDE", "de_DE.UTF-8"},
        {"en-rZZ", "en_US.UTF-8"},  // a region this system has no locale for
        {"xx", nullptr},           {"", nullptr},
    };
    for (const Case& c : cases) {
        if (c.name) {
            EXPECT_EQ(Culture::Make(c.code).name(), c.name) << c.code;
            continue;
        }
        try {
            // Reaching the line after this call means that nothing was thrown. An exception of
            // another type passes the handler and GoogleTest reports it as a failure.
            Culture::Make(c.code);
            ADD_FAILURE() << c.code << ": made a culture";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            // The message has to quote the code that failed, for example "xx" in double quotes.
            // For the empty code only the type of the exception is checked.
            if (c.code[0]) {
                EXPECT_NE(what.find("\"" + std::string(c.code) + "\""), std::string::npos) << what;
            }
        }
    }
}

TEST_F(CultureMake, TheCurrentCultureOrdersAndWritesNumbersAsItsLanguageDoes) {
    std::vector<std::string> names = {"cherry", "Banana", "apple"};
    // The culture object itself is the comparison. Before SetCurrent it compares bytes, and 'B'
    // (66) sorts before 'a' (97).
    std::sort(names.begin(), names.end(), Culture::Current());
    EXPECT_EQ(names, (std::vector<std::string>{"Banana", "apple", "cherry"})) << "classic: bytes";

    Culture::SetCurrent(Culture::Make("en"), Culture::Make("en"));
    std::sort(names.begin(), names.end(), Culture::Current());
    EXPECT_EQ(names, (std::vector<std::string>{"apple", "Banana", "cherry"}));

    Culture::SetCurrent(Culture::Make("de"), Culture::Make("de"));
    std::ostringstream out;
    // A stream formats with the locale it holds, so the number culture has to be imbued before
    // anything is written. German convention would group 1234567 with dots, and the expected text
    // shows that Numbers leaves this out.
    out.imbue(Culture::Numbers());
    out << 1234.5 << " " << 1234567;
    EXPECT_EQ(out.str(), "1234,5 1234567") << "the decimal comma, no grouping";
}
