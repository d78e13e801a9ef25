#pragma once
// The typed shared variables and how each is kept in the stored settings: a bool as the integer
// 1 or 0 (true exactly when 1), an int as an integer, a float as a float, a text as a text.
#include <string>

#include "framework/persistence/SharedVariable.h"

namespace Wendor {

class SharedBool : public SharedVariable<bool> {
public:
    using SharedVariable::SharedVariable;

protected:
    bool LoadFromPrefs(const std::string& key, const bool& fallback) override;
    void SaveToPrefs(const std::string& key, const bool& v) override;
};

class SharedInt : public SharedVariable<int> {
public:
    using SharedVariable::SharedVariable;

protected:
    int LoadFromPrefs(const std::string& key, const int& fallback) override;
    void SaveToPrefs(const std::string& key, const int& v) override;
};

class SharedFloat : public SharedVariable<float> {
public:
    using SharedVariable::SharedVariable;

protected:
    float LoadFromPrefs(const std::string& key, const float& fallback) override;
    void SaveToPrefs(const std::string& key, const float& v) override;
};

class SharedString : public SharedVariable<std::string> {
public:
    using SharedVariable::SharedVariable;

protected:
    std::string LoadFromPrefs(const std::string& key, const std::string& fallback) override;
    void SaveToPrefs(const std::string& key, const std::string& v) override;
};

}  // namespace Wendor
