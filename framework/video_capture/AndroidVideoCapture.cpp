/*
 * Runs a recording from set-up to stop by way of the capture library's object. Awake finds the
 * audio source, and the routine begun in Start creates capturingObject, which StartCapturing
 * needs. While isRunning is set, OnFrameRendered passes pictures and the registered audio callback
 * passes sound; StopCapturing ends both before it asks the library to finish. Calls to the library
 * are guarded by the flags in methods, and the outcome of a start or stop is reported through the
 * OnRecording calls.
 */
#include "framework/video_capture/AndroidVideoCapture.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Display.h"
#include "engine/platform/Screen.h"
#include "framework/logging/Logger.h"
#include "framework/resources/ResourceManager.h"
#include "framework/video_capture/AndroidUtils.h"
#include "framework/video_capture/NativeTextures.h"

namespace Wendor::VideoCapture {

ENGINE_REGISTER_COMPONENT(AndroidVideoCapture);

AndroidVideoCapture::Methods AndroidVideoCapture::methods;

namespace {
// After the display has drawn and presented the frame.
constexpr int FRAME_RENDERED_ORDER = 2000;
}  // namespace

void AndroidVideoCapture::Describe(engine::Fields<AndroidVideoCapture>& f) {
    f.Field("audioDataSourceNode", &AndroidVideoCapture::audioDataSourceNode)
        .Field("videoWidth", &AndroidVideoCapture::videoWidth)
        .Field("videoHeight", &AndroidVideoCapture::videoHeight)
        .Field("videoFrameRate", &AndroidVideoCapture::videoFrameRate)
        .Field("videoBitRate", &AndroidVideoCapture::videoBitRate)
        .Field("folderName", &AndroidVideoCapture::folderName)
        .Field("fileNamePrefix", &AndroidVideoCapture::fileNamePrefix);
}

void AndroidVideoCapture::Awake() {
    if (engine::Node* n = audioDataSourceNode.get()) {
        // The first component that implements IAudioDataSource wins. Without one, audioDataSource
        // stays null and the recording runs without audio blocks.
        for (const auto& c : n->components())
            if (auto* source = dynamic_cast<IAudioDataSource*>(c.get())) {
                audioDataSource = source;
                break;
            }
    }
}

void AndroidVideoCapture::Start() { StartRoutine(Initialize()); }

void AndroidVideoCapture::OnEnable() {
    // The order value places the hook after the display's own work in the Render phase, so
    // frameTexture holds the finished picture when it is captured.
    if (auto* world = engine::World::Current())
        frameSystem = world->AddSystem(
            engine::FramePhase::Render, [this] { OnFrameRendered(); }, FRAME_RENDERED_ORDER);
}

// Removes just the frame hook: isRunning and the audio callback stay as they are. Zero marks the
// hook as absent, so a repeated disable does nothing.
void AndroidVideoCapture::OnDisable() {
    if (frameSystem)
        if (auto* world = engine::World::Current()) world->RemoveSystem(frameSystem);
    frameSystem = 0;
}

void AndroidVideoCapture::OnDestroy() {
    // The audio callback captures this and uses capturingObject, so it is unregistered before the
    // object is released. The exchange clears isRunning and tells in one step whether a recording
    // was under way.
    if (isRunning.exchange(false) && audioDataSource && audioHandle)
        audioDataSource->UnregisterOnCaptureOutput(audioHandle);
    audioHandle = 0;
    capturingObject.reset();
    activity.reset();
}

engine::Routine AndroidVideoCapture::Initialize() {
    co_await engine::NextFrame();
    IAndroidEnvironment* env = IAndroidEnvironment::Current();
    if (!env) throw std::runtime_error("AndroidVideoCapture: no Android environment");
    activity = env->GetCurrentActivity();  // an exception here ends the routine
    ICapturingClass* cls = env->FindCapturingClass();
    // The flags are static, so a second component that meets the same class skips the lookup. A
    // different class object has all of them looked up again.
    if (cls && methods.lookedUpIn != cls) {
        methods.lookedUpIn = cls;
        methods.constructor = cls->HasMethod(
            "<init>",
            "(Landroid/content/Context;IILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
        methods.initCapturing = cls->HasMethod("initCapturing", "(IIII)V");
        methods.isExternalStorageMounted = cls->HasMethod("isExternalStorageMounted", "()Z");
        methods.startCapturing = cls->HasMethod("startCapturing", "(II)Z");
        methods.captureFrame = cls->HasMethod("captureFrame", "(I)V");
        methods.captureAudioChunk = cls->HasMethod("captureAudioChunk", "([FI)V");
        methods.showNativeUiOverlay =
            cls->HasMethod("showNativeUiOverlay", "(Landroid/content/Context;)V");
        methods.hideNativeUiOverlay = cls->HasMethod("hideNativeUiOverlay", "()V");
        methods.stopCapturing = cls->HasMethod("stopCapturing", "()Z");
        methods.previewRecordedVideo =
            cls->HasMethod("previewRecordedVideo", "(Landroid/app/Activity;)Z");
        methods.discardRecordedVideo = cls->HasMethod("discardRecordedVideo", "()Z");
        methods.getRecordedVideoFilePath =
            cls->HasMethod("getRecordedVideoFilePath", "()Ljava/lang/String;");
    }
    // Dereferencing activity relies on GetCurrentActivity having thrown when there was none. The
    // node's name goes along because the library addresses its button message by that name.
    if (cls && methods.constructor)
        capturingObject =
            cls->NewObject(*activity, engine::Screen::width(), engine::Screen::height(), folderName,
                           fileNamePrefix, node()->name());
    if (!capturingObject) {
        Logger::WriteError("--- Can't create Capturing object.");
    } else {
        Logger::Write("AndroidVideoCapture -> capturingObject created");
    }
}

// Level 18 is the lowest accepted. The 0 that stands for an unknown level also counts as
// unavailable.
bool AndroidVideoCapture::IsAvailable() { return AndroidUtils::GetSDKLevel() > 17; }

bool AndroidVideoCapture::StartCapturing() {
    OnRecordingStarting();
    // The error text doubles as the state of the start: each step runs only while it is empty, so
    // the first failure skips the rest and its text is the one reported. The texts looked up here
    // must therefore not be empty.
    std::string error;
    if (!capturingObject) {
        Logger::Write("AndroidVideoCapture -> Cannot capture, capturingObject is null");
        error = ResourceManager::GetString("record_video_error");
    }
    if (error.empty()) {
        Logger::Write("AndroidVideoCapture -> StartCapturing");
        if (methods.initCapturing)
            capturingObject->initCapturing(videoWidth, videoHeight, videoFrameRate, videoBitRate);
        // A library without this method is treated like unmounted storage, and startCapturing is
        // not tried.
        if (!methods.isExternalStorageMounted || !capturingObject->isExternalStorageMounted())
            error = ResourceManager::GetString("insert_sd_card");
    }
    if (error.empty()) {
        // Without an audio source the library is started with a rate and block size of 0.
        const int rate = audioDataSource ? audioDataSource->GetSampleRate() : 0;
        const int block = audioDataSource ? audioDataSource->GetBufferSizeInSamples() : 0;
        if (!methods.startCapturing || !capturingObject->startCapturing(rate, block))
            error = ResourceManager::GetString("record_video_error");
    }
    if (error.empty()) {
        startTime = static_cast<float>(engine::Time::time());
        // Zero makes the first rendered frame due at once, since the elapsed time is never below
        // it.
        nextCaptureTime = 0.0f;
        isRunning = true;
        if (audioDataSource)
            audioHandle = audioDataSource->RegisterOnCaptureOutput(
                [this](const float* samples, int length) { CaptureAudioChunk(samples, length); });
    }
    if (error.empty()) {
        // Comes after isRunning is set, so a listener to OnRecordingStarted already sees
        // IsRecording() return true.
        if (methods.showNativeUiOverlay) capturingObject->showNativeUiOverlay(*activity);
        OnRecordingStarted();
    } else {
        OnRecordingStartFailed(error);
    }
    return error.empty();
}

void AndroidVideoCapture::StopCapturing() {
    if (!capturingObject) return;
    Logger::Write("AndroidVideoCapture -> StopCapturing");
    OnRecordingStopping();
    // Pictures and sound are cut off before stopCapturing, so the library is not asked to finish
    // while this component still feeds it.
    isRunning = false;
    if (audioDataSource && audioHandle) audioDataSource->UnregisterOnCaptureOutput(audioHandle);
    audioHandle = 0;
    if (methods.hideNativeUiOverlay) capturingObject->hideNativeUiOverlay();
    // A missing stopCapturing method is reported as a failed stop, just as a false result is.
    if (methods.stopCapturing && capturingObject->stopCapturing())
        OnRecordingStopped();
    else
        OnRecordingStopFailed(ResourceManager::GetString("record_video_error"));
}

void AndroidVideoCapture::OnRecordButtonClick(const std::string& /*androidMessage*/) {
    StopCapturing();
}

void AndroidVideoCapture::ShowRecordingPreview() {
    Logger::Write("AndroidVideoCapture -> ShowRecordingPreview");
    if (capturingObject && methods.previewRecordedVideo && activity)
        capturingObject->previewRecordedVideo(*activity);
}

void AndroidVideoCapture::DiscardRecording() {
    Logger::Write("AndroidVideoCapture -> DiscardRecording");
    if (capturingObject && methods.discardRecordedVideo) capturingObject->discardRecordedVideo();
}

std::optional<std::string> AndroidVideoCapture::GetVideoFilePath() {
    // No value means there was no object or method to ask; otherwise the library's answer is
    // passed on unchanged.
    if (!capturingObject || !methods.getRecordedVideoFilePath) return std::nullopt;
    return capturingObject->getRecordedVideoFilePath();
}

void AndroidVideoCapture::OnFrameRendered() {
    if (!isRunning || !isActiveAndEnabled()) return;
    const float now = static_cast<float>(engine::Time::time()) - startTime;
    // The picture is not due yet. The time was set by the last capture, or by StartCapturing for
    // the first one.
    if (nextCaptureTime > now) return;
    if (capturingObject && methods.captureFrame) {
        engine::Display* display = engine::Display::Current();
        // Texture id 0 is passed when there is no current display.
        capturingObject->captureFrame(display ? NativeTextures::IdOf(display->frameTexture()) : 0);
    }
    // Counted from this capture and not from the time it was due, so a late frame causes no burst
    // to catch up. At 30 fps a picture taken at 0.050 s makes the next one due at about 0.083 s.
    nextCaptureTime = now + 1.0f / static_cast<float>(videoFrameRate);
}

void AndroidVideoCapture::CaptureAudioChunk(const float* samples, int length) {
    // Runs on the mixer thread, so capturingObject and the method flags must not change while the
    // callback is registered.
    if (!methods.captureAudioChunk || !capturingObject || length <= 0) return;
    // Handed over as it is: the mixer thread must not allocate, and the library copies.
    capturingObject->captureAudioChunk(samples, length);
}

}  // namespace Wendor::VideoCapture
