#include "app/audio/AudioPlayerComponent.h"

AudioPlayerComponent::AudioPlayerComponent(engine::AudioPlayer::Output output, int outputRate)
    : audioPlayer(output, outputRate) {}

void AudioPlayerComponent::Start() {
    if (playOnAwake && audioPlayer.clip()) audioPlayer.Play();
}

void AudioPlayerComponent::Update() { audioPlayer.Update(); }

// A disabled player falls silent, as the node's sound would.
void AudioPlayerComponent::OnDisable() { audioPlayer.Stop(); }
