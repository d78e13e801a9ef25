#pragma once
// The geometry a UI graphic draws this frame, in the node's local space (canvas units, y up),
// split into batches by texture. Texture coordinates follow the renderer: 0..1, origin top-left.
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/RenderQueue.h"

namespace engine {

class Texture;

struct UiMesh {
    struct Batch {
        const Texture* texture = nullptr;
        std::vector<RenderVertex> vertices;
        std::vector<int> indices;
    };
    std::vector<Batch> batches;

    // The batch for the texture: the last one when it has the same texture, else a new one.
    Batch& For(const Texture* texture);
    // A local rectangle with a texture region (uv top-left origin).
    void AddQuad(const Texture* texture, Rect local, Rect uv, Color color);
    void Clear() { batches.clear(); }
    size_t VertexCount() const;
};

// Components on a graphic's node that change its mesh before it is drawn (outline, shadow).
class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(UiMesh& mesh) = 0;
};

}  // namespace engine
