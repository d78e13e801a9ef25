#pragma once
// Keeps the label on its node showing a shared variable's value: written when enabled and on
// every change while enabled (numbers with the app's culture, Culture::Numbers(): 0,5 under a
// culture with a decimal comma, no digit grouping). Authored as
//
//   { "type": "LabelValueFromSharedInt", "sharedVariable": "variables/score" }
#include <locale>
#include <memory>
#include <sstream>
#include <string>

#include "engine/assets/FieldReader.h"
#include "engine/core/Component.h"
#include "engine/ui/Label.h"
#include "framework/persistence/SharedVariableAssets.h"
#include "framework/resources/Culture.h"

namespace Wendor {

template <class V>
class LabelValueFromSharedVariable : public engine::Component {
public:
    using ValueType = std::decay_t<decltype(std::declval<V&>().Value())>;

    std::shared_ptr<V> sharedVariable;  // authored: a variable file's resource path

    static void Describe(engine::Fields<LabelValueFromSharedVariable>& f) {
        f.Custom(
            "sharedVariable", [](LabelValueFromSharedVariable& c, const engine::FieldValue& v) {
                const auto path = v.As<std::string>();
                try {
                    c.sharedVariable = path.empty() ? nullptr : SharedVariableAssets::Load<V>(path);
                } catch (const std::exception& e) {
                    v.Fail(e.what());
                }
            });
    }

    static std::string Format(const ValueType& value) {
        if constexpr (std::is_same_v<ValueType, std::string>) {
            return value;
        } else {
            std::ostringstream out;
            out.imbue(Culture::Numbers());
            out << value;
            return out.str();
        }
    }

protected:
    void OnEnable() override {
        if (!sharedVariable) return;
        Write(sharedVariable->Value());
        subscription =
            sharedVariable->OnValueChanged.Add([this](ValueType now, ValueType) { Write(now); });
    }
    void OnDisable() override {
        if (sharedVariable && subscription) sharedVariable->OnValueChanged.Remove(subscription);
        subscription = 0;
    }

private:
    void Write(const ValueType& value) {
        if (auto* label = GetComponent<engine::Label>()) label->SetText(Format(value));
    }
    engine::EventHandle subscription = 0;
};

class LabelValueFromSharedInt final : public LabelValueFromSharedVariable<SharedInt> {};
class LabelValueFromSharedFloat final : public LabelValueFromSharedVariable<SharedFloat> {};
class LabelValueFromSharedString final : public LabelValueFromSharedVariable<SharedString> {};

}  // namespace Wendor
