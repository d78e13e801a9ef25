/*
 * Records one take at a time into an MP4 through writer and draws the button that ends it.
 * startCapturing picks a free file name and opens writer, captureFrame and captureAudioChunk feed
 * it, and stopCapturing finishes the file and puts its path in recordedVideo for the preview,
 * discard and path calls. The size in settings opens the writer, decides the crop in VideoRegion
 * and places the button, so initCapturing has to come before startCapturing.
 */
#include "framework/video_capture/DesktopCapturing.h"

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <system_error>

#include <SDL.h>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "framework/logging/Logger.h"
#include "framework/video_capture/AndroidEnvironment.h"
#include "framework/video_capture/AndroidVideoCapture.h"
#include "framework/video_capture/NativeTextures.h"

namespace fs = std::filesystem;

namespace Wendor::VideoCapture {

namespace {

constexpr float BUTTON_SIZE = 88.0f;  // canvas units
constexpr float BUTTON_MARGIN = 16.0f;

// "20261226-011502": local date and time, sortable.
std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

DesktopCapturing::DesktopCapturing(int /*screenWidth*/, int /*screenHeight*/, std::string folder,
                                   std::string prefix, std::string node)
    : folderName(std::move(folder)), fileNamePrefix(std::move(prefix)), nodeName(std::move(node)) {}

// The button's handler holds a bare pointer to this object, so the overlay has to go with it. A
// take still open is aborted, not finished.
DesktopCapturing::~DesktopCapturing() {
    hideNativeUiOverlay();
    writer.Abort();
}

std::string DesktopCapturing::folder() const {
    return (fs::path(engine::Application::persistentDataPath()) / folderName).string();
}

void DesktopCapturing::initCapturing(int videoWidth, int videoHeight, int videoFrameRate,
                                     int videoBitRate) {
    settings.width = videoWidth;
    settings.height = videoHeight;
    settings.frameRate = videoFrameRate;
    settings.videoBitRate = videoBitRate;
}

bool DesktopCapturing::isExternalStorageMounted() {
    // The storage is "mounted" when the data folder is there; whether the videos folder can be
    // written shows when the take starts.
    std::error_code ec;
    return fs::is_directory(engine::Application::persistentDataPath(), ec);
}

bool DesktopCapturing::startCapturing(int audioSampleRate, int /*audioBlockLength*/) {
    error.clear();
    std::error_code ec;
    fs::create_directories(folder(), ec);
    if (ec) {
        error = "cannot make " + folder() + ": " + ec.message();
        Logger::WriteError("DesktopCapturing -> " + error);
        return false;
    }
    std::string path = (fs::path(folder()) / (fileNamePrefix + Stamp() + ".mp4")).string();
    // Two takes within one second would share a name, so a counter starting at 2 is added, as in
    // "20261226-011502-2.mp4". With ec passed, a check that fails counts as "not there" and ends
    // the loop instead of throwing.
    for (int n = 2; fs::exists(path, ec); ++n)
        path = (fs::path(folder()) / (fileNamePrefix + Stamp() + "-" + std::to_string(n) + ".mp4"))
                   .string();
    settings.path = path;
    settings.sampleRate = audioSampleRate;
    settings.videoCodec = videoCodec;
    // Fixed steps run faster than real time: wait for the encoder rather than lose pictures.
    settings.waitWhenBehind = engine::Time::isFixedStep();
    if (!writer.Open(settings, error)) {
        Logger::WriteError("DesktopCapturing -> " + error);
        return false;
    }
    // captureFrame subtracts this, so a picture taken 2.5 s later is committed at 2.5 whatever the
    // engine clock reads.
    startTime = engine::Time::time();
    return true;
}

// Picks the part of a w by h picture that has the video's shape, centred on both axes. A wide
// picture loses its sides: 1920x1080 for a 640x480 video keeps a width of 1080 * 4/3 = 1440, with
// x = 240.
DesktopCapturing::Region DesktopCapturing::VideoRegion(int w, int h, int videoWidth,
                                                       int videoHeight) {
    Region r{0, 0, w, h};
    if (w <= 0 || h <= 0 || videoWidth <= 0 || videoHeight <= 0) return r;
    const double aspect = static_cast<double>(videoWidth) / videoHeight;
    if (w >= h * aspect) {
        r.width = std::max(1, static_cast<int>(std::lround(h * aspect)));
        r.x = (w - r.width) / 2;
        return r;
    }
    const int cropped = static_cast<int>(std::lround(w / aspect));
    // A tall picture keeps at least the TALL_KEEP share of its height. When that is more than the
    // exact crop, the region becomes wider than the picture and x turns negative: for w = 1080 and
    // a 4:3 video the exact height is 810, but a kept height of 900 needs a width of 1200, so x =
    // -60.
    r.height = std::min(h, std::max(cropped, static_cast<int>(std::lround(h * TALL_KEEP))));
    r.width = std::max(w, static_cast<int>(std::lround(r.height * aspect)));
    r.x = -((r.width - w) / 2);
    r.y = (h - r.height) / 2;
    return r;
}

void DesktopCapturing::captureFrame(int textureId) {
    if (!writer.isOpen()) return;
    SDL_Texture* texture = NativeTextures::Lookup(textureId);
    SDL_Renderer* renderer = engine::Texture::boundRenderer();
    if (!texture || !renderer) return;
    int w = 0, h = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0 || w <= 0 || h <= 0) return;
    const Region r = VideoRegion(w, h, settings.width, settings.height);
    uint32_t* pixels = writer.BeginFrame(r.width, r.height);
    if (!pixels) return;  // the encoder is behind: this picture is dropped
    // The buffer has the region's size, but only columns that exist can be read. With w = 1080 and
    // a region 1200 wide at x = -60, picture columns 0 to 1079 go to buffer columns 60 to 1139.
    const int left = std::max(0, -r.x);
    const SDL_Rect source{std::max(0, r.x), r.y, std::min(w, r.width), r.height};
    // SDL reads from the current render target, so the texture becomes the target for the read.
    // The earlier target is put back before the result is checked, or later drawing would land in
    // the texture.
    SDL_Texture* previous = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, texture);
    const int rc = SDL_RenderReadPixels(renderer, &source, SDL_PIXELFORMAT_ARGB8888, pixels + left,
                                        r.width * 4);
    SDL_SetRenderTarget(renderer, previous);
    if (rc != 0) return;
    // The sides past the picture continue its edge columns (the background's gradient).
    if (left > 0) {
        const int right = left + source.w;
        for (int y = 0; y < r.height; ++y) {
            uint32_t* row = pixels + static_cast<ptrdiff_t>(y) * r.width;
            // row[left] is the first column read and row[right - 1] the last; in the 1200-wide
            // case the fills cover columns 0 to 59 and 1140 to 1199.
            std::fill(row, row + left, row[left]);
            std::fill(row + right, row + r.width, row[right - 1]);
        }
    }
    writer.CommitFrame(engine::Time::time() - startTime);
}

void DesktopCapturing::captureAudioChunk(const float* samples, int length) {
    writer.PushAudio(samples, length);
}

void DesktopCapturing::showNativeUiOverlay(AndroidActivity& /*activity*/) {
    if (overlayNode) return;
    engine::Node* root = engine::Node::Create(OVERLAY_NODE_NAME);
    overlayNode = root;
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->sortingLayerName = engine::SortingLayers::NameOf(engine::SortingLayers::Count() - 1);
    canvas->sortingOrder = 32000;  // over every screen and popup

    // Into the part of the screen the video leaves out when there is one: the top band of a
    // tall screen, the right band of a wide one.
    const engine::Vec2 screen = engine::Canvas::screenSize();
    engine::Vec2 offset{-BUTTON_MARGIN, -BUTTON_MARGIN};
    const int height = static_cast<int>(std::lround(screen.y));
    // Until initCapturing has set a size, a 4:3 video is assumed.
    const Region shown = VideoRegion(static_cast<int>(std::lround(screen.x)), height,
                                     settings.width > 0 ? settings.width : 4,
                                     settings.height > 0 ? settings.height : 3);
    if (shown.height < height) {
        // The cut height is split between top and bottom. A band of at least 88 + 16 = 104 units
        // gets the button centred in it: 240 units give an offset of -(240 - 88) / 2 = -76. A
        // thinner band keeps the corner margin.
        const float band = static_cast<float>(height - shown.height) / 2.0f;
        if (band >= BUTTON_SIZE + BUTTON_MARGIN) offset.y = -(band - BUTTON_SIZE) / 2.0f;
    }

    engine::Node* buttonNode = engine::Node::Create(OVERLAY_BUTTON_NAME, root);
    auto* rt = engine::RectTransform::Of(buttonNode);
    rt->SetAnchors({1, 1}, {1, 1});
    rt->SetPivot({1, 1});
    rt->SetSizeDelta({BUTTON_SIZE, BUTTON_SIZE});
    rt->SetAnchoredPosition(offset);
    auto* background = buttonNode->AddComponent<engine::Image>();
    background->color = engine::Color::FromBytes(226, 59, 59);
    auto* button = buttonNode->AddComponent<engine::Button>();
    button->onClick.Add([this] { PressedStop(); });

    engine::Node* icon = engine::Node::Create("StopIcon", buttonNode);
    auto* iconRt = engine::RectTransform::Of(icon);
    iconRt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    iconRt->SetPivot({0.5f, 0.5f});
    iconRt->SetAnchoredPosition({0, 0});
    iconRt->SetSizeDelta({BUTTON_SIZE * 0.38f, BUTTON_SIZE * 0.38f});
    auto* iconImage = icon->AddComponent<engine::Image>();
    iconImage->color = engine::Color::White();
    // Keeps the icon from taking the press meant for the button under it.
    iconImage->raycastTarget = false;
}

void DesktopCapturing::hideNativeUiOverlay() {
    if (engine::Node* n = overlayNode.get()) engine::Destroy(n);
    // Clearing the reference lets showNativeUiOverlay build a new overlay, since it returns early
    // while one is set.
    overlayNode = nullptr;
}

// Tries each root in turn until a node called nodeName carries an AndroidVideoCapture; a match
// without that component does not end the search. The press goes to that component, not straight
// to stopCapturing.
void DesktopCapturing::PressedStop() {
    engine::World* world = engine::World::Current();
    if (!world) return;
    for (int i = 0; i < world->rootCount(); ++i) {
        engine::Node* target = world->GetRoot(i)->FindNamed(nodeName);
        if (!target) continue;
        if (auto* capture = target->GetComponent<AndroidVideoCapture>()) {
            capture->OnRecordButtonClick("");
            return;
        }
    }
}

bool DesktopCapturing::stopCapturing() {
    if (!writer.isOpen()) {
        error = "no take is running";
        return false;
    }
    if (!writer.Finish(error)) {
        Logger::WriteError("DesktopCapturing -> " + error);
        return false;
    }
    error.clear();
    // Set only after Finish succeeds, so the path of an unfinished file is not offered for
    // preview.
    recordedVideo = settings.path;
    return true;
}

bool DesktopCapturing::previewRecordedVideo(AndroidActivity& activity) {
    if (!recordedVideo || !activity.previewVideo) return false;
    return activity.previewVideo(*recordedVideo);
}

// Also ends a take still running. The path is forgotten even when the removal fails; true means a
// file was really deleted.
bool DesktopCapturing::discardRecordedVideo() {
    writer.Abort();
    if (!recordedVideo) return false;
    std::error_code ec;
    const bool removed = fs::remove(*recordedVideo, ec);
    recordedVideo.reset();
    return removed;
}

std::optional<std::string> DesktopCapturing::getRecordedVideoFilePath() { return recordedVideo; }

}  // namespace Wendor::VideoCapture
