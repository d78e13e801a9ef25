/*
 * Parses template files and builds instances of them with InstanceBuilder. The root is placed
 * between Resolve and Activate, so components wake with the final transform.
 */
#include "engine/assets/Template.h"

#include "engine/assets/InstanceBuilder.h"

namespace engine {

std::shared_ptr<const Template> Template::Parse(std::string_view json, std::string file) {
    auto roots = ParseNodeTree(json, file, false);
    // front() is valid because ParseNodeTree gives exactly one root when `scene` is false.
    return std::shared_ptr<const Template>(new Template(std::move(file), std::move(roots.front())));
}

Assets::Kind<Template> Template::AssetKind() {
    Assets::Kind<Template> k;
    k.name = "template";
    k.extensions = {".json"};
    k.decode = [](const AssetSource& s) { return Parse(ReadTextFile(s.file, s.displayName), s.displayName); };
    return k;
}

Node* Instantiate(const Template& t, const InstantiateParams& params) {
    InstanceBuilder builder(t.file());
    Node* n = builder.Build(t.root(), params.parent);
    builder.Resolve(true);
    const Vec3 position = params.position.value_or(t.localPosition());
    const Quat rotation = params.rotation.value_or(t.localRotation());
    // World values are always written, the template's own included, since building applied those
    // as local ones. With a parent at x = 5 and a template position of x = 1, the root ends at
    // world x = 1, not 6.
    if (params.worldSpace) {
        n->SetPosition(position);
        n->SetRotation(rotation);
    } else {
        // Unset local values were applied while building, and a component may have moved the
        // root since (a UI root goes to its anchored position under its new parent).
        if (params.position) n->SetLocalPosition(*params.position);
        if (params.rotation) n->SetLocalRotation(*params.rotation);
    }
    n->SetLocalScale(params.scale.value_or(t.localScale()));
    builder.Activate();
    builder.Commit();
    return n;
}

Node* Instantiate(const Template& t, Node* parent, Vec3 position, Quat rotation, Vec3 scale) {
    InstantiateParams p;
    p.parent = parent;
    p.position = position;
    p.rotation = rotation;
    p.scale = scale;
    return Instantiate(t, p);
}

}  // namespace engine
