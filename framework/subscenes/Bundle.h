#pragma once
// A bag of named values handed between sub-scenes: the arguments a screen is opened with and the
// results it hands back when it finishes. Each key holds one value: a 32-bit int, a float, a bool
// or a text (which may be none). Keys compare exactly (case-sensitive).
//
//   target.GetArgs().PutString("videoFilePath", path).PutBool("RemoveFromStack", true);
//   bool granted = results.GetBool("result_permission_granted");
//
// Programming errors are thrown, never swallowed: putting a key that is already present throws
// BundleError (the old value stays), and so does reading a key stored with another kind.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace Wendor {

class BundleError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class Bundle {
public:
    using Text = std::optional<std::string>;  // none is a value of its own

    Bundle& Clear();
    bool IsEmpty() const { return entries.empty(); }
    bool ContainsKey(std::string_view key) const;
    bool Remove(std::string_view key);  // true when an entry was removed

    // Add an entry; a key already present is a BundleError.
    Bundle& PutInt(const std::string& key, int32_t value);
    Bundle& PutFloat(const std::string& key, float value);
    Bundle& PutBool(const std::string& key, bool value);
    Bundle& PutString(const std::string& key, Text value);

    // The stored value, else the default. A value of another kind is a BundleError.
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue) const;
    bool GetBool(std::string_view key, bool defaultValue = false) const;
    Text GetString(std::string_view key, Text defaultValue = std::nullopt) const;

    size_t Count() const { return entries.size(); }

private:
    using Value = std::variant<int32_t, float, bool, Text>;
    Bundle& Put(const std::string& key, Value value);
    template <class T>
    T Get(std::string_view key, T defaultValue, const char* kind) const;

    std::map<std::string, Value, std::less<>> entries;
};

}  // namespace Wendor
