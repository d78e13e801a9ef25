#pragma once
// The scene component that loads the string table at start-up and offers the static lookups every
// screen uses. It sits on a node that is active from the first frame, so its Awake runs before any
// sub-scene looks a text up.
//
// Start-up (Awake, or Initialize without a scene):
//   1. a new StringResourceManager becomes stringResources;
//   2. the language is debugIsoCode in debug builds when not empty, else the device language;
//   3. the default texts and the composites are loaded;
//   4. the language's texts are laid over them and the composites rebuilt from the new texts.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/FieldReader.h"
#include "engine/core/Component.h"
#include "framework/resources/StringResourceManager.h"

namespace Wendor {

class ResourceManager : public engine::Component {
public:
    static inline std::shared_ptr<StringResourceManager> stringResources;

    std::string debugIsoCode;  // authored; debug builds only
    static void Describe(engine::Fields<ResourceManager>& f);

    static void Initialize(const std::string& debugIsoCode);
    // The language code start-up uses, for a given build kind.
    static std::string ChooseLanguageCode(const std::string& debugIsoCode, bool debugBuild);

    // Lookups; they throw std::logic_error before the table is loaded.
    static std::string GetString(std::string_view key);
    static std::string GetString(std::string_view key, const FormatArg& arg0);
    static std::string GetString(std::string_view key, const FormatArg& arg0,
                                 const FormatArg& arg1);
    static std::string GetString(std::string_view key, const FormatArg& arg0, const FormatArg& arg1,
                                 const FormatArg& arg2);
    static std::string GetString(std::string_view key, const std::vector<std::string>& args);

protected:
    void Awake() override;

private:
    static const StringResourceManager& Table();
};

}  // namespace Wendor
