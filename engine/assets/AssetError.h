#pragma once
// The one error of the asset layer: a file that cannot be found, read or parsed, or a node,
// component or field in it that is wrong. what() is one line naming the place:
//
//   scenes/Game.json: node 'Game/Canvas', component 'Button', field 'color': expected ...
//
// The parts are kept too, so callers and tests can tell them apart.
#include <stdexcept>
#include <string>

namespace engine {

class AssetError : public std::runtime_error {
public:
    AssetError(std::string file, std::string nodePath, std::string component, std::string field,
               std::string problem)
        : std::runtime_error(Format(file, nodePath, component, field, problem)),
          fileName(std::move(file)),
          node(std::move(nodePath)),
          componentType(std::move(component)),
          fieldName(std::move(field)),
          what_(std::move(problem)) {}
    // An error about a whole file (not found, not JSON).
    AssetError(std::string file, std::string problem)
        : AssetError(std::move(file), {}, {}, {}, std::move(problem)) {}

    const std::string& file() const { return fileName; }
    const std::string& nodePath() const { return node; }     // empty for file-level errors
    const std::string& component() const { return componentType; }
    const std::string& field() const { return fieldName; }  // "color", "items[2].target"
    const std::string& problem() const { return what_; }

    static std::string Format(const std::string& file, const std::string& nodePath,
                              const std::string& component, const std::string& field,
                              const std::string& problem) {
        std::string s = file.empty() ? std::string("<text>") : file;
        if (!nodePath.empty()) s += ": node '" + nodePath + "'";
        if (!component.empty()) s += ", component '" + component + "'";
        if (!field.empty()) s += (nodePath.empty() && component.empty() ? ": field '" : ", field '") +
                                 field + "'";
        return s + ": " + problem;
    }

private:
    std::string fileName, node, componentType, fieldName, what_;
};

}  // namespace engine
