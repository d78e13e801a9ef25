// contact-sheet: every character in three poses (idle, talking at level 4, blinking), the
// microphone in its poses and the monitors off and on, composed from the exported sprite
// sheets exactly as a rig would place them (image rectangle, draw order, sorting layer).
//
//   contact-sheet --sprites build/bin/content/sprites --out contact-sheet.png [--font FILE.ttf]

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Loads the JSON sheets exported for characters, microphone and monitors and composes them into
// one labelled PNG. Run reads each sheet, builds rows of cells that pair a sheet with a pose,
// measures those rows to size the output surface, then walks them again to paint. For each cell,
// Composer works out which sprites are visible, sorts them and blits their images, keeping loaded
// images for reuse. Cells only point at sheets, so the sheets must stay in place until painting
// ends. Errors travel as exceptions up to main, which turns them into an exit code.
struct Sprite {
    std::string id, parent, layer, file;
    bool hidden = false;
    int order = 0, x = 0, y = 0;
};

struct Sheet {
    std::string name;
    int width = 0, height = 0;
    std::vector<Sprite> sprites;
};

// A pose: sprites shown or hidden against their authored visibility.
using Pose = std::map<std::string, bool>;

// Borrows its sheet, which must outlive the cell. Sprites the pose doesn't name keep their
// authored visibility, so an empty pose shows the sheet as exported.
struct Cell {
    const Sheet* sheet;
    Pose pose;
    std::string label;
};

// Required keys are read with at(), so a missing one throws instead of leaving a default in the
// sheet.
Sheet LoadSheet(const fs::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    json j = json::parse(in);
    Sheet s;
    s.name = j.at("name").get<std::string>();
    s.width = j.at("canvas").at("width").get<int>();
    s.height = j.at("canvas").at("height").get<int>();
    for (auto& e : j.at("sprites")) {
        Sprite sp;
        sp.id = e.at("id").get<std::string>();
        // A null parent marks a root and is stored as an empty string, which ends the ancestor
        // walk in Draw.
        sp.parent = e.at("parent").is_null() ? "" : e.at("parent").get<std::string>();
        sp.layer = e.at("layer").get<std::string>();
        sp.hidden = e.at("hidden").get<bool>();
        sp.order = e.at("order").get<int>();
        for (auto& img : e.at("images")) {
            // Only the scale 1 image is used, since positions and canvas sizes are laid out in
            // those pixels. A sprite without one keeps an empty file: it is never drawn, but its
            // visibility still governs its children.
            if (img.at("scale").get<int>() != 1) continue;
            sp.file = img.at("file").get<std::string>();
            sp.x = img.at("x").get<int>();
            sp.y = img.at("y").get<int>();
        }
        s.sprites.push_back(sp);
    }
    return s;
}

class Composer {
public:
    Composer(fs::path spritesDir, TTF_Font* font) : dir(std::move(spritesDir)), font(font) {}
    ~Composer() {
        for (auto& [k, v] : cache) SDL_FreeSurface(v);
    }

    // Paints one cell with the canvas's top left corner at (ox, oy).
    void Draw(SDL_Surface* target, const Cell& c, int ox, int oy) {
        const Sheet& s = *c.sheet;
        std::map<std::string, const Sprite*> byId;
        for (auto& sp : s.sprites) byId[sp.id] = &sp;
        // A sprite shows only if it and each of its ancestors are on. At each step the pose wins
        // over the authored hidden flag, so turning on a child in the pose doesn't reveal it under
        // a hidden parent. A parent id not in the sheet looks up as null and ends the walk like a
        // root.
        auto shown = [&](const Sprite& sp) {
            for (const Sprite* p = &sp; p; p = p->parent.empty() ? nullptr : byId[p->parent]) {
                auto o = c.pose.find(p->id);
                bool on = o != c.pose.end() ? o->second : !p->hidden;
                if (!on) return false;
            }
            return true;
        };
        std::vector<const Sprite*> draw;
        for (auto& sp : s.sprites)
            if (!sp.file.empty() && shown(sp)) draw.push_back(&sp);
        // The "Shadows" layer is drawn under every other layer.
        std::stable_sort(draw.begin(), draw.end(), [](const Sprite* a, const Sprite* b) {
            bool sa = a->layer == "Shadows", sb = b->layer == "Shadows";
            if (sa != sb) return sa;
            return a->order < b->order;
        });
        for (const Sprite* sp : draw) {
            SDL_Surface* img = Image(sp->file);
            SDL_Rect dst{ox + sp->x, oy + sp->y, img->w, img->h};
            SDL_BlitSurface(img, nullptr, target, &dst);
        }
        if (font) {
            SDL_Surface* t = TTF_RenderUTF8_Blended(font, c.label.c_str(), {43, 29, 46, 255});
            if (t) {
                // Centres the label 2 pixels below the canvas: on a 200 wide sheet, a 120 wide
                // text starts at ox + 40. A text wider than the sheet sticks out on both sides.
                SDL_Rect dst{ox + (s.width - t->w) / 2, oy + s.height + 2, t->w, t->h};
                SDL_BlitSurface(t, nullptr, target, &dst);
                SDL_FreeSurface(t);
            }
        }
    }

private:
    fs::path dir;
    TTF_Font* font;
    std::map<std::string, SDL_Surface*> cache;

    // Loads each file once and returns the cached surface afterwards. The cache owns it until the
    // Composer is destroyed, so callers must not free it.
    SDL_Surface* Image(const std::string& file) {
        auto it = cache.find(file);
        if (it != cache.end()) return it->second;
        SDL_Surface* s = IMG_Load((dir / file).c_str());
        if (!s) throw std::runtime_error("missing sprite image " + (dir / file).string());
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
        cache[file] = s;
        return s;
    }
};

void Run(const fs::path& spritesDir, const fs::path& out, const std::string& fontFile) {
    TTF_Font* font = nullptr;
    if (!fontFile.empty()) {
        if (TTF_Init() != 0) throw std::runtime_error(TTF_GetError());
        font = TTF_OpenFont(fontFile.c_str(), 20);
        if (!font) throw std::runtime_error("cannot open font " + fontFile);
    }
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(spritesDir / "characters"))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // Directory iteration has no guaranteed order; sorting keeps the layout the same between runs.
    std::sort(files.begin(), files.end());
    std::vector<Sheet> characters;
    for (auto& f : files) characters.push_back(LoadSheet(f));
    if (characters.empty()) throw std::runtime_error("no character sheets in " + spritesDir.string());
    Sheet micro = LoadSheet(spritesDir / "micro" / "Microphone.json");
    std::vector<Sheet> monitors{LoadSheet(spritesDir / "monitors" / "MonitorTime.json"),
                                LoadSheet(spritesDir / "monitors" / "MonitorVu.json")};

    std::vector<std::vector<Cell>> rows;
    const int perRow = 4; // characters per row, three poses each
    // Cells take addresses inside characters from here on, so the vector must not grow any more.
    // With 6 characters, rows open at i = 0 and i = 4, and the second holds 6 cells.
    for (size_t i = 0; i < characters.size(); ++i) {
        if (i % perRow == 0) rows.emplace_back();
        const Sheet& s = characters[i];
        // Keeps what follows the first slash. Without a slash, npos + 1 wraps to 0 and the whole
        // name stays.
        std::string n = s.name.substr(s.name.find('/') + 1);
        rows.back().push_back({&s, {}, n + " idle"});
        rows.back().push_back({&s, {{"mouth_0", false}, {"mouth_4", true}}, n + " talk 4"});
        rows.back().push_back({&s, {{"eyes_closed", true}}, n + " blink"});
    }
    Pose awake{{"micro-eyes-closed", false}, {"micro-eyes-open", true},
               {"micro-mouth-sleep", false}, {"micro-mouth-awake", true},
               {"micro-sleep-bubble-explosion", false}};
    Pose recording = awake;
    recording["micro-left_hand"] = false;
    recording["micro-left_hand_recording"] = true;
    recording["micro-recording-light"] = true;
    Pose blinking = awake;
    blinking["micro-eyes-open"] = false;
    blinking["micro-eyes-blink"] = true;
    rows.emplace_back();
    rows.back().push_back({&micro, {}, "micro sleeping"});
    rows.back().push_back({&micro, awake, "micro awake"});
    rows.back().push_back({&micro, blinking, "micro blinking"});
    rows.back().push_back({&micro, recording, "micro recording"});
    for (int f = 0; f < 4; ++f) {
        // Starts from the authored visibility, not from awake, and swaps the bubble for one burst
        // frame.
        Pose burst{{"micro-sleep-bubble", false},
                   {"micro-sleep-bubble-burst_" + std::to_string(f), true}};
        rows.back().push_back({&micro, burst, "bubble burst " + std::to_string(f)});
    }
    rows.emplace_back();
    for (auto& m : monitors) {
        // Drops nine characters, the length of "monitors/". A shorter name makes substr throw.
        rows.back().push_back({&m, {}, m.name.substr(9) + " off"});
        // One pose serves both monitors, as ids that a sheet lacks are simply never looked up.
        Pose on{{"screen_off", false}, {"screen_on", true}, {"power_led_off", false},
                {"power_led_on", true}, {"rec_led", true}, {"cell", true},
                {"progress_bar_back", true}, {"progress_bar_fill", true}};
        rows.back().push_back({&m, on, m.name.substr(9) + " on"});
    }

    const int pad = 12, labelH = font ? 28 : 0;
    // This pass must advance exactly as the painting loop below, or cells would fall outside the
    // surface. Two cells 100 wide give 12 + 112 + 112 = 236.
    int width = 0, height = pad;
    for (auto& r : rows) {
        int w = pad, h = 0;
        for (auto& c : r) {
            w += c.sheet->width + pad;
            h = std::max(h, c.sheet->height + labelH);
        }
        width = std::max(width, w);
        height += h + pad;
    }
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(sheet, nullptr, SDL_MapRGBA(sheet->format, 226, 232, 240, 255));
    Composer composer(spritesDir, font);
    int y = pad;
    for (auto& r : rows) {
        int x = pad, h = 0;
        for (auto& c : r) {
            SDL_Rect tile{x, y, c.sheet->width, c.sheet->height};
            SDL_FillRect(sheet, &tile, SDL_MapRGBA(sheet->format, 240, 244, 250, 255));
            composer.Draw(sheet, c, x, y);
            x += c.sheet->width + pad;
            h = std::max(h, c.sheet->height + labelH);
        }
        y += h + pad;
    }
    // Written beside the target and then renamed, so a failed save leaves an earlier sheet
    // untouched.
    fs::path tmp = out.string() + ".tmp";
    if (IMG_SavePNG(sheet, tmp.c_str()) != 0) throw std::runtime_error(IMG_GetError());
    SDL_FreeSurface(sheet);
    fs::rename(tmp, out);
    if (font) TTF_CloseFont(font);
}

} // namespace

int main(int argc, char** argv) {
    fs::path sprites, out;
    std::string font;
    // Options are read as flag and value pairs; a last flag without a value is ignored, as is an
    // unknown flag with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--sprites") sprites = argv[i + 1];
        else if (a == "--out") out = argv[i + 1];
        else if (a == "--font") font = argv[i + 1];
    }
    if (sprites.empty() || out.empty()) {
        std::fprintf(stderr, "usage: contact-sheet --sprites DIR --out FILE.png [--font FILE.ttf]\n");
        return 2;
    }
    try {
        Run(sprites, out, font);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "contact-sheet: %s\n", e.what());
        return 1;
    }
    return 0;
}
