#pragma once
// A sprite sheet made by the art pipeline (tools/art-export): one JSON file per SVG drawing,
// beside a folder of trimmed PNGs, one per part and density.
//
//   { "format": "chirp-sprite-sheet", "version": 1, "name": "characters/Helium",
//     "canvas": {"width": W, "height": H}, "origin": {"x": X, "y": Y}, "densities": [1, 2],
//     "sprites": [ { "id": "mouth_3", "path": "...", "parent": "head" | null, "order": k,
//                    "layer": "Characters", "hidden": false, "pivot": {"x": px, "y": py},
//                    "images": [ {"scale": 1, "file": "characters/Helium/mouth_3.png",
//                                 "x": .., "y": .., "w": .., "h": ..}, ... ] }, ... ] }
//
// Canvas units are SVG units from the canvas' top-left, y down; image rectangles are in pixels of
// their density (scale). Files are relative to the folder that holds the sheet's top folder
// (the "sprites" folder). A part without images is a container (a node without a picture).
//
// Scale: the sheet picks, per part, the largest density not above `preferredScale` (else the
// smallest), so a 2x screen gets 2x pictures at the same world size: one canvas unit is
// 1 / unitsPerWorldUnit world units whatever the density.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/render/Sprite.h"

namespace engine {

class SpriteSheet {
public:
    static constexpr float DEFAULT_UNITS_PER_WORLD_UNIT = 100.0f;  // canvas units per world unit

    struct Part {
        std::string id;
        std::string path;
        std::string parent;              // empty at the top
        int order = 0;                   // drawing order within the sheet (back to front)
        std::string layer;               // sorting layer name
        bool hidden = false;             // initially invisible (e.g. the other mouth shapes)
        Vec2 pivotCanvas;                // canvas units, y down
        Vec3 localPosition;              // the pivot relative to the parent's pivot (or the sheet's
                                         // origin), world units, y up
        std::shared_ptr<Sprite> sprite;  // null for a container
    };

    struct LoadOptions {
        int preferredScale = 1;
        float unitsPerWorldUnit = DEFAULT_UNITS_PER_WORLD_UNIT;
        bool async = false;  // decode the PNGs in the background (Texture::LoadAsync)
    };

    // Reads the sheet (a file path). Throws std::runtime_error naming the file and the fault
    // (unreadable, not JSON, wrong format, a part without id). A missing PNG throws when loading
    // synchronously; asynchronously the texture reports Failed and the part draws nothing.
    static std::shared_ptr<SpriteSheet> Load(const std::string& path, const LoadOptions& options);
    static std::shared_ptr<SpriteSheet> Load(const std::string& path) { return Load(path, {}); }
    // Cached by resolved path and options; `relOrPath` may be relative to the content roots.
    static std::shared_ptr<SpriteSheet> Get(const std::string& relOrPath,
                                            const LoadOptions& options);
    static std::shared_ptr<SpriteSheet> Get(const std::string& relOrPath) {
        return Get(relOrPath, {});
    }
    static void ClearCache();
    // Drops the cached sheets that nothing uses: neither the sheet nor any of its sprites is held
    // outside the cache (so no picture is ever loaded twice). Returns how many went.
    static size_t ReleaseUnused();

    const std::string& name() const { return sheetName; }
    Vec2 canvasSize() const { return canvas; }
    Vec2 origin() const { return originPoint; }
    const std::vector<Part>& parts() const { return partList; }
    const Part* FindPart(const std::string& id) const;
    std::shared_ptr<Sprite> GetSprite(const std::string& id) const;  // null when absent

private:
    std::string sheetName;
    Vec2 canvas, originPoint;
    std::vector<Part> partList;
    std::map<std::string, size_t> byId;
};

}  // namespace engine
