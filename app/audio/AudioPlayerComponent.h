#pragma once
// Puts an engine audio player on a node: the node owns the player, the authored flags say how it
// starts, and the frame loop drives a frame-clocked player's output.
//
//   auto* player = node->AddComponent<AudioPlayerComponent>();
//   player->player().SetClip(clip);
//   player->player().Play();
//
// With the frame-clock output (headless runs, tests) Update renders one frame of sound; with a
// sound card the device thread renders and Update does nothing.
#include "engine/assets/FieldReader.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/core/Component.h"

class AudioPlayerComponent : public engine::Component {
public:
    // The player's default output (engine::AudioPlayer::SetDefaultOutput), or the one given.
    AudioPlayerComponent() = default;
    explicit AudioPlayerComponent(engine::AudioPlayer::Output output,
                                  int outputRate = engine::AudioPlayer::DEFAULT_OUTPUT_RATE);

    engine::AudioPlayer& player() { return audioPlayer; }
    const engine::AudioPlayer& player() const { return audioPlayer; }

    // Authored: play the clip given before the first frame (checked once, in Start).
    bool playOnAwake = true;
    // Authored: the player's volume, applied on creation (the recorder's monitor has 0).
    float volume = 1.0f;

    static void Describe(engine::Fields<AudioPlayerComponent>& f);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    engine::AudioPlayer audioPlayer;
};
