/*
 * Turns JSON text into NodeDesc trees by recursive descent. ParseNodeTree decodes the text and
 * hands the document to a Parser, whose Node method checks one object and calls itself for the
 * children. A node with a "template" key goes through Include, which reads the other file and
 * starts a second Parser for it, passing on the list of files being read and the depth. The
 * document is used up on the way, since component values are moved out of it. The first rule a
 * file breaks ends the parse with an AssetError, so a caller gets a complete tree or none.
 */
#include "engine/assets/NodeDesc.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/ContentRoots.h"

namespace engine {
namespace {

constexpr int MAX_DEPTH = 200;  // deeper trees are surely broken files; also bounds recursion

const char* const NODE_KEYS[] = {"name",  "active",     "position", "rotation",
                                 "scale", "components", "children", "template"};
// What a node made from a template may set besides the template itself.
const char* const INCLUDE_KEYS[] = {"name", "active", "position", "rotation", "scale", "template"};

std::string StripJsonPrefix(std::string what) {
    // "[json.exception.parse_error.101] parse error at line 1, column 3: ..." -> "parse error ..."
    if (!what.empty() && what.front() == '[') {
        const size_t close = what.find("] ");
        if (close != std::string::npos) what.erase(0, close + 2);
    }
    return what;
}

// One parser serves one file. It carries the file's name for messages and the chain of including
// files for the cycle test in Include; the rest of the state travels in the arguments of Node.
class Parser {
public:
    explicit Parser(const std::string& f, std::vector<std::string> includedBy = {})
        : file(f), chain(std::move(includedBy)) {
        chain.push_back(f);
    }

    // Reads one node object and everything below it. `where` is the object's place in its parent,
    // such as "children[2]", and is empty for an object that is the whole file. `j` is not const
    // because Component moves values out of it, so a node can be read only once.
    NodeDesc Node(nlohmann::json& j, const std::string& parentPath, const std::string& where,
                  const std::string& defaultName, int depth) {
        // A file's top node has depth 0, so depth 200 still passes and 201 throws. Include passes
        // the count on, so nested templates use up the same allowance.
        if (depth > MAX_DEPTH)
            throw AssetError(file, parentPath, "", "children",
                             "nodes nested deeper than " + std::to_string(MAX_DEPTH));
        if (!j.is_object())
            throw AssetError(file, parentPath, "", where,
                             std::string("expected a node object (got ") + j.type_name() + ")");
        NodeDesc n;
        n.name = defaultName;
        // The name is read before the other keys because n.path is built from it. Errors up to
        // that point are reported against the parent's path plus `where`.
        if (auto it = j.find("name"); it != j.end()) {
            if (!it->is_string() || it->get_ref<const std::string&>().empty())
                throw AssetError(file, parentPath, "", where + (where.empty() ? "" : ".") + "name",
                                 "expected a non-empty text");
            n.name = it->get<std::string>();
            // Paths are joined with '/', so a node called "A/B" would look the same as a child B
            // of a node A.
            if (n.name.find('/') != std::string::npos)
                throw AssetError(file, parentPath, "", where + (where.empty() ? "" : ".") + "name",
                                 "a node name cannot hold '/' ('" + n.name + "')");
        }
        n.path = parentPath.empty() ? n.name : parentPath + "/" + n.name;

        // Unknown keys are errors, not skipped, so a misspelled "postion" stops the load instead
        // of leaving the node at its default position.
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (const char* k : NODE_KEYS) known = known || it.key() == k;
            if (!known) throw AssetError(file, n.path, "", it.key(), "unknown node key");
        }
        // The tree below an included node comes from the template alone. With "components" or
        // "children" refused here, no rule for merging the two sets is needed.
        const auto include = j.find("template");
        if (include != j.end()) {
            for (auto it = j.begin(); it != j.end(); ++it) {
                bool allowed = false;
                for (const char* k : INCLUDE_KEYS) allowed = allowed || it.key() == k;
                if (!allowed)
                    throw AssetError(file, n.path, "", it.key(),
                                     "a node made from a template takes only name, active, "
                                     "position, rotation and scale besides it");
            }
        }
        FieldContext ctx(file, n.path, "", nullptr);
        if (auto it = j.find("active"); it != j.end()) {
            FieldContext::Scope s(ctx, "active");
            detail::ReadValue(n.active, *it, ctx, nullptr);
        }
        if (auto it = j.find("position"); it != j.end()) {
            FieldContext::Scope s(ctx, "position");
            detail::ReadValue(n.position, *it, ctx, nullptr);
        }
        if (auto it = j.find("rotation"); it != j.end()) {
            FieldContext::Scope s(ctx, "rotation");
            detail::ReadValue(n.rotation, *it, ctx, nullptr);
        }
        // One number scales evenly: 2 gives {2, 2, 2}. For an array, v starts at ones, so a z that
        // Floats does not write stays 1 and [2, 3] gives {2, 3, 1}, where zeros would flatten the
        // node.
        if (auto it = j.find("scale"); it != j.end()) {
            FieldContext::Scope s(ctx, "scale");
            if (it->is_number()) {
                const float k = detail::Float(*it, ctx);
                n.scale = {k, k, k};
            } else {
                float v[3] = {1, 1, 1};
                detail::Floats(*it, ctx, 2, 3, v, "[x, y], [x, y, z] or one number");
                n.scale = {v[0], v[1], v[2]};
            }
        }
        // The returned tree replaces n, of which Include takes over just the name, active flag and
        // transform. This must come after those have been read.
        if (include != j.end()) return Include(*include, j, n, depth);
        if (auto it = j.find("components"); it != j.end()) {
            if (!it->is_array())
                throw AssetError(file, n.path, "", "components",
                                 std::string("expected an array (got ") + it->type_name() + ")");
            for (size_t i = 0; i < it->size(); ++i)
                n.components.push_back(Component((*it)[i], n.path, i));
        }
        if (auto it = j.find("children"); it != j.end()) {
            if (!it->is_array())
                throw AssetError(file, n.path, "", "children",
                                 std::string("expected an array (got ") + it->type_name() + ")");
            // A child without a name is called "Node", and equal names among siblings are not
            // refused, so two unnamed children share one path. An error found before the child's
            // name is known therefore gives its index.
            for (size_t i = 0; i < it->size(); ++i)
                n.children.push_back(Node((*it)[i], n.path, "children[" + std::to_string(i) + "]",
                                          "Node", depth + 1));
        }
        return n;
    }

private:
    // The included template's root, with what the including node sets in place of its own.
    NodeDesc Include(const nlohmann::json& value, const nlohmann::json& j, const NodeDesc& own,
                     int depth) {
        // `own` is the including node as read so far, and `j` is its JSON, which is still needed
        // to tell a given value from a default one.
        if (!value.is_string() || value.get_ref<const std::string&>().empty())
            throw AssetError(file, own.path, "", "template", "expected a template's resource path");
        std::string rel = value.get<std::string>();
        // "templates/x" and "templates/x.json" become the same text here, so the comparison with
        // the chain below treats them alike.
        if (!rel.ends_with(".json")) rel += ".json";
        // If a.json includes b.json, the parser of b.json holds the chain {a.json, b.json}, and a
        // "template" in b.json that names a.json is refused. Two siblings may include the same
        // template, since a finished include leaves nothing in this parser's chain.
        for (const auto& f : chain)
            if (f == rel)
                throw AssetError(file, own.path, "", "template",
                                 "'" + value.get<std::string>() + "' includes itself");
        const auto found = ContentRoots::Resolve(rel);
        if (!found || !std::filesystem::is_regular_file(*found))
            throw AssetError(file, own.path, "", "template",
                             "no template at '" + value.get<std::string>() + "'");
        const std::string text = ReadTextFile(*found, rel);
        nlohmann::json doc;
        try {
            doc = nlohmann::json::parse(text);
        } catch (const nlohmann::json::exception& e) {
            // The error names the template's file, not the including one, because that is where
            // the broken text is.
            throw AssetError(rel, "not valid JSON: " + StripJsonPrefix(e.what()));
        }
        Parser inner(rel, chain);
        // The empty parent path makes paths in messages start at the template's own root. Its
        // default name is the file's stem: "templates/Badge.json" gives "Badge".
        NodeDesc t = inner.Node(doc, "", "", std::filesystem::path(rel).stem().string(), depth + 1);
        // The test is on the key, not the value: `own` holds defaults for whatever was left out,
        // and copying those would reset the template's authored values. A new name changes t.name
        // but not the paths already built below it.
        if (j.contains("name")) t.name = own.name;
        if (j.contains("active")) t.active = own.active;
        if (j.contains("position")) t.position = own.position;
        if (j.contains("rotation")) t.rotation = own.rotation;
        if (j.contains("scale")) t.scale = own.scale;
        t.includedFile = rel;
        return t;
    }

    // Looks up the type first, since the field names can be checked only against it. Just the
    // names are checked here; a value of the wrong kind passes and stays in c.fields as raw JSON.
    ComponentDesc Component(nlohmann::json& j, const std::string& nodePath, size_t index) {
        const std::string where = "components[" + std::to_string(index) + "]";
        if (!j.is_object())
            throw AssetError(
                file, nodePath, "", where,
                std::string("expected a component object (got ") + j.type_name() + ")");
        auto t = j.find("type");
        if (t == j.end() || !t->is_string())
            throw AssetError(file, nodePath, "", where + ".type",
                             "expected the component's type name");
        const std::string typeName = t->get<std::string>();
        ComponentDesc c;
        c.type = ComponentRegistry::Find(typeName);
        if (!c.type) throw AssetError(file, nodePath, typeName, "type", "unknown component type");
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "type") continue;
            if (it.key() == "enabled") {
                if (!it->is_boolean())
                    throw AssetError(file, nodePath, typeName, "enabled", "expected true or false");
                c.enabled = it->get<bool>();
                continue;
            }
            if (!c.type->HasField(it.key()))
                throw AssetError(file, nodePath, typeName, it.key(), "no such field");
            // Moving empties the value but leaves its key in the object, so the iteration stays
            // valid.
            c.fields[it.key()] = std::move(it.value());  // moved: copying is recursive
        }
        return c;
    }

    // A reference, so the string given to the constructor must outlive the parser. `rel` in
    // Include and `file` in ParseNodeTree both do.
    const std::string& file;
    std::vector<std::string> chain;  // this file and the files that include it
};

}  // namespace

// A scene may hold several roots or, with an empty "nodes" array, none. Without `scene`, or when
// the object has no "nodes" key, the whole document is read as one node, so a template gives
// exactly one root.
std::vector<NodeDesc> ParseNodeTree(std::string_view text, const std::string& file, bool scene) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        throw AssetError(file, "not valid JSON: " + StripJsonPrefix(e.what()));
    }
    Parser p(file);
    const std::string stem = std::filesystem::path(file).stem().string();
    std::vector<NodeDesc> roots;
    if (scene && doc.is_object() && doc.contains("nodes")) {
        // With "nodes" present the object is a plain wrapper, so a node key such as "position"
        // beside it is refused rather than ignored.
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "nodes") throw AssetError(file, "", "", it.key(), "unknown scene key");
        auto& nodes = doc["nodes"];
        if (!nodes.is_array())
            throw AssetError(
                file, "", "", "nodes",
                std::string("expected an array of nodes (got ") + nodes.type_name() + ")");
        for (size_t i = 0; i < nodes.size(); ++i)
            roots.push_back(p.Node(nodes[i], "", "nodes[" + std::to_string(i) + "]", "Node", 0));
    } else {
        // A single root without a name is called after its file: "scenes/Main.json" gives "Main".
        roots.push_back(p.Node(doc, "", "", stem.empty() ? "Node" : stem, 0));
    }
    return roots;
}

// Binary mode keeps the bytes as they are, without newline conversion. An empty file gives an
// empty string, not an error; `displayName` is the name that AssetError carries.
std::string ReadTextFile(const std::filesystem::path& file, const std::string& displayName) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw AssetError(displayName, "cannot open " + file.string());
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) throw AssetError(displayName, "cannot read " + file.string());
    return s.str();
}

}  // namespace engine
