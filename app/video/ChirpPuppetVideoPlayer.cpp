/*
 * Wraps an engine video player and its sound, and switches the play and stop buttons to match.
 * Prepare hides both buttons and starts loading; OnPrepared shows the picture and the play button.
 * A touch on the playing picture brings up the stop button through a routine, and both that button
 * and the loop point end in StopVideo. Update drives the player each frame. Awake creates both
 * players, so Prepare, PlayVideo, StopVideo and Stop must not be called before it.
 */
#include "app/video/ChirpPuppetVideoPlayer.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/ui/Button.h"
#include "framework/input/TapInputModule.h"
#include "framework/logging/Logger.h"

ENGINE_REGISTER_COMPONENT(ChirpPuppetVideoPlayer);

using Wendor::Logger;

void ChirpPuppetVideoPlayer::Describe(engine::Fields<ChirpPuppetVideoPlayer>& f) {
    f.Field("playButton", &ChirpPuppetVideoPlayer::playButton)
        .Field("stopButton", &ChirpPuppetVideoPlayer::stopButton)
        .Field("touchInputManager", &ChirpPuppetVideoPlayer::touchInputManager);
}

void ChirpPuppetVideoPlayer::Awake() {
    rawImage = GetComponent<engine::RawImage>();
    // The sound waits for the picture: nothing plays by itself, nothing loops.
    sound = std::make_unique<engine::AudioPlayer>();
    sound->SetLoop(false);
    video = std::make_unique<engine::VideoPlayer>();
    video->isLooping = true;
    // The video player gets a bare pointer to the sound. The class declares sound before video, so
    // destruction in reverse order takes the video down first.
    video->SetTargetAudioPlayer(sound.get());
    video->EnableAudioTrack(0, true);
    video->prepareCompleted.Add([this] { OnPrepared(); });
    video->loopPointReached.Add([this] { OnLoopPointReached(); });
    video->errorReceived.Add([this](const std::string& message) { OnError(message); });
    // The screen's play and stop buttons press the player's operations.
    if (engine::Node* n = playButton.get())
        if (auto* b = n->GetComponent<engine::Button>()) b->onClick.Add([this] { PlayVideo(); });
    if (engine::Node* n = stopButton.get())
        if (auto* b = n->GetComponent<engine::Button>()) b->onClick.Add([this] { StopVideo(); });
}

// Prefers the authored input manager and falls back to the global one. The handle test keeps a
// single subscription.
void ChirpPuppetVideoPlayer::OnEnable() {
    Wendor::TouchInputManager* input = touchInputManager.get();
    if (!input) input = Wendor::TouchInputManager::instance;
    if (input && !touchHandle)
        touchHandle = input->OnTouched.Add([this](Wendor::TouchEventArgs& e) { OnTouched(e); });
}

void ChirpPuppetVideoPlayer::OnDisable() {
    // The same lookup as in OnEnable, because the handle means something only to the manager that
    // issued it.
    Wendor::TouchInputManager* input = touchInputManager.get();
    if (!input) input = Wendor::TouchInputManager::instance;
    if (input && touchHandle) input->OnTouched.Remove(touchHandle);
    // Cleared even when no manager is left, so that the next OnEnable subscribes again.
    touchHandle = 0;
}

void ChirpPuppetVideoPlayer::OnDestroy() {
    if (video) video->SetUrl("");
}

void ChirpPuppetVideoPlayer::Update() {
    if (video) video->Update();
}

void ChirpPuppetVideoPlayer::Prepare(const std::string& url) {
    Logger::Write("VideoPlayer -> Prepare: " + url);
    SetActive(playButton.get(), false);
    SetActive(stopButton.get(), false);
    video->SetUrl(url);
    video->Prepare();
}

void ChirpPuppetVideoPlayer::OnPrepared() {
    Logger::Write("VideoPlayer -> Done Preparing Video");
    if (engine::RawImage* img = rawImage.get()) img->texture = video->texture();
    SetActive(playButton.get(), true);
}

// Gives false before Awake. Although const, it may poll the player, so asking can move the loading
// forward.
bool ChirpPuppetVideoPlayer::IsPrepared() const {
    if (!video) return false;
    // The screen asks while it loads, when this node's frame step may not run yet.
    if (!video->isPrepared()) video->PollEvents();
    return video->isPrepared();
}

bool ChirpPuppetVideoPlayer::IsPlaying() const { return video && video->isPlaying(); }

void ChirpPuppetVideoPlayer::PlayVideo() {
    Logger::Write("VideoPlayer -> PlayVideo");
    if (video->isPlaying()) return;
    SetActive(playButton.get(), false);
    video->Play();  // the sound plays with the picture, from the same point
}

// Does nothing unless the video is playing, so a call during loading does not bring up the play
// button early.
void ChirpPuppetVideoPlayer::StopVideo() {
    if (!video->isPlaying()) return;
    // Ends the pending wait, which could otherwise hide the stop button too early in a later play.
    if (stopButtonRoutine) StopRoutine(stopButtonRoutine);
    stopButtonRoutine = 0;
    SetActive(stopButton.get(), false);
    SetActive(playButton.get(), true);
    video->Pause();
    video->SetFrame(0);  // the sound rewinds with it
}

// After StopVideo the player is paused, so this returns at once.
void ChirpPuppetVideoPlayer::Stop() {
    if (!video->isPlaying()) return;
    sound->Stop();
    video->Stop();
}

void ChirpPuppetVideoPlayer::OnLoopPointReached() { StopVideo(); }

// A touch that fails one of these tests is left unhandled for other listeners.
void ChirpPuppetVideoPlayer::OnTouched(Wendor::TouchEventArgs& e) {
    if (e.phase != Wendor::TouchPhase::Began || !video->isPlaying()) return;
    if (playButton && playButton->activeSelf()) return;
    Wendor::TapInputModule* tap = Wendor::TapInputModule::GetInstance();
    if (!tap || !tap->IsPointerJustOverNode(node(), e.screenTouchPoint)) return;
    // A new touch restarts the wait: touches at 1 s and 3 s keep the button up until 6 s, not 4 s.
    if (stopButtonRoutine) StopRoutine(stopButtonRoutine);
    stopButtonRoutine = StartRoutine(StopButtonRoutine());
    e.handled = true;
}

engine::Routine ChirpPuppetVideoPlayer::StopButtonRoutine() {
    SetActive(stopButton.get(), true);
    co_await engine::Seconds(STOP_BUTTON_SECS);
    SetActive(stopButton.get(), false);
    // The routine is over, so StopVideo and the next touch must not try to stop it.
    stopButtonRoutine = 0;
}
