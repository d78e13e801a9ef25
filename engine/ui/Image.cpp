/*
 * Draws a sprite, or a plain coloured rectangle without one, either whole or filled up to a
 * fraction. PopulateMesh takes the target area from DrawnRect, which may shrink it to the sprite's
 * proportions using PreferredSize. A full image is one quad, a linear fill is a cropped quad, and
 * a radial fill is a fan of triangles around the centre.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Vec2 Image::PreferredSize() const {
    if (!sprite) return {};
    // A sprite authored at the canvas's reference pixels per unit shows one pixel per unit.
    float reference = 100.0f;
    // The scaler is looked up on the root canvas, so images in nested canvases share one
    // reference. A 200x100 sprite at 200 pixels per unit with a reference of 100 comes out as
    // 100x50.
    if (Canvas* c = canvas())
        if (auto* s = c->rootCanvas()->node()->GetComponent<CanvasScaler>())
            reference = s->referencePixelsPerUnit;
    const float scale = reference / sprite->pixelsPerUnit();
    return {sprite->rect().width * scale, sprite->rect().height * scale};
}

Rect Image::DrawnRect() const {
    Rect r = rectTransform()->rect();
    const Vec2 natural = PreferredSize();
    if (!preserveAspect || natural.x <= 0.0f || natural.y <= 0.0f || r.width <= 0.0f ||
        r.height <= 0.0f)
        return r;
    const float aspect = natural.x / natural.y;
    // Compares proportions to find the side with room to spare, then centres the result. A 2:1
    // sprite in a 300x100 rect becomes 200 wide and moves right by 50.
    if (r.width / r.height > aspect) {
        const float w = r.height * aspect;
        r.x += (r.width - w) * 0.5f;
        r.width = w;
    } else {
        const float h = r.width / aspect;
        r.y += (r.height - h) * 0.5f;
        r.height = h;
    }
    return r;
}

void Image::PopulateMesh(UiMesh& mesh) {
    const Rect r = DrawnRect();
    const Texture* tex = sprite ? sprite->texture().get() : nullptr;
    const Rect uv = sprite ? sprite->uvRect() : Rect{0, 0, 1, 1};
    const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
    // A full fill takes the plain quad path, so the fill methods below handle amounts strictly
    // between 0 and 1.
    if (type == Type::Simple || amount >= 1.0f) {
        mesh.AddQuad(tex, r, uv, color);
        return;
    }
    if (amount <= 0.0f) return;
    if (fillMethod == FillMethod::Radial360)
        FillRadial(mesh, tex, r, uv, amount);
    else
        FillLinear(mesh, tex, r, uv, amount);
}

// Cuts the rect and the uv by the same fraction, so the picture is cropped, not squeezed. A
// quarter filled from the right of a rect 100 wide starts at x 75 and, with a full uv, at u 0.75.
void Image::FillLinear(UiMesh& mesh, const Texture* tex, Rect r, Rect uv, float amount) const {
    // uv v grows downwards while local y grows upwards.
    if (fillMethod == FillMethod::Horizontal) {
        const float w = r.width * amount, uw = uv.width * amount;
        if (fillOrigin == Right) {
            r.x = r.xMax() - w;
            uv.x = uv.xMax() - uw;
        }
        r.width = w;
        uv.width = uw;
    } else {
        const float h = r.height * amount, uh = uv.height * amount;
        if (fillOrigin == Top)
            r.y = r.yMax() - h;
        else
            uv.y = uv.yMax() - uh;
        r.height = h;
        uv.height = uh;
    }
    mesh.AddQuad(tex, r, uv, color);
}

void Image::FillRadial(UiMesh& mesh, const Texture* tex, Rect r, Rect uv, float amount) const {
    const Vec2 c{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    const float hw = r.width * 0.5f, hh = r.height * 0.5f;
    if (hw <= 0.0f || hh <= 0.0f) return;
    constexpr float PI = std::numbers::pi_v<float>;
    static constexpr float START[4] = {-PI / 2, 0.0f, PI / 2, PI};  // bottom, right, top, left
    // fillOrigin is a plain number that can come from a file, so it is clamped before it indexes
    // the table.
    const float start = START[std::clamp(fillOrigin, 0, 3)];
    const float dir = fillClockwise ? -1.0f : 1.0f;
    const float sweep = amount * 2.0f * PI;

    // Follows a ray from the centre to the nearer of the vertical and horizontal sides it meets. A
    // ray parallel to one pair of sides never reaches them, so that distance is infinite and the
    // other one wins.
    auto onEdge = [&](float a) {
        const float dx = std::cos(a), dy = std::sin(a);
        const float tx = std::abs(dx) > 1e-6f ? hw / std::abs(dx) : INFINITY;
        const float ty = std::abs(dy) > 1e-6f ? hh / std::abs(dy) : INFINITY;
        const float t = std::min(tx, ty);
        return Vec2{c.x + dx * t, c.y + dy * t};
    };
    // Boundary: the start ray, every corner inside the sweep (in sweep order), the end ray.
    std::vector<std::pair<float, Vec2>> ring;
    ring.push_back({0.0f, onEdge(start)});
    const Vec2 corners[4] = {{r.x, r.y}, {r.xMax(), r.y}, {r.xMax(), r.yMax()}, {r.x, r.yMax()}};
    for (const Vec2& k : corners) {
        // Angle of the corner from the start ray, measured in the fill direction. fmod keeps the
        // sign, so negative results are shifted into one full turn.
        float rel = (std::atan2(k.y - c.y, k.x - c.x) - start) * dir;
        rel = std::fmod(rel, 2.0f * PI);
        if (rel < 0.0f) rel += 2.0f * PI;
        // Strict bounds leave out a corner lying on the start or end ray, whose point is already
        // in the ring. For a square filled a quarter clockwise from the top, only the top right
        // corner, at an eighth of a turn, is added.
        if (rel > 0.0f && rel < sweep) ring.push_back({rel, k});
    }
    ring.push_back({sweep, onEdge(start + dir * sweep)});
    // Corners were visited in a fixed order, but the fan needs its points by angle from the start
    // ray or its triangles would overlap.
    std::sort(ring.begin(), ring.end(), [](auto& a, auto& b) { return a.first < b.first; });

    auto uvOf = [&](Vec2 p) {
        return Vec2{uv.x + (p.x - r.x) / r.width * uv.width,
                    uv.y + (r.yMax() - p.y) / r.height * uv.height};
    };
    UiMesh::Batch& b = mesh.For(tex);
    // The batch may already hold vertices, so the indices are offset by its current size.
    const int base = static_cast<int>(b.vertices.size());
    b.vertices.push_back({Vec3{c}, color, uvOf(c)});
    for (auto& [a, p] : ring) b.vertices.push_back({Vec3{p}, color, uvOf(p)});
    // A ring of k points gives k - 1 triangles sharing the centre. Three points give (base, base +
    // 1, base + 2) and (base, base + 2, base + 3).
    for (int i = 1; i + 1 < static_cast<int>(ring.size()) + 1; ++i) {
        b.indices.push_back(base);
        b.indices.push_back(base + i);
        b.indices.push_back(base + i + 1);
    }
}

ENGINE_REGISTER_COMPONENT(Image);

void Image::Describe(Fields<Image>& f) {
    f.Include<Graphic>()
        .Custom("sprite", [](Image& i, const FieldValue& v) { i.sprite = ReadSpriteField(v); })
        // "type" names the component in a file, so the image type goes by another key.
        .Field("imageType", &Image::type, {{"Simple", Type::Simple}, {"Filled", Type::Filled}})
        .Field("fillMethod", &Image::fillMethod,
               {{"Horizontal", FillMethod::Horizontal},
                {"Vertical", FillMethod::Vertical},
                {"Radial360", FillMethod::Radial360}})
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("preserveAspect", &Image::preserveAspect);
}

}  // namespace engine
