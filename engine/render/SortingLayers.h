#pragma once
// The project's sorting layers: an ordered list of names, back to front. A layer's index is its
// value: a higher value draws in front (and ranks in front for hit tests).
//
// The list comes from "project/SortingLayers.json" in the content roots:
//   { "layers": ["Background", "Default", ...] }
// read on first use. "Default" is always present (added at the front when the file lacks it), and
// the built-in list below serves when the file is missing or unreadable (the reason is logged).
// An unknown name reads as "Default", as a sprite's layer falls back when a layer is removed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SortingLayers {
public:
    static constexpr int MAX_LAYERS = 32;  // cameras cull by a 32-bit mask over layer indices

    static const std::vector<std::string>& Names();
    static int Count() { return static_cast<int>(Names().size()); }

    // Index of the layer, or the index of "Default" when the name is unknown.
    static int IndexOf(std::string_view name);
    // Index of the layer, or nothing when the name is unknown.
    static std::optional<int> Find(std::string_view name);
    // Name at the index; "Default" when out of range.
    static const std::string& NameOf(int index);
    static int DefaultIndex();

    // Replaces the list (tests, tools). Throws std::invalid_argument on duplicates or more than
    // MAX_LAYERS names. An empty list reloads from the project file.
    static void SetNames(std::vector<std::string> names);
    // Parses the JSON text of a project file; throws std::runtime_error with the reason.
    static std::vector<std::string> Parse(const std::string& jsonText);

    // The list used when the project has no file.
    static const std::vector<std::string>& BuiltIn();
};

}  // namespace engine
