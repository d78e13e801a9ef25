/*
 * Ties an engine audio player to its node's lifecycle: Awake applies the volume, Start plays a
 * clip that is already set, and Update advances the player.
 */
#include "app/audio/AudioPlayerComponent.h"

#include "engine/assets/ComponentRegistry.h"

ENGINE_REGISTER_COMPONENT(AudioPlayerComponent);

void AudioPlayerComponent::Describe(engine::Fields<AudioPlayerComponent>& f) {
    f.Field("playOnAwake", &AudioPlayerComponent::playOnAwake)
        .Field("volume", &AudioPlayerComponent::volume);
}

AudioPlayerComponent::AudioPlayerComponent(engine::AudioPlayer::Output output, int outputRate)
    : audioPlayer(output, outputRate) {}

void AudioPlayerComponent::Awake() { audioPlayer.SetVolume(volume); }

void AudioPlayerComponent::Start() {
    // A clip given after this check is started by a call to Play.
    if (playOnAwake && audioPlayer.clip()) audioPlayer.Play();
}

void AudioPlayerComponent::Update() { audioPlayer.Update(); }

// A disabled player falls silent, as the node's sound would.
void AudioPlayerComponent::OnDisable() { audioPlayer.Stop(); }
