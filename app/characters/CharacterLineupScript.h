#pragma once
// Runs the character lineup scene: the swipe panel of all characters, the visual parts of the
// ones nearest the centre kept loaded, and a performance when the centred character is tapped:
// it speaks the clip through its own voice with the audio engine, its mouth following the voice
// analyser's live level.
//
// Input besides the panel's own touch handling: left/right arrows and the mouse wheel step the
// selection; Space or Enter taps the centred character. The clip is the virtual microphone's
// file when the program was given one (--mic-file), else `soundFile`.
//
// Performance, like the play screen's: click -> the character reaches a talk state -> the engine
// plays its effect -> each frame, after the animation step, the talk level is passed on; the end
// of the clip (or a swipe away) stops the talk, and a character that reaches its post-talk or
// idle state stops the playback.
#include <string>
#include <vector>

#include "app/characters/CharacterScript.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace engine {
class Label;
}
namespace Wendor {
class SwipePanel;
}
class AudioEngine;
class CharacterLoader;
class VoiceAnalyzer;

class CharacterLineupScript : public engine::Component {
public:
    static constexpr int MAX_LOADED_CHARACTERS = 5;

    // Authored
    engine::Ref<Wendor::SwipePanel> swipePanel;
    engine::Ref<VoiceAnalyzer> voiceAnalyzer;
    engine::Ref<engine::Label> nameLabel;                  // shows the centred character's name
    std::string soundFile = "fixtures/speech_en_48k.wav";  // relative: to the working folder,
                                                           // else to the source tree
    bool applySeasons = false;  // true: characters out of season are left out, like the app

    static void Describe(engine::Fields<CharacterLineupScript>& f);

    // The centred character, or null.
    CharacterScript* Selected() const;
    // Taps the centred character (what Space/Enter does).
    void TapSelected();
    // The visual parts of the (at most) five active characters nearest the centre load; the
    // rest unload.
    void LoadAndUnloadCharacters();
    const std::string& clipPath() const { return resolvedClip; }
    bool IsPerforming() const { return playing; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void OnSelectionChanged(engine::Node* selected, engine::Node* previous);
    void OnStatusChanged(CharacterScript::Status now, CharacterScript::Status old);
    void OnPlayStarted(uint32_t length, float factor);
    void OnPlayStopped();
    void OnPlayTick(uint32_t position, uint32_t length, float factor);
    void Follow(CharacterScript* character);
    void Step(int direction);
    std::string ResolveClip() const;

    std::vector<engine::Ref<CharacterLoader>> characterLoaders;
    engine::Ref<CharacterScript> followed;
    engine::EventHandle statusHandle = 0;
    engine::EventHandle selectionHandle = 0;
    engine::EventHandle startedHandle = 0, stoppedHandle = 0, tickHandle = 0;
    engine::Ref<engine::Node> audioNode;
    std::string resolvedClip;
    bool playing = false;
};
