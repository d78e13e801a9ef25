#pragma once
// Shared variables as data files of the app: "variables/<name>.json" below a content root,
//
//   { "type": "float", "isPersistent": false, "defaultValue": 0.5 }
//
// with "type" one of "bool", "int", "float", "string". The file's name is the variable's name.
// Load reads a file once, loads the variable (OnEnable) and keeps it, so every caller of the same
// path shares one variable. Errors (missing file, bad JSON, another type) throw
// std::runtime_error naming the file. Main thread only.
#include <map>
#include <memory>
#include <string>

#include "framework/persistence/SharedVariableTypes.h"

namespace Wendor {

class SharedVariableAssets {
public:
    template <class V>
    static std::shared_ptr<V> Load(const std::string& path) {
        auto& slot = Cache()[path];
        if (!slot) {
            auto made = std::make_shared<V>();
            try {
                Read(path, *made);
            } catch (...) {
                Cache().erase(path);
                throw;
            }
            slot = made;
        }
        auto typed = std::dynamic_pointer_cast<V>(slot);
        if (!typed) throw std::runtime_error(path + ": the variable has another type");
        return typed;
    }
    // Forgets every loaded variable (tests, a new content root).
    static void Clear() { Cache().clear(); }

private:
    static std::map<std::string, std::shared_ptr<SharedVariableBase>>& Cache();
    static void Read(const std::string& path, SharedBool& out);
    static void Read(const std::string& path, SharedInt& out);
    static void Read(const std::string& path, SharedFloat& out);
    static void Read(const std::string& path, SharedString& out);
};

}  // namespace Wendor
