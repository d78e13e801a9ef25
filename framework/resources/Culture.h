#pragma once
// The app's culture: the locale that texts shown to the user are formatted and ordered with
// (numbers in bound labels, the order of the recording library). The navigator makes it from the
// device language on creation (SubSceneManager); until then, and when this system has no locale
// for the device language, it is the classic "C" locale.
//
// It is never installed as the process-wide C or C++ locale: file formats (settings, scenes,
// WAV headers) keep parsing and writing numbers with a decimal point.
//
//   out.imbue(Culture::Numbers());                       // 0,5 under de_DE
//   std::sort(names.begin(), names.end(), Culture::Current());  // "apple" < "Banana" under en_US
//
// Current and CurrentUI may be read from any thread (storage work sorts on the worker thread).
#include <locale>
#include <string>
#include <vector>

namespace Wendor {

class Culture {
public:
    static std::locale Current();
    static std::locale CurrentUI();
    static void SetCurrent(const std::locale& culture, const std::locale& uiCulture);
    // The culture for writing a single number: its decimal point, without digit grouping
    // (1234.5 is "1234,5" under de_DE, not "1.234,5").
    static std::locale Numbers();
    static void Reset();  // both back to the classic locale

    // The locale for a language code of the string resources ("en", "pt-rBR", "zh-rTW", "iw").
    // Tried in the order of CandidateNames; throws std::runtime_error naming the code and the
    // names tried when this system has none of them.
    static std::locale Make(const std::string& languageCode);
    // A region in the code first (pt-rBR: pt_BR), then the language's usual locale (en: en_US,
    // ja: ja_JP, sv: sv_SE, iw: he_IL, no: nb_NO), each in UTF-8 first, then as named.
    static std::vector<std::string> CandidateNames(const std::string& languageCode);
    // The usual locale of a language, without encoding ("en_US", "sr_RS@latin"); a language
    // without an entry gets language_LANGUAGE ("xx_XX"), which exists for many.
    static std::string DefaultLocaleName(const std::string& language);
};

}  // namespace Wendor
