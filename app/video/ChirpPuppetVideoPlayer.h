#pragma once
// Plays a video file into the raw image on its node, with its sound: a play button while
// stopped, and a stop button for three seconds when the playing picture is touched. The end of
// the video rewinds it to the first frame and shows the play button again (the engine player is
// set to loop; the loop point is where it stops).
#include <memory>
#include <string>

#include "engine/audio/AudioPlayer.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/RawImage.h"
#include "engine/video/VideoPlayer.h"
#include "framework/input/TouchEventArgs.h"
#include "framework/input/TouchInputManager.h"

namespace engine {
template <class C>
class Fields;
}

class ChirpPuppetVideoPlayer : public engine::Component {
public:
    static constexpr float STOP_BUTTON_SECS = 3.0f;

    // Authored
    engine::Ref<engine::Node> playButton, stopButton;
    engine::Ref<Wendor::TouchInputManager> touchInputManager;
    static void Describe(engine::Fields<ChirpPuppetVideoPlayer>& f);

    void Prepare(const std::string& url);
    bool IsPrepared() const;
    bool IsPlaying() const;
    void PlayVideo();
    void StopVideo();  // pause and rewind, play button back
    void Stop();       // stops sound and picture, buttons as they are

    engine::Event<const std::string&> OnError;

    engine::VideoPlayer& videoPlayer() { return *video; }
    engine::AudioPlayer& soundSource() { return *sound; }
    engine::RawImage* image() const { return rawImage.get(); }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnPrepared();
    void OnLoopPointReached();
    void OnTouched(Wendor::TouchEventArgs& e);
    engine::Routine StopButtonRoutine();
    static void SetActive(engine::Node* n, bool active) {
        if (n) n->SetActive(active);
    }

    std::unique_ptr<engine::AudioPlayer> sound;
    std::unique_ptr<engine::VideoPlayer> video;
    engine::Ref<engine::RawImage> rawImage;
    engine::RoutineHandle stopButtonRoutine = 0;
    engine::EventHandle touchHandle = 0;
};
