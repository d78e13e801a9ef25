/*
 * Measures and draws single-style text through SDL_ttf, with caches for resolved font paths, open
 * fonts and rendered runs. FontPath picks the file, OpenFont opens it once per path and size, and
 * ApplyStyle must follow each OpenFont because styles share the font object. Render answers from
 * the run cache or makes a white texture, then trims the cache. Draw submits that texture with the
 * caller's colour.
 */
#include "engine/render/TextRenderer.h"

#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/assets/ContentRoots.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

const char* SYSTEM_FONT_DIR = "/usr/share/fonts/truetype/dejavu/";

// Owns the open fonts. The destructor closes them before TTF_Quit, since a font must not be closed
// after the library has shut down.
struct FontCache {
    std::map<std::pair<std::string, int>, TTF_Font*> fonts;
    ~FontCache() {
        for (auto& [k, f] : fonts) TTF_CloseFont(f);
        if (TTF_WasInit()) TTF_Quit();
    }
};

FontCache& fontCache() {
    static FontCache c;
    return c;
}

TTF_Font* OpenFont(const TextStyle& style) {
    // SDL_ttf starts with the first font asked for, so callers need no set-up call.
    if (!TTF_WasInit() && TTF_Init() != 0)
        throw std::runtime_error(std::string("TextRenderer: cannot start SDL_ttf: ") +
                                 TTF_GetError());
    const std::string path = TextRenderer::FontPath(style);
    const int size = std::max(1, style.size);
    auto& fonts = fontCache().fonts;
    // The key holds no style flags: italic and upright text of one file and size get the same
    // TTF_Font, still carrying whatever style was set last.
    auto key = std::make_pair(path, size);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(path.c_str(), size);
    if (!f) throw std::runtime_error("TextRenderer: cannot open " + path + ": " + TTF_GetError());
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    fonts[key] = f;
    return f;
}

// Bold comes from the bold face itself; the other styles from SDL_ttf.
void ApplyStyle(TTF_Font* f, const TextStyle& s) {
    int st = TTF_STYLE_NORMAL;
    // The default font has a separate bold file, so only a named font gets SDL_ttf's artificial
    // bold; adding it to the bold file would thicken the glyphs twice.
    if (s.bold && !s.font.empty()) st |= TTF_STYLE_BOLD;
    if (s.italic) st |= TTF_STYLE_ITALIC;
    if (s.underline) st |= TTF_STYLE_UNDERLINE;
    if (s.strikethrough) st |= TTF_STYLE_STRIKETHROUGH;
    // Setting a style can discard the font's already rendered glyphs, so it is done only on a
    // change.
    if (TTF_GetFontStyle(f) != st) TTF_SetFontStyle(f, st);
}

// The index stores list iterators, which stay valid while other entries come and go or move. Each
// entry must be added to and removed from both containers together.
struct RunCache {
    using Key = std::string;
    struct Entry {
        Key key;
        TextRun run;
    };
    std::list<Entry> lru;  // front: most recent
    std::unordered_map<Key, std::list<Entry>::iterator> index;
};

RunCache& runCache() {
    static RunCache c;
    return c;
}

// Joins all that affects the picture. Bold at size 24 gives the path, a separator, "24b---", a
// separator and the text. Colour is absent because it is applied when drawing.
std::string KeyOf(const std::string& text, const TextStyle& s) {
    std::string k = TextRenderer::FontPath(s);
    k += '\x1f';
    k += std::to_string(s.size);
    k += s.bold ? 'b' : '-';
    k += s.italic ? 'i' : '-';
    k += s.underline ? 'u' : '-';
    k += s.strikethrough ? 's' : '-';
    k += '\x1f';
    k += text;
    return k;
}

}  // namespace

namespace {
// Resolving a font searches the content roots on disk; labels ask for every measurement, so the
// answer is kept per (font, bold).
std::string ResolveFontPath(const TextStyle& style) {
    if (!style.font.empty()) {
        if (std::filesystem::exists(style.font)) return style.font;
        if (auto p = ContentRoots::Resolve(style.font)) return p->string();
        return style.font;  // fails to open, with its name in the message
    }
    const std::string file = style.bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    if (auto p = ContentRoots::Resolve("fonts/" + file)) return p->string();
    return SYSTEM_FONT_DIR + file;
}
}  // namespace

std::string TextRenderer::FontPath(const TextStyle& style) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::string> resolved;
    // The content roots are part of the key, so a change of roots leads to a fresh search instead
    // of an old answer.
    std::string key = (style.bold ? "b:" : "r:") + style.font;
    for (const auto& root : ContentRoots::Roots())
        key += '\x1f' + root.string();  // roots may change
    std::lock_guard lock(mutex);
    auto it = resolved.find(key);
    // The disk search runs only on a miss, with the lock held, so two threads never resolve the
    // same key at once.
    if (it == resolved.end()) it = resolved.emplace(key, ResolveFontPath(style)).first;
    return it->second;
}

FontMetrics TextRenderer::FontMetricsOf(const TextStyle& style) {
    TTF_Font* f = OpenFont(style);
    ApplyStyle(f, style);
    FontMetrics m;
    m.ascent = TTF_FontAscent(f);
    // SDL_ttf reports the descent as a negative number; the sign is turned to give a distance.
    m.descent = -TTF_FontDescent(f);
    m.height = TTF_FontHeight(f);
    m.lineSkip = TTF_FontLineSkip(f);
    return m;
}

Vec2 TextRenderer::Measure(const std::string& utf8, const TextStyle& style) {
    TTF_Font* f = OpenFont(style);
    ApplyStyle(f, style);
    int w = 0, h = 0;
    if (!utf8.empty() && TTF_SizeUTF8(f, utf8.c_str(), &w, &h) != 0)
        throw std::runtime_error(std::string("TextRenderer: cannot measure: ") + TTF_GetError());
    // An empty run has no width but keeps the font's height, so a blank line still takes up space.
    if (utf8.empty()) h = TTF_FontHeight(f);
    return {static_cast<float>(w), static_cast<float>(h)};
}

TextRun TextRenderer::Render(const std::string& utf8, const TextStyle& style) {
    RunCache& c = runCache();
    const std::string key = KeyOf(utf8, style);
    if (auto it = c.index.find(key); it != c.index.end()) {
        // Moves the entry to the front without copying it; the iterator in the index stays valid.
        c.lru.splice(c.lru.begin(), c.lru, it->second);
        // A null texture is a valid hit too: it belongs to an empty text.
        if (!it->second->run.texture || it->second->run.texture->isLoaded()) return it->second->run;
        // The texture was released with its renderer: render again below.
        c.lru.erase(it->second);
        c.index.erase(it);
    }

    TTF_Font* f = OpenFont(style);
    ApplyStyle(f, style);
    TextRun run;
    // Fetches the same cached font and sets the same style again, so f is still ready for
    // rendering below.
    run.font = FontMetricsOf(style);
    run.height = run.font.height;
    if (!utf8.empty()) {
        SDL_Surface* s = TTF_RenderUTF8_Blended(f, utf8.c_str(), SDL_Color{255, 255, 255, 255});
        if (!s)
            throw std::runtime_error(std::string("TextRenderer: cannot render: ") + TTF_GetError());
        run.width = s->w;
        run.height = s->h;
        // The surface stays ours, so it is freed whether or not the texture could be made.
        try {
            run.texture = Texture::FromSurface(s, "text");
        } catch (...) {
            SDL_FreeSurface(s);
            throw;
        }
        SDL_FreeSurface(s);
    }
    c.lru.push_front({key, run});
    c.index[key] = c.lru.begin();
    while (c.lru.size() > MAX_CACHED_RUNS) {
        // The index entry goes first, because its key is read from the list node that pop_back
        // destroys.
        c.index.erase(c.lru.back().key);
        c.lru.pop_back();
    }
    // Runs that nothing else holds (a label showed them once) stay only up to a pixel budget,
    // the most recent first: otherwise every text ever shown keeps its picture.
    size_t spare = 0;
    for (auto it = c.lru.begin(); it != c.lru.end();) {
        const auto& t = it->run.texture;
        // A count of 1 means only the cache holds the texture. The run just made is also held by
        // the local copy, so this pass cannot drop it.
        if (t && t.use_count() == 1) {
            const size_t px = static_cast<size_t>(t->width()) * static_cast<size_t>(t->height());
            // The budget of 65536 pixels holds eight spare runs of 256x32 (8192 each); a ninth is
            // dropped. The walk goes on afterwards, so an older but smaller run may still fit.
            if (spare + px > MAX_SPARE_PIXELS) {
                c.index.erase(it->key);
                it = c.lru.erase(it);
                continue;
            }
            spare += px;
        }
        ++it;
    }
    return run;
}

TextRun TextRenderer::Draw(RenderQueue& queue, const DrawDesc& desc, const std::string& utf8,
                           const TextStyle& style, Color color, Vec3 topLeft, float unitsPerPixel) {
    TextRun run = Render(utf8, style);
    if (!run.texture) return run;
    DrawDesc d = desc;
    d.texture = run.texture.get();
    const float w = static_cast<float>(run.width) * unitsPerPixel;
    const float h = static_cast<float>(run.height) * unitsPerPixel;
    // Screen y runs down, so the rectangle starts at the corner; world y runs up, so it hangs
    // below. A 100x20 pixel run at 0.01 units per pixel spans y from -0.2 to 0.
    Rect local = desc.space == RenderSpace::Screen ? Rect{0, 0, w, h} : Rect{0, -h, w, h};
    Mat4 t;
    t.at(0, 3) = topLeft.x;
    t.at(1, 3) = topLeft.y;
    t.at(2, 3) = topLeft.z;
    queue.SubmitRect(d, t, local, Rect{0, 0, 1, 1}, color);
    return run;
}

size_t TextRenderer::CacheSize() { return runCache().lru.size(); }

// Runs held by callers keep their textures, and the open fonts and resolved paths stay cached.
void TextRenderer::ClearCache() {
    runCache().lru.clear();
    runCache().index.clear();
}

}  // namespace engine
