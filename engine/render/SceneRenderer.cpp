/*
 * Turns the renderers of a world into a list of draw items and paints that list into the screen
 * frame and into render textures. Collect fills renderQueue; DrawCamera and DrawOverlay then each
 * pick item indices into `order` and pass them on to DrawSorted (SDL calls) or RasterizeSorted
 * (pixels in memory), which sort and draw them. On the in-memory path each draw sits between
 * BeginTarget, which supplies the pixel buffer, and EndTarget, which uploads it or marks the
 * screen for one upload at the end of the frame. `order` and `scratch` are shared by these draws,
 * so one must finish before the next starts.
 */
#include "engine/render/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// Visits a node before its children, which gives items their scene order. An inactive node ends
// the walk there, so nothing below it is submitted either.
void CollectNode(const Node& n, RenderQueue& q) {
    if (!n.activeInHierarchy()) return;
    for (auto& c : n.components())
        if (auto* r = dynamic_cast<Renderer*>(c.get()); r && r->isActiveAndEnabled()) r->Submit(q);
    for (int i = 0; i < n.childCount(); ++i) CollectNode(*n.GetChild(i), q);
}

uint8_t ToByte(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// Starts inside out so that the first vertex sets all four sides. With no vertices it stays that
// way and fails the callers' overlap test, which skips the item.
struct PixelBox {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
};

// Projects `count` vertices from `first` to pixels and appends them to `out`; returns their box.
PixelBox ProjectVertices(const std::vector<RenderVertex>& verts, uint32_t first, uint32_t count,
                         const Mat4& toPixels, std::vector<SDL_Vertex>& out) {
    // Rows 0 and 1 of the matrix are enough: the result is a pixel position without depth, and
    // there is no divide by w. The vertices are appended, not replaced, so a caller that batches
    // must note the old size of `out` to find or remove them again.
    const float ax = toPixels.at(0, 0), bx = toPixels.at(0, 1), cx = toPixels.at(0, 2),
                dx = toPixels.at(0, 3);
    const float ay = toPixels.at(1, 0), by = toPixels.at(1, 1), cy = toPixels.at(1, 2),
                dy = toPixels.at(1, 3);
    PixelBox box;
    for (uint32_t k = 0; k < count; ++k) {
        const RenderVertex& v = verts[first + k];
        const Vec3& p = v.position;
        SDL_Vertex s;
        s.position.x = ax * p.x + bx * p.y + cx * p.z + dx;
        s.position.y = ay * p.x + by * p.y + cy * p.z + dy;
        s.color = {ToByte(v.color.r), ToByte(v.color.g), ToByte(v.color.b), ToByte(v.color.a)};
        s.tex_coord = {v.uv.x, v.uv.y};
        box.x0 = std::min(box.x0, s.position.x);
        box.y0 = std::min(box.y0, s.position.y);
        box.x1 = std::max(box.x1, s.position.x);
        box.y1 = std::max(box.y1, s.position.y);
        out.push_back(s);
    }
    return box;
}

// Alpha leaves the switch and shares the final return, so a value outside the enum would blend as
// alpha too.
SDL_BlendMode ToSdl(BlendMode b) {
    switch (b) {
        case BlendMode::Additive:
            return SDL_BLENDMODE_ADD;
        case BlendMode::Opaque:
            return SDL_BLENDMODE_NONE;
        case BlendMode::Alpha:
            break;
    }
    return SDL_BLENDMODE_BLEND;
}

// Pixel scissor of a clip rectangle; an empty result means nothing of the item shows.
SDL_Rect ClipToPixels(const ClipRect& c, const Mat4& toPixels, int w, int h) {
    const Rect& r = c.rect;
    // All four corners are projected because the camera matrix flips y and may rotate. A rotated
    // clip rectangle becomes the upright box around its corners, since an SDL scissor cannot be
    // tilted.
    const Vec3 corners[4] = {
        {r.x, r.y, c.z}, {r.xMax(), r.y, c.z}, {r.xMax(), r.yMax(), c.z}, {r.x, r.yMax(), c.z}};
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const Vec3& p : corners) {
        const Vec3 q = toPixels.MultiplyPoint(p);
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
    }
    // Edges go to the nearest pixel boundary and are then cut to the target: x from 10.4 to 20.6
    // gives 10 to 21, a width of 11.
    const int ix0 = std::max(0, static_cast<int>(std::lround(x0)));
    const int iy0 = std::max(0, static_cast<int>(std::lround(y0)));
    const int ix1 = std::min(w, static_cast<int>(std::lround(x1)));
    const int iy1 = std::min(h, static_cast<int>(std::lround(y1)));
    // A rectangle wholly outside the target has its edges crossed after the cut; the size is held
    // at 0 so that callers can test for an empty result.
    return {ix0, iy0, std::max(0, ix1 - ix0), std::max(0, iy1 - iy0)};
}

// An axis-aligned, uniformly coloured textured quad can be drawn as a copy of a texture region:
// the software renderer blits those many times faster than it rasterizes triangles.
struct RectCopy {
    // The destination is in pixels and has a positive size; mirroring is carried by `flip` alone.
    // The source is in whole texels.
    SDL_FRect dst;
    SDL_Rect src;
    SDL_RendererFlip flip;
};

// Tests four projected vertices and their six indices; `out` is written only when the result is
// true. A refusal costs speed, not correctness, as the caller then draws the same quad as
// triangles.
bool AsRectCopy(const SDL_Vertex* v, const int* idx, int tw, int th, RectCopy& out) {
    // The indices must be in exactly this order, because the tests below rely on vertices 0 to 3
    // running around the quad.
    static constexpr int QUAD[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        if (idx[i] != QUAD[i]) return false;
    // Colours are compared after their conversion to bytes, so differences too small to change a
    // byte do not matter.
    for (int i = 1; i < 4; ++i)
        if (std::memcmp(&v[i].color, &v[0].color, sizeof(SDL_Color)) != 0) return false;
    // The tolerance serves pixels, texture coordinates and texels alike, to absorb rounding from
    // the matrix product.
    auto same = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
    // Corners in order around the rectangle, either edge first.
    const bool edgesXFirst =
        same(v[0].position.y, v[1].position.y) && same(v[1].position.x, v[2].position.x) &&
        same(v[2].position.y, v[3].position.y) && same(v[3].position.x, v[0].position.x);
    // A quad whose first edge runs along y, for instance after a quarter turn, stops here: a copy
    // can mirror the texture but not swap its axes.
    if (!edgesXFirst) return false;
    // The texture coordinates must follow the same edges as the positions, otherwise the texture
    // is turned or sheared within the quad.
    if (!same(v[0].tex_coord.y, v[1].tex_coord.y) || !same(v[1].tex_coord.x, v[2].tex_coord.x) ||
        !same(v[2].tex_coord.y, v[3].tex_coord.y) || !same(v[3].tex_coord.x, v[0].tex_coord.x))
        return false;
    const float x0 = v[0].position.x, x1 = v[1].position.x;
    const float y0 = v[0].position.y, y1 = v[3].position.y;
    // Without width or height the direction tests below would have no meaning.
    if (same(x0, x1) || same(y0, y1)) return false;
    const float u0 = v[0].tex_coord.x, u1 = v[1].tex_coord.x;
    const float t0 = v[0].tex_coord.y, t1 = v[3].tex_coord.y;
    // Texture x runs with screen x unless flipped; likewise y.
    const bool flipH = (x1 > x0) != (u1 > u0);
    // Compares directions, not positions. A quad listed from its bottom edge has y0 = 20 and y1 =
    // 10, with t0 = 1 and t1 = 0 when its texture is upright: both tests are false, so there is no
    // flip.
    const bool flipV = (y1 > y0) != (t1 > t0);
    const float uMin = std::min(u0, u1), uMax = std::max(u0, u1);
    const float vMin = std::min(t0, t1), vMax = std::max(t0, t1);
    // The region in texels: u from 0.25 to 0.5 of a texture 64 wide gives sx = 16 and sw = 16.
    const float sx = uMin * static_cast<float>(tw), sy = vMin * static_cast<float>(th);
    const float sw = (uMax - uMin) * static_cast<float>(tw),
                sh = (vMax - vMin) * static_cast<float>(th);
    // Only whole texels: a fractional region would sample differently from the triangles.
    if (!same(sx, std::round(sx)) || !same(sy, std::round(sy)) || !same(sw, std::round(sw)) ||
        !same(sh, std::round(sh)) || sw < 1 || sh < 1)
        return false;
    // Rounded rather than truncated, since a value such as 15.9995 passes the test above and means
    // texel 16.
    out.src = {static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy)),
               static_cast<int>(std::lround(sw)), static_cast<int>(std::lround(sh))};
    out.dst = {std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
    out.flip = static_cast<SDL_RendererFlip>((flipH ? SDL_FLIP_HORIZONTAL : 0) |
                                             (flipV ? SDL_FLIP_VERTICAL : 0));
    return true;
}

// `order` holds indices in submission order, so a stable sort keeps scene order on ties.
void SortByLayer(std::vector<uint32_t>& order, const std::vector<RenderQueue::Item>& items) {
    // Lower layers come first and are painted over by higher ones; within a layer sortingOrder
    // decides. Indices are sorted instead of items, so the queue stays unchanged for the next
    // camera.
    std::stable_sort(order.begin(), order.end(), [&items](uint32_t a, uint32_t b) {
        const DrawDesc& x = items[a].desc;
        const DrawDesc& y = items[b].desc;
        if (x.sortingLayer != y.sortingLayer) return x.sortingLayer < y.sortingLayer;
        return x.sortingOrder < y.sortingOrder;
    });
}

// Gives a clear colour the same rounding and channel order as drawn pixels.
uint32_t PackColor(const Color& c) {
    return SoftwareRasterizer::Pack({ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)});
}

}  // namespace

// The queue is emptied first, so items last for one collection. Collectors run after the scene
// walk, which places what they submit behind scene items of equal layer and order, and so on top
// of them.
void SceneRenderer::Collect(World& world) {
    renderQueue.Clear();
    for (int i = 0; i < world.rootCount(); ++i) CollectNode(*world.GetRoot(i), renderQueue);
    renderQueue.RunCollectors();
}

void SceneRenderer::RenderFrame(World& world, SDL_Renderer* renderer, SDL_Texture* screen) {
    // Counters restart here and nowhere else; callers that use DrawCamera or DrawOverlay directly
    // keep adding to the old values.
    stats = {};
    Collect(world);
    stats.items = static_cast<int>(renderQueue.size());
    // The own rasterizer keeps the screen in memory for the whole frame and uploads it once.
    inFrame = true;
    // The screen texture may have changed since the last frame, so the first draw must read it
    // back or clear it instead of trusting screenPixels.
    screenCurrent = false;
    for (Camera* cam : Camera::AllCameras()) DrawCamera(*cam, renderer, screen);
    // The overlay comes after the cameras because it is painted over their picture.
    DrawOverlay(renderer, screen);
    // Must be reset before the call below: while inFrame is set, EndTarget returns without
    // uploading the screen.
    inFrame = false;
    if (screenDirty) EndTarget(renderer, screen, nullptr);
    screenCurrent = false;
    // Cameras may have left a render texture bound, so the screen is made the target again for
    // whatever the caller draws next.
    SDL_SetRenderTarget(renderer, screen);
}

// Needs a real texture, since the finished pixels are uploaded into one; a null screen therefore
// goes through SDL. A failed renderer query also falls back to SDL.
bool SceneRenderer::OwnPath(SDL_Renderer* renderer, SDL_Texture* target) const {
    if (!ownRasterizer || !target) return false;
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

PixelTarget SceneRenderer::BeginTarget(SDL_Renderer* renderer, SDL_Texture* target, Texture* owner,
                                       bool clears) {
    // A render texture is drawn straight into its own pixel vector, which already holds its
    // earlier picture, so `clears` makes no difference here.
    if (owner) return {owner->cpuPixels.data(), owner->width(), owner->height()};
    int w = 0, h = 0;
    SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
    const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (screenPixels.size() != size) {
        // New storage holds no picture yet, so the flag is dropped and the block below reads the
        // texture unless the camera clears.
        screenPixels.assign(size, 0u);
        screenCurrent = false;
    }
    if (!screenCurrent && !clears) {
        // Whatever the frame holds (an earlier frame, SDL's own clear) is drawn over.
        SDL_RenderFlush(renderer);
        SDL_SetRenderTarget(renderer, target);
        SDL_RenderSetClipRect(renderer, nullptr);
        // ARGB8888 is the layout the rasterizer packs and blends, and a row is w * 4 bytes with no
        // padding. The read is slow, hence the flag that limits it to the first draw that needs
        // it.
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, screenPixels.data(),
                             w * 4);
    }
    // From here a second camera in the same frame that does not clear draws on top of these pixels
    // without another read.
    screenCurrent = true;
    return {screenPixels.data(), w, h};
}

void SceneRenderer::EndTarget(SDL_Renderer* renderer, SDL_Texture* target, Texture* owner) {
    // SDL queues its commands (a clear of a new target, say): they must not land over the upload.
    SDL_RenderFlush(renderer);
    // A render texture is uploaded after each camera that draws into it, even inside a frame.
    if (owner) {
        owner->UploadSoftwarePixels();
        return;
    }
    // Inside RenderFrame the screen is only marked as changed; RenderFrame calls this method again
    // after the last draw, and that call does the upload.
    screenDirty = true;
    if (inFrame) return;
    int w = 0, h = 0;
    SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
    // The upload reads w * h pixels from the buffer, so it is left out if the target no longer has
    // the buffer's size.
    if (screenPixels.size() == static_cast<size_t>(w) * static_cast<size_t>(h))
        SDL_UpdateTexture(target, nullptr, screenPixels.data(), w * 4);
    screenDirty = false;
    // Between frames others may draw to the texture, so the next draw must fetch it again.
    screenCurrent = false;
}

void SceneRenderer::DrawCamera(const Camera& cam, SDL_Renderer* renderer, SDL_Texture* screen) {
    SDL_Texture* target = screen;
    Texture* owner = nullptr;
    if (cam.targetTexture) {
        target = cam.targetTexture->sdlTexture();
        // A camera with a target texture that has no SDL texture yet, or cannot be rendered to,
        // draws nothing; it does not fall back to the screen.
        if (!target || !cam.targetTexture->isRenderTarget()) return;
        owner = cam.targetTexture.get();
    }
    // A render texture also needs a pixel vector of the right size, or the rasterizer would write
    // out of range; without one the camera uses SDL.
    const bool own =
        OwnPath(renderer, target) &&
        (!owner || owner->cpuPixels.size() ==
                       static_cast<size_t>(owner->width()) * static_cast<size_t>(owner->height()));
    int w = 0, h = 0;
    if (own) {
        // Asks the texture for its size, which leaves SDL's render target alone.
        SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
    } else {
        // The target is set before the size is asked for, because the output size is that of the
        // current target. Viewport and scissor are reset so that the clear and the projection
        // cover the whole of it.
        SDL_SetRenderTarget(renderer, target);
        SDL_RenderSetViewport(renderer, nullptr);
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_GetRendererOutputSize(renderer, &w, &h);
    }
    // Comes before the clear and the camera count, and keeps the division by orthographicSize
    // below from meeting zero.
    if (w <= 0 || h <= 0 || cam.orthographicSize <= 0.0f) return;
    ++stats.cameras;
    const bool clears = cam.clearFlags == Camera::ClearFlags::SolidColor;
    PixelTarget pixels{};
    if (own) {
        pixels = BeginTarget(renderer, target, owner, clears);
        if (clears) SoftwareRasterizer::Clear(pixels, PackColor(cam.backgroundColor));
    } else if (clears) {
        const Color& c = cam.backgroundColor;
        SDL_SetRenderDrawColor(renderer, ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
        SDL_RenderClear(renderer);
    }

    // view -> pixels: y flips because SDL's rows grow downwards.
    const Mat4 view = cam.worldToCameraMatrix();
    // orthographicSize is half the visible height: a target 720 high with size 5 gives 72 pixels
    // per unit. The width shown follows from the target's aspect.
    const float ppu = static_cast<float>(h) / (2.0f * cam.orthographicSize);
    Mat4 toPixels;
    toPixels.at(0, 0) = ppu;
    toPixels.at(1, 1) = -ppu;
    // Moves the view's origin to the middle of the target. In the same example view y = 5 lands on
    // 5 * -72 + 360 = 0, the top edge, and y = -5 on 720.
    toPixels.at(0, 3) = static_cast<float>(w) * 0.5f;
    toPixels.at(1, 3) = static_cast<float>(h) * 0.5f;
    // The view matrix is on the right because it applies first: world to view, then view to
    // pixels.
    toPixels = toPixels * view;

    order.clear();
    const auto& items = renderQueue.items();
    for (uint32_t i = 0; i < items.size(); ++i) {
        const auto& it = items[i];
        if (it.desc.space != RenderSpace::World) continue;
        // An item bound to a camera is shown by that camera alone; one without a camera is open to
        // all of them.
        if (it.desc.camera && it.desc.camera != &cam) continue;
        if (!cam.IsLayerVisible(it.desc.sortingLayer)) continue;
        // Depth is judged at the item's centre, so an item is kept or dropped whole and never cut
        // by a clip plane.
        const float d = view.MultiplyPoint(it.center).z;
        if (d < cam.nearClipPlane || d > cam.farClipPlane) continue;
        // Indices go in ascending, which the stable sort needs to keep submission order on ties.
        order.push_back(i);
    }
    if (own) {
        RasterizeSorted(toPixels, pixels, target);
        EndTarget(renderer, target, owner);
    } else {
        DrawSorted(renderer, toPixels, w, h, target);
    }
}

void SceneRenderer::DrawOverlay(SDL_Renderer* renderer, SDL_Texture* screen) {
    order.clear();
    const auto& items = renderQueue.items();
    for (uint32_t i = 0; i < items.size(); ++i)
        if (items[i].desc.space == RenderSpace::Screen) order.push_back(i);
    // Returns before the target is touched, which spares an upload or a state change when there is
    // no overlay.
    if (order.empty()) return;
    if (OwnPath(renderer, screen)) {
        // The overlay never clears. Within a frame the pixels left by the cameras are used as they
        // are; called alone, the screen is first read back.
        const PixelTarget pixels = BeginTarget(renderer, screen, nullptr, false);
        RasterizeSorted(Mat4::Identity(), pixels, screen);
        EndTarget(renderer, screen, nullptr);
        return;
    }
    SDL_SetRenderTarget(renderer, screen);
    SDL_RenderSetViewport(renderer, nullptr);
    SDL_RenderSetClipRect(renderer, nullptr);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    // Screen items already have their positions in pixels, so the identity matrix is used and
    // neither camera nor depth filters apply.
    DrawSorted(renderer, Mat4::Identity(), w, h, screen);
}

void SceneRenderer::DrawSorted(SDL_Renderer* renderer, const Mat4& toPixels, int w, int h,
                               const SDL_Texture* target) {
    const auto& items = renderQueue.items();
    // Sorting happens here, so callers fill `order` in submission order.
    SortByLayer(order, items);

    const auto& verts = renderQueue.vertices();
    const auto& idx = renderQueue.indices();

    // The state shared by the vertices waiting in `scratch`. Consecutive items with equal state
    // join one SDL call; a change of texture, blend mode or clip ends the batch.
    SDL_Texture* batchTex = nullptr;
    BlendMode batchBlend = BlendMode::Alpha;
    bool batchClipped = false;
    SDL_Rect batchClip{};
    scratch.clear();
    scratchIndices.clear();

    auto flush = [&] {
        if (scratchIndices.empty()) return;
        if (batchClipped)
            SDL_RenderSetClipRect(renderer, &batchClip);
        else
            SDL_RenderSetClipRect(renderer, nullptr);
        // SDL takes the blend mode of textured geometry from the texture and that of plain
        // geometry from the renderer, so it is set in a different place for each.
        if (batchTex)
            SDL_SetTextureBlendMode(batchTex, ToSdl(batchBlend));
        else
            SDL_SetRenderDrawBlendMode(renderer, ToSdl(batchBlend));
        SDL_RenderGeometry(renderer, batchTex, scratch.data(), static_cast<int>(scratch.size()),
                           scratchIndices.data(), static_cast<int>(scratchIndices.size()));
        ++stats.batches;
        scratch.clear();
        scratchIndices.clear();
    };

    for (uint32_t i : order) {
        const auto& it = items[i];
        SDL_Texture* tex = nullptr;
        if (it.desc.texture) {
            tex = it.desc.texture->sdlTexture();
            if (!tex || tex == target) continue;  // not loaded yet, or drawing into itself
        }
        bool clipped = false;
        SDL_Rect clip{};
        if (it.desc.clip) {
            clip = ClipToPixels(*it.desc.clip, toPixels, w, h);
            if (clip.w <= 0 || clip.h <= 0) continue;
            clipped = true;
        }

        // Project, and skip what lies wholly outside the target (or the scissor).
        const size_t base = scratch.size();
        const auto [x0, y0, x1, y1] =
            ProjectVertices(verts, it.firstVertex, it.vertexCount, toPixels, scratch);
        const float lx = clipped ? static_cast<float>(clip.x) : 0.0f;
        const float ly = clipped ? static_cast<float>(clip.y) : 0.0f;
        const float hx = clipped ? static_cast<float>(clip.x + clip.w) : static_cast<float>(w);
        const float hy = clipped ? static_cast<float>(clip.y + clip.h) : static_cast<float>(h);
        if (x1 < lx || y1 < ly || x0 > hx || y0 > hy) {
            scratch.resize(base);
            continue;
        }

        if (tex && it.vertexCount == 4 && it.indexCount == 6) {
            RectCopy rc;
            int tw = 0, th = 0;
            SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
            if (AsRectCopy(&scratch[base], &idx[it.firstIndex], tw, th, rc)) {
                // Read before the resize below removes the vertex.
                const SDL_Color col = scratch[base].color;
                scratch.resize(base);
                // The waiting batch lies beneath this item, so it must reach SDL before the copy
                // does. This item's own vertices are already gone from it.
                flush();
                if (clipped)
                    SDL_RenderSetClipRect(renderer, &clip);
                else
                    SDL_RenderSetClipRect(renderer, nullptr);
                SDL_SetTextureBlendMode(tex, ToSdl(it.desc.blend));
                SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
                SDL_SetTextureAlphaMod(tex, col.a);
                SDL_RenderCopyExF(renderer, tex, &rc.src, &rc.dst, 0.0, nullptr, rc.flip);
                // Modulation belongs to the texture and outlasts the copy, so it is put back to
                // neutral for later copies of the same texture.
                SDL_SetTextureColorMod(tex, 255, 255, 255);
                SDL_SetTextureAlphaMod(tex, 255);
                ++stats.drawn;
                ++stats.copies;
                continue;
            }
        }

        // The clip rectangles matter only when both are in use.
        const bool sameBatch = tex == batchTex && it.desc.blend == batchBlend &&
                               clipped == batchClipped &&
                               (!clipped || SDL_RectEquals(&clip, &batchClip));
        if (!sameBatch) {
            // Move this item's projected vertices out of the way of the flush.
            SDL_Vertex tmp[8];
            // Up to eight vertices, two quads, are kept on the stack; the vector allocates only
            // for larger items.
            std::vector<SDL_Vertex> many;
            const size_t n = scratch.size() - base;
            SDL_Vertex* saved = tmp;
            if (n > 8) {
                many.assign(scratch.begin() + static_cast<std::ptrdiff_t>(base), scratch.end());
                saved = many.data();
            } else {
                std::copy(scratch.begin() + static_cast<std::ptrdiff_t>(base), scratch.end(), tmp);
            }
            scratch.resize(base);
            flush();
            scratch.insert(scratch.end(), saved, saved + n);
            batchTex = tex;
            batchBlend = it.desc.blend;
            batchClipped = clipped;
            batchClip = clip;
        }
        // Item indices count from the item's own first vertex. With 4 vertices waiting and 4 just
        // added the offset is 8 - 4 = 4, so index 2 becomes 6.
        const int offset = static_cast<int>(scratch.size() - it.vertexCount);
        for (uint32_t k = 0; k < it.indexCount; ++k)
            scratchIndices.push_back(offset + idx[it.firstIndex + k]);
        ++stats.drawn;
    }
    // The last batch has no following item to end it.
    flush();
    SDL_RenderSetClipRect(renderer, nullptr);
}

void SceneRenderer::RasterizeSorted(const Mat4& toPixels, PixelTarget pixels,
                                    const SDL_Texture* target) {
    const auto& items = renderQueue.items();
    SortByLayer(order, items);
    const auto& verts = renderQueue.vertices();
    const auto& idx = renderQueue.indices();
    const SDL_Rect whole{0, 0, pixels.width, pixels.height};

    for (uint32_t i : order) {
        const auto& it = items[i];
        TexelSource source;
        const Texture* tex = it.desc.texture;
        if (tex) {
            // Not loaded yet, drawing into itself, or made where no pixels are kept.
            if (!tex->sdlTexture() || tex->sdlTexture() == target) continue;
            const auto& texels = tex->softwarePixels();
            // The rasterizer reads texels without checking against the vector's length, so the
            // size must agree with width and height here.
            if (texels.empty() || texels.size() != static_cast<size_t>(tex->width()) *
                                                       static_cast<size_t>(tex->height()))
                continue;
            source = {texels.data(), tex->width(), tex->height(), tex->linearFilter()};
        }
        SDL_Rect clip = whole;
        if (it.desc.clip) {
            clip = ClipToPixels(*it.desc.clip, toPixels, pixels.width, pixels.height);
            if (clip.w <= 0 || clip.h <= 0) continue;
        }

        // Holds one item at a time, unlike in DrawSorted, so the item's indices can be used
        // without an offset.
        scratch.clear();
        const auto [x0, y0, x1, y1] =
            ProjectVertices(verts, it.firstVertex, it.vertexCount, toPixels, scratch);
        if (x1 < static_cast<float>(clip.x) || y1 < static_cast<float>(clip.y) ||
            x0 > static_cast<float>(clip.x + clip.w) || y0 > static_cast<float>(clip.y + clip.h))
            continue;
        // Wholly transparent (faded parts, their outline copies) blends to the same bytes.
        if (it.desc.blend != BlendMode::Opaque &&
            std::all_of(scratch.begin(), scratch.end(),
                        [](const SDL_Vertex& v) { return v.color.a == 0; }))
            continue;

        // The same quad test as in DrawSorted, with the size taken from the texture object. Flips
        // are passed on as two separate flags.
        RectCopy rc;
        if (tex && it.vertexCount == 4 && it.indexCount == 6 &&
            AsRectCopy(scratch.data(), &idx[it.firstIndex], tex->width(), tex->height(), rc)) {
            rasterizer.DrawCopy(pixels, clip, source, it.desc.blend, rc.src, rc.dst,
                                (rc.flip & SDL_FLIP_HORIZONTAL) != 0,
                                (rc.flip & SDL_FLIP_VERTICAL) != 0, scratch[0].color);
            ++stats.copies;
        } else {
            // A null source makes the triangles plain colour. With no batching on this path, each
            // mesh adds one to `batches`.
            rasterizer.DrawTriangles(pixels, clip, tex ? &source : nullptr, it.desc.blend,
                                     scratch.data(), static_cast<int>(scratch.size()),
                                     &idx[it.firstIndex], static_cast<int>(it.indexCount));
            ++stats.batches;
        }
        ++stats.drawn;
    }
    scratch.clear();
}

}  // namespace engine
