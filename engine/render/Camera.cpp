/*
 * Keeps a list of enabled cameras, edited by the enable and disable hooks, from which the drawing
 * order and the main camera are chosen. Conversions between world and pixels share one placement,
 * the node's position and rotation at unit scale, and one factor taken from the target's height.
 * The screen-point variants wrap the pixel ones and only turn y over.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/platform/Screen.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// Enabled cameras in the order they were enabled.
std::vector<Camera*>& Enabled() {
    // Built on the first call, so the list exists whenever a camera is enabled. It holds plain
    // pointers and owns nothing: a camera must leave it before it is destroyed.
    static std::vector<Camera*> list;
    return list;
}

}  // namespace

void Camera::OnEnable() { Enabled().push_back(this); }

void Camera::OnDisable() { std::erase(Enabled(), this); }

std::vector<Camera*> Camera::AllCameras() {
    std::vector<Camera*> out;
    for (Camera* c : Enabled())
        if (c->isActiveAndEnabled()) out.push_back(c);
    // A stable sort keeps the enable order among cameras of equal depth; std::sort could swap
    // them.
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

Camera* Camera::main() {
    Camera* lowest = nullptr;
    for (Camera* c : Enabled()) {
        if (!c->isActiveAndEnabled() || c->targetTexture) continue;
        if (c->isMainCamera) return c;
        // The strict comparison lets the earliest enabled camera win a tie. With unmarked depths
        // 2, 1, 1 the second one is returned.
        if (!lowest || c->depth < lowest->depth) lowest = c;
    }
    return lowest;
}

void Camera::SetLayerVisible(const std::string& layerName, bool visible) {
    auto i = SortingLayers::Find(layerName);
    if (!i) return;
    const uint32_t bit = 1u << *i;
    // Only this layer's bit changes: hiding layer 3 clears 0x8 and leaves the rest.
    cullingMask = visible ? (cullingMask | bit) : (cullingMask & ~bit);
}

bool Camera::IsLayerVisible(int layerIndex) const {
    // The range test comes first because shifting a 32-bit value by a negative count or by 32 and
    // more is undefined.
    return layerIndex >= 0 && layerIndex < 32 && (cullingMask >> layerIndex) & 1u;
}

int Camera::pixelWidth() const { return targetTexture ? targetTexture->width() : Screen::width(); }

int Camera::pixelHeight() const {
    return targetTexture ? targetTexture->height() : Screen::height();
}

float Camera::aspect() const {
    const int h = pixelHeight();
    return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

Mat4 Camera::worldToCameraMatrix() const {
    return Mat4::TRS(node()->position(), node()->rotation(), Vec3::One()).Inverse();
}

Vec3 Camera::WorldToPixel(Vec3 world) const {
    const Vec3 v = worldToCameraMatrix().MultiplyPoint(world);
    const float h = static_cast<float>(pixelHeight());
    const float ppu = h / (2.0f * orthographicSize);  // pixels per world unit, both axes
    // With a 1600 x 1000 target and orthographicSize 5, ppu is 100, so view point (1, 2) lands on
    // pixel (900, 300).
    return {static_cast<float>(pixelWidth()) * 0.5f + v.x * ppu, h * 0.5f - v.y * ppu, v.z};
}

Vec3 Camera::PixelToWorld(Vec3 pixel) const {
    const float h = static_cast<float>(pixelHeight());
    const float ppu = h / (2.0f * orthographicSize);
    // Undoes WorldToPixel step by step, so both must change together. It divides by ppu, which
    // needs a non-zero target height.
    const Vec3 v{(pixel.x - static_cast<float>(pixelWidth()) * 0.5f) / ppu,
                 (h * 0.5f - pixel.y) / ppu, pixel.z};
    return Mat4::TRS(node()->position(), node()->rotation(), Vec3::One()).MultiplyPoint(v);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 p = WorldToPixel(world);
    p.y = static_cast<float>(pixelHeight()) - p.y;
    return p;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    // Turned over before the call, since PixelToWorld expects y down.
    screen.y = static_cast<float>(pixelHeight()) - screen.y;
    return PixelToWorld(screen);
}

void Camera::CopyFrom(const Camera& o) {
    orthographicSize = o.orthographicSize;
    nearClipPlane = o.nearClipPlane;
    farClipPlane = o.farClipPlane;
    depth = o.depth;
    backgroundColor = o.backgroundColor;
    clearFlags = o.clearFlags;
    cullingMask = o.cullingMask;
    // Both cameras then share one texture; no second one is created.
    targetTexture = o.targetTexture;
    isMainCamera = o.isMainCamera;
}

}  // namespace engine
