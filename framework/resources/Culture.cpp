/*
 * Keeps two locales for the whole process behind one mutex and turns a language code into a locale
 * the system knows. Make asks CandidateNames for a list of names, built from DefaultLocaleName and
 * AddEncodings, and returns the first that std::locale accepts. It stores nothing itself: a caller
 * hands the result to SetCurrent, and from then on Current, CurrentUI and Numbers work from it.
 * Readers get copies, so a locale already in use is untouched by a later SetCurrent.
 */
#include "framework/resources/Culture.h"

#include <cctype>
#include <map>
#include <mutex>
#include <stdexcept>

namespace Wendor {

namespace {

std::mutex& Lock() {
    static std::mutex m;
    return m;
}

struct Locales {
    std::locale culture = std::locale::classic();
    std::locale ui = std::locale::classic();
};

// Hold Lock() for every use of the returned reference.
Locales& State() {
    static Locales s;
    return s;
}

class PlainNumbers final : public std::numpunct<char> {
public:
    explicit PlainNumbers(char point) : point(point) {}

protected:
    char do_decimal_point() const override { return point; }
    // An empty grouping means no separators at all, so the thousands separator needs no override.
    std::string do_grouping() const override { return ""; }

private:
    char point;
};

std::string Lower(std::string s) {
    // The cast to unsigned char is needed: std::tolower is undefined for the negative values a
    // plain char can hold.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// "sr_RS@latin" -> the names a system may know it by: "sr_RS.UTF-8@latin", "sr_RS.utf8@latin",
// "sr_RS@latin".
void AddEncodings(const std::string& name, std::vector<std::string>& out) {
    const auto at = name.find('@');
    const std::string base = name.substr(0, at);
    const std::string modifier = at == std::string::npos ? "" : name.substr(at);
    for (const std::string& n :
         {base + ".UTF-8" + modifier, base + ".utf8" + modifier, base + modifier}) {
        // Repeats are dropped because region and usual locale can agree: "de-rDE" yields de_DE
        // twice, and three names remain instead of six.
        bool seen = false;
        for (const auto& o : out) seen = seen || o == n;
        if (!seen) out.push_back(n);
    }
}

}  // namespace

std::locale Culture::Current() {
    std::lock_guard g(Lock());
    return State().culture;
}

std::locale Culture::CurrentUI() {
    std::lock_guard g(Lock());
    return State().ui;
}

void Culture::SetCurrent(const std::locale& culture, const std::locale& uiCulture) {
    std::lock_guard g(Lock());
    State().culture = culture;
    State().ui = uiCulture;
}

std::locale Culture::Numbers() {
    // Goes through Current, which locks and unlocks by itself; holding Lock() here as well would
    // lock a non-recursive mutex twice.
    const std::locale culture = Current();
    const char point = std::use_facet<std::numpunct<char>>(culture).decimal_point();
    // The new locale owns the facet, whose reference count starts at 0, and deletes it with the
    // last locale that uses it.
    return std::locale(culture, new PlainNumbers(point));
}

void Culture::Reset() { SetCurrent(std::locale::classic(), std::locale::classic()); }

std::string Culture::DefaultLocaleName(const std::string& language) {
    // The languages of the string resources (their codes as the platform spells them: "iw",
    // "in", "by", "no", "sh") and the countries whose conventions they usually mean.
    static const std::map<std::string, std::string> usual = {
        {"af", "af_ZA"},       {"ar", "ar_SA"}, {"be", "be_BY"}, {"bg", "bg_BG"}, {"by", "be_BY"},
        {"ca", "ca_ES"},       {"cs", "cs_CZ"}, {"da", "da_DK"}, {"de", "de_DE"}, {"el", "el_GR"},
        {"en", "en_US"},       {"es", "es_ES"}, {"et", "et_EE"}, {"eu", "eu_ES"}, {"fi", "fi_FI"},
        {"fo", "fo_FO"},       {"fr", "fr_FR"}, {"he", "he_IL"}, {"hu", "hu_HU"}, {"id", "id_ID"},
        {"in", "id_ID"},       {"is", "is_IS"}, {"it", "it_IT"}, {"iw", "he_IL"}, {"ja", "ja_JP"},
        {"ko", "ko_KR"},       {"lt", "lt_LT"}, {"lv", "lv_LV"}, {"nb", "nb_NO"}, {"nl", "nl_NL"},
        {"no", "nb_NO"},       {"pl", "pl_PL"}, {"pt", "pt_PT"}, {"ro", "ro_RO"}, {"ru", "ru_RU"},
        {"sh", "sr_RS@latin"}, {"sk", "sk_SK"}, {"sl", "sl_SI"}, {"sr", "sr_RS"}, {"sv", "sv_SE"},
        {"th", "th_TH"},       {"tr", "tr_TR"}, {"uk", "uk_UA"}, {"vi", "vi_VN"}, {"zh", "zh_CN"},
    };
    const std::string lang = Lower(language);
    if (auto it = usual.find(lang); it != usual.end()) return it->second;
    return lang + "_" + Upper(lang);
}

std::vector<std::string> Culture::CandidateNames(const std::string& languageCode) {
    std::string language = languageCode, region;
    // "pt-rBR" splits into "pt" and "rBR", which becomes "BR"; the result is pt_BR in its three
    // spellings, then pt_PT in its three.
    if (const auto dash = languageCode.find('-'); dash != std::string::npos) {
        language = languageCode.substr(0, dash);
        region = languageCode.substr(dash + 1);
        // The resource folders write a region as "r" + its code ("pt-rBR").
        if (region.size() == 3 && (region[0] == 'r' || region[0] == 'R')) region = region.substr(1);
    }
    language = Lower(language);
    std::vector<std::string> names;
    // Without this, an empty language would get the name "_" from DefaultLocaleName; Make relies
    // on the empty list to report the case.
    if (language.empty()) return names;
    const std::string usual = DefaultLocaleName(language);
    if (!region.empty()) {
        // The usual locale's language ("iw-rIL" means he_IL).
        const std::string lang = usual.substr(0, usual.find('_'));
        AddEncodings(lang + "_" + Upper(region), names);
    }
    AddEncodings(usual, names);
    return names;
}

std::locale Culture::Make(const std::string& languageCode) {
    const std::vector<std::string> names = CandidateNames(languageCode);
    if (names.empty()) throw std::runtime_error("no culture for an empty language code");
    std::string tried;
    for (const std::string& name : names) {
        try {
            // The constructor throws std::runtime_error for a name the system lacks, so a failure
            // here only means trying the next name.
            return std::locale(name);
        } catch (const std::runtime_error&) {
            tried += (tried.empty() ? "" : ", ") + name;
        }
    }
    throw std::runtime_error("no culture for the language code \"" + languageCode +
                             "\" on this system (tried " + tried + ")");
}

}  // namespace Wendor
