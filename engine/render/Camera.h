#pragma once
// An orthographic camera on a node.
//
// Conventions (world space):
//   x right, y up, z pointing away from the viewer: a camera looks along its node's +z axis
//   (rotated with the node), and the main camera usually sits at a negative z (e.g. -10) looking
//   at the scene around z = 0. A point is seen when its distance in front of the camera,
//   d = (point - camera) along the view axis, lies in [nearClipPlane, farClipPlane]. So a camera
//   at z = 5 with near 0 sees what lies at z >= 5 (the background behind the characters), and not
//   a node at z = 0. A World item's depth is the mean z of its vertices.
//   orthographicSize is half the visible height in world units; the visible width is
//   2 * orthographicSize * aspect, aspect = target width / target height in pixels.
//   The camera's node scale is ignored; its position and rotation place the view.
//
// Rendering: each frame, cameras draw in ascending depth (ties: the order they were enabled), each into its
// target (the screen, or targetTexture), first clearing to backgroundColor when clearFlags says
// so, then drawing the queue's World items whose sorting layer is in cullingMask.
//
// The main camera: the camera marked isMainCamera (the first enabled) that is active, enabled
// and renders to the screen; without such a mark, the lowest-depth active camera that renders to
// the screen. A clone made for a render texture keeps the mark but is not main while it has a
// target texture.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4.h"
#include "engine/math/Vector.h"

namespace engine {

template <class C>
class Fields;

class Texture;

class Camera final : public Component {
public:
    enum class ClearFlags { SolidColor, Nothing };

    float orthographicSize = 5.0f;              // half the view height, world units
    float nearClipPlane = 0.3f;                 // world units in front of the camera
    float farClipPlane = 1000.0f;
    float depth = 0.0f;                         // draw order among cameras (higher: later)
    Color backgroundColor = Color::FromBytes(49, 77, 121);
    ClearFlags clearFlags = ClearFlags::SolidColor;
    uint32_t cullingMask = 0xFFFFFFFFu;         // bit i: draw sorting layer i
    std::shared_ptr<Texture> targetTexture;     // null: the screen
    bool isMainCamera = false;

    // The main camera (see above), or null.
    static Camera* main();
    // Every active, enabled camera, in drawing order (ascending depth, then enable order).
    static std::vector<Camera*> AllCameras();

    // Culling by layer name (unknown names are ignored).
    void SetLayerVisible(const std::string& layerName, bool visible);
    bool IsLayerVisible(int layerIndex) const;

    // Size in pixels of what the camera draws into (the target texture or the screen frame).
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    // World -> view (camera at the origin looking along +z, y up) -> pixels.
    Mat4 worldToCameraMatrix() const;
    // World point to target pixels: x right from the left edge, y DOWN from the top edge (as SDL
    // draws), z = distance in front of the camera.
    Vec3 WorldToPixel(Vec3 world) const;
    // Pixels (y down) and a distance in front of the camera back to a world point.
    Vec3 PixelToWorld(Vec3 pixel) const;
    // As the UI layer and most engines report screen points: y UP from the bottom edge.
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;

    // Copies the settings (not the node) of another camera.
    void CopyFrom(const Camera& other);

    // Authored fields: the settings above; "cullingLayers" (layer names) sets cullingMask and
    // "targetTexture" {"width", "height"} makes a render texture of that size (null: the screen).
    static void Describe(Fields<Camera>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
