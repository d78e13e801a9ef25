/*
 * Reads sheet files into parts with ready-made sprites and keeps the results in a process-wide
 * cache. Load validates the JSON, picks one image per part, converts its pivot and size for
 * Sprite::Create, then places the parts relative to each other in a second pass. Get wraps Load
 * with the cache, keyed by path and options. ReleaseUnused relies on shared_ptr counts to see
 * which sheets are still held elsewhere.
 */
#include "engine/render/SpriteSheet.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/assets/ContentRoots.h"
#include "engine/render/Texture.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::map<std::string, std::shared_ptr<SpriteSheet>>& Cache() {
    static std::map<std::string, std::shared_ptr<SpriteSheet>> cache;
    return cache;
}

// Takes whole numbers and fractions alike; where opens the message so that the reader learns which
// file or sprite is at fault.
float Num(const json& j, const char* key, const std::string& where) {
    if (!j.is_object() || !j.contains(key) || !j[key].is_number())
        throw std::runtime_error(where + ": \"" + key + "\" is missing or not a number");
    return j[key].get<float>();
}

}  // namespace

std::shared_ptr<SpriteSheet> SpriteSheet::Load(const std::string& path, const LoadOptions& opt) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("SpriteSheet: cannot read " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    // With exceptions turned off, a syntax error yields a discarded value, which lets the message
    // below name the file.
    json j = json::parse(ss.str(), nullptr, false);
    if (j.is_discarded()) throw std::runtime_error("SpriteSheet: " + path + " is not valid JSON");
    if (!j.is_object() || j.value("format", "") != "chirp-sprite-sheet")
        throw std::runtime_error("SpriteSheet: " + path + " is not a sprite sheet");
    if (!j.contains("sprites") || !j["sprites"].is_array())
        throw std::runtime_error("SpriteSheet: " + path + " has no \"sprites\" list");
    if (!(opt.unitsPerWorldUnit > 0.0f))
        throw std::invalid_argument("SpriteSheet: unitsPerWorldUnit must be above 0");

    // Images are named from the folder that holds the sheet's top folder: for the sheet
    // "characters/Helium" at sprites/characters/Helium.json that is sprites/.
    auto sheet = std::make_shared<SpriteSheet>();
    sheet->sheetName = j.value("name", fs::path(path).stem().string());
    fs::path base = fs::path(path).parent_path();
    // Climbs one folder per slash in the name; a name without slashes leaves base at the sheet's
    // own folder.
    for (size_t depth = std::count(sheet->sheetName.begin(), sheet->sheetName.end(), '/');
         depth > 0; --depth)
        base = base.parent_path();
    if (j.contains("canvas"))
        sheet->canvas = {Num(j["canvas"], "width", path), Num(j["canvas"], "height", path)};
    if (j.contains("origin"))
        sheet->originPoint = {Num(j["origin"], "x", path), Num(j["origin"], "y", path)};

    const float upw = opt.unitsPerWorldUnit;
    for (const json& s : j["sprites"]) {
        Part p;
        if (!s.is_object() || !s.contains("id") || !s["id"].is_string())
            throw std::runtime_error("SpriteSheet: " + path + ": a sprite without an id");
        p.id = s["id"].get<std::string>();
        const std::string where = path + ": sprite \"" + p.id + "\"";
        p.path = s.value("path", p.id);
        if (s.contains("parent") && s["parent"].is_string())
            p.parent = s["parent"].get<std::string>();
        // Without an explicit order, a part takes its place in the list: 0 for the first, 1 for
        // the second.
        p.order = s.value("order", static_cast<int>(sheet->partList.size()));
        p.layer = s.value("layer", "Default");
        p.hidden = s.value("hidden", false);
        if (s.contains("pivot"))
            p.pivotCanvas = {Num(s["pivot"], "x", where), Num(s["pivot"], "y", where)};
        else
            p.pivotCanvas = sheet->originPoint;

        // The density closest to the preferred one, from below when possible.
        const json* below = nullptr;
        // Both pointers refer into j, which must stay unchanged while they are in use.
        const json* above = nullptr;
        int belowScale = 0, aboveScale = 0;
        if (s.contains("images") && s["images"].is_array()) {
            for (const json& img : s["images"]) {
                const int sc = img.value("scale", 1);
                // With preferredScale 2 and images at 1, 2 and 4, below ends at 2 and wins. With
                // preferredScale 1 and only 2 and 4, below stays null and above ends at 2. Of
                // equal scales the first listed is kept, since the comparisons are strict.
                if (sc <= opt.preferredScale && (!below || sc > belowScale)) {
                    below = &img;
                    belowScale = sc;
                } else if (sc > opt.preferredScale && (!above || sc < aboveScale)) {
                    above = &img;
                    aboveScale = sc;
                }
            }
        }
        const json* best = below ? below : above;
        const int bestScale = below ? belowScale : aboveScale;
        if (best) {
            const json& img = *best;
            const float sc = static_cast<float>(bestScale);
            const float x = Num(img, "x", where), y = Num(img, "y", where);
            const float w = Num(img, "w", where), h = Num(img, "h", where);
            if (!img.contains("file") || !img["file"].is_string() || w <= 0 || h <= 0)
                throw std::runtime_error(where + ": an image without a file or size");
            const std::string file = (base / img["file"].get<std::string>()).string();
            std::shared_ptr<Texture> tex =
                opt.async ? Texture::LoadAsync(file) : Texture::Load(file);
            // Scales the canvas pivot to image pixels, then makes it a fraction of the image,
            // flipping y because the canvas runs down and sprite pivots run up. Canvas pivot (50,
            // 40) at scale 2 is pixel (100, 80); in a 40x80 image placed at (80, 60) that gives
            // (0.5, 0.75). A pivot outside the image gives values outside 0..1.
            const Vec2 pivot{(p.pivotCanvas.x * sc - x) / w, 1.0f - (p.pivotCanvas.y * sc - y) / h};
            // Multiplying by the scale cancels the density: at 100 units per world unit, 200
            // pixels at scale 2 and 100 pixels at scale 1 are both one world unit wide.
            p.sprite = Sprite::Create(tex, Rect{0, 0, w, h}, pivot, upw * sc,
                                      sheet->sheetName + "#" + p.id);
        }
        // The size before the push is the new part's index. If an id repeats, lookups find the
        // later part, while both stay in partList.
        sheet->byId[p.id] = sheet->partList.size();
        sheet->partList.push_back(std::move(p));
    }
    // Positions relative to the parent's pivot, y up.
    for (Part& p : sheet->partList) {
        // Runs after all parts are read, because a parent may be listed after its child. A parent
        // that is not found leaves the sheet's origin as reference. With the parent's pivot at
        // (100, 100) and the part's at (150, 60), 100 units per world unit give (0.5, 0.4).
        Vec2 ref = sheet->originPoint;
        if (const Part* parent = sheet->FindPart(p.parent)) ref = parent->pivotCanvas;
        p.localPosition = {(p.pivotCanvas.x - ref.x) / upw, (ref.y - p.pivotCanvas.y) / upw, 0.0f};
    }
    return sheet;
}

std::shared_ptr<SpriteSheet> SpriteSheet::Get(const std::string& relOrPath,
                                              const LoadOptions& opt) {
    std::string path = relOrPath;
    // A path that exists as given wins over the content roots; an unresolved one is kept so that
    // Load's error names it.
    if (!fs::exists(path))
        if (auto r = ContentRoots::Resolve(relOrPath)) path = r->string();
    // The options belong in the key because they change which images are picked and how large the
    // sprites and offsets come out.
    const std::string key = path + "|" + std::to_string(opt.preferredScale) + "|" +
                            std::to_string(opt.unitsPerWorldUnit) + (opt.async ? "|a" : "");
    auto& c = Cache();
    if (auto it = c.find(key); it != c.end()) return it->second;
    // If this throws, nothing has been stored, so a later Get tries the file again.
    auto sheet = Load(path, opt);
    c[key] = sheet;
    return sheet;
}

// Sheets and sprites held elsewhere live on through their own shared_ptr, but the next Get reads
// the file afresh.
void SpriteSheet::ClearCache() { Cache().clear(); }

size_t SpriteSheet::ReleaseUnused() {
    auto& c = Cache();
    size_t dropped = 0;
    for (auto it = c.begin(); it != c.end();) {
        // Taken by reference: a copy would raise the count tested below and make every sheet look
        // used.
        const auto& sheet = it->second;
        bool used = sheet.use_count() > 1;
        // The part itself owns one reference, so a count above 1 means an outside holder. One held
        // sprite keeps the whole sheet cached.
        for (const Part& p : sheet->partList) used = used || (p.sprite && p.sprite.use_count() > 1);
        if (used) {
            ++it;
        } else {
            it = c.erase(it);
            ++dropped;
        }
    }
    return dropped;
}

// The pointer leads into partList, so it is valid only while the sheet lives.
const SpriteSheet::Part* SpriteSheet::FindPart(const std::string& id) const {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : &partList[it->second];
}

// Null both for an unknown id and for a container; FindPart tells the two apart.
std::shared_ptr<Sprite> SpriteSheet::GetSprite(const std::string& id) const {
    const Part* p = FindPart(id);
    return p ? p->sprite : nullptr;
}

}  // namespace engine
