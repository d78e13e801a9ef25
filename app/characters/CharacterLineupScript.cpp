/*
 * Runs a performance as a loop between three parties: the selected character, the audio engine and
 * the voice analyser. A tap sets the character's animation going; its status change to TALKING
 * starts playback, and the engine's started, tick and stopped events come back here and are passed
 * to the followed character. While sound plays, LateUpdate copies the analyser's level into the
 * character. Follow ties status events and the name label to one character at a time, and a new
 * selection stops the sound, reloads the nearby visual parts and moves that tie.
 */
#include "app/characters/CharacterLineupScript.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/audio/AudioEngine.h"
#include "app/audio/VoiceAnalyzer.h"
#include "app/characters/CharacterLoader.h"
#include "app/characters/Seasons.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/audio/Microphone.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Label.h"
#include "framework/swipepanel/SwipePanel.h"

ENGINE_REGISTER_COMPONENT(CharacterLineupScript);

using Status = CharacterScript::Status;

void CharacterLineupScript::Describe(engine::Fields<CharacterLineupScript>& f) {
    f.Field("swipePanel", &CharacterLineupScript::swipePanel)
        .Field("voiceAnalyzer", &CharacterLineupScript::voiceAnalyzer)
        .Field("nameLabel", &CharacterLineupScript::nameLabel)
        .Field("soundFile", &CharacterLineupScript::soundFile)
        .Field("applySeasons", &CharacterLineupScript::applySeasons);
}

// Without a panel nothing is collected or subscribed; Selected then returns null and the input
// methods do nothing.
void CharacterLineupScript::Awake() {
    Wendor::SwipePanel* panel = swipePanel.get();
    if (!panel) {
        engine::Log::Error("CharacterLineupScript: no swipe panel");
        return;
    }
    std::vector<CharacterLoader*> loaders;
    panel->node()->GetComponentsInChildren(loaders, true);
    for (CharacterLoader* l : loaders) characterLoaders.emplace_back(l);
    // SetActive is called with the result either way, so a character authored inactive is switched
    // on when its season is on. An item without a CharacterScript keeps its state.
    if (applySeasons) {
        for (CharacterLoader* l : loaders)
            if (auto* ch = l->node()->GetComponent<CharacterScript>())
                l->node()->SetActive(Wendor::SeasonsMethods::IsNow(ch->seasonAvailable));
        panel->Refresh();
    }
    // Added after the Refresh above, so a selection change made by that call is not handled here.
    // Start reads the selection for itself.
    selectionHandle =
        panel->OnSelectedItemChanged.Add(this, &CharacterLineupScript::OnSelectionChanged);
}

// Tries the virtual microphone's file, then soundFile as given, then soundFile beside the source
// content folder. An absolute path is returned without checking that it exists. With
// CHIRP_SOURCE_CONTENT_DIR at /src/content, the default clip becomes
// /src/fixtures/speech_en_48k.wav. When nothing is found the original text comes back, so the
// error logged by Start names what was configured.
std::string CharacterLineupScript::ResolveClip() const {
    namespace fs = std::filesystem;
    const std::string mic = engine::Microphone::VirtualInputPath();
    if (!mic.empty()) return mic;
    const fs::path clip(soundFile);
    if (clip.is_absolute() || fs::exists(clip)) return clip.string();
    const fs::path inSource = fs::path(CHIRP_SOURCE_CONTENT_DIR).parent_path() / clip;
    return fs::exists(inSource) ? inSource.string() : clip.string();
}

void CharacterLineupScript::Start() {
    resolvedClip = ResolveClip();
    AudioEngine* audio = AudioEngine::instance;
    // Uses an engine that already exists and makes one only when there is none, so the scene also
    // works when it is run by itself.
    if (!audio) {
        audioNode = engine::Node::Create("AudioEngine");
        audio = audioNode->AddComponent<AudioEngine>();
    }
    audio->Begin(resolvedClip, 0);
    if (!audio->IsSoundLoaded())
        engine::Log::Error("CharacterLineupScript: cannot play '" + resolvedClip + "'");
    startedHandle = audio->OnPlayStarted.Add(this, &CharacterLineupScript::OnPlayStarted);
    stoppedHandle = audio->OnPlayStopped.Add(this, &CharacterLineupScript::OnPlayStopped);
    tickHandle = audio->OnPlayTick.Add(this, &CharacterLineupScript::OnPlayTick);
    // No selection event has reached this object yet, so the first loads and the first followed
    // character are set up by hand.
    LoadAndUnloadCharacters();
    Follow(Selected());
}

void CharacterLineupScript::OnDestroy() {
    if (Wendor::SwipePanel* panel = swipePanel.get())
        panel->OnSelectedItemChanged.Remove(selectionHandle);
    if (AudioEngine* audio = AudioEngine::instance) {
        audio->OnPlayStarted.Remove(startedHandle);
        audio->OnPlayStopped.Remove(stoppedHandle);
        audio->OnPlayTick.Remove(tickHandle);
    }
    Follow(nullptr);
}

CharacterScript* CharacterLineupScript::Selected() const {
    Wendor::SwipePanel* panel = swipePanel.get();
    return panel ? panel->GetSelectedItem<CharacterScript>() : nullptr;
}

// Sorts the loaders by horizontal distance to the camera and gives the first MAX_LOADED_CHARACTERS
// active ones a visual part. With the camera at x = 10 and items at 4, 9 and 12 the distances are
// 6, 1 and 2, so the order becomes 9, 12, 4. Without a main camera distances are taken from x = 0.
void CharacterLineupScript::LoadAndUnloadCharacters() {
    const engine::Camera* cam = engine::Camera::main();
    const float cx = cam ? cam->node()->position().x : 0.0f;
    // Must come before the sort, whose comparison dereferences both references: loaders destroyed
    // since the last pass are null here.
    std::erase_if(characterLoaders, [](const auto& l) { return !l; });
    std::stable_sort(characterLoaders.begin(), characterLoaders.end(),
                     [cx](const auto& a, const auto& b) {
                         return std::fabs(a->node()->position().x - cx) <
                                std::fabs(b->node()->position().x - cx);
                     });
    int loads = 0;
    for (const auto& ref : characterLoaders) {
        CharacterLoader* l = ref.get();
        // An inactive item is unloaded and does not use up one of the places, so characters out of
        // season never keep a visible one from loading.
        if (l->node()->activeInHierarchy() && loads < MAX_LOADED_CHARACTERS) {
            l->LoadTemplate();
            ++loads;
        } else {
            l->UnloadTemplate();
        }
    }
}

// Keeps at most one status subscription: the old one is removed before `followed` changes, while
// its character can still be reached. Following the same character twice therefore does not double
// the events. Null clears the label and leaves nothing subscribed.
void CharacterLineupScript::Follow(CharacterScript* character) {
    if (CharacterScript* old = followed.get()) old->OnStatusChanged.Remove(statusHandle);
    followed = character;
    statusHandle = 0;
    if (engine::Label* label = nameLabel.get())
        label->SetText(character ? character->GetLocalizedName() : std::string());
    if (character)
        statusHandle =
            character->OnStatusChanged.Add(this, &CharacterLineupScript::OnStatusChanged);
}

// Playback is stopped while `followed` is still the character that left, so a stopped event raised
// inside StopPlaying goes to that one and not to the newcomer.
void CharacterLineupScript::OnSelectionChanged(engine::Node* selected, engine::Node*) {
    // The character that left the centre was told to stop; its sound stops with it.
    if (AudioEngine* audio = AudioEngine::instance; audio && audio->IsPlaying())
        audio->StopPlaying();
    LoadAndUnloadCharacters();
    Follow(selected ? selected->GetComponent<CharacterScript>() : nullptr);
}

void CharacterLineupScript::OnStatusChanged(Status now, Status) {
    AudioEngine* audio = AudioEngine::instance;
    CharacterScript* character = followed.get();
    if (!audio || !character) return;
    // Sound starts on TALKING and not on the click, so it waits until the pre-talk animation is
    // over. Both the engine's state and `playing` must be clear, so a status change during a
    // performance does not start the clip again.
    if (now == Status::TALKING && !audio->IsPlaying() && !playing) {
        if (!audio->IsSoundLoaded()) {
            character->StopTalking();  // nothing to say
            return;
        }
        // The node's name selects the voice effect, so renaming a character's node changes how it
        // sounds.
        audio->PlayEffect(character->node()->name());
    } else if ((now == Status::POST_TALKING || now == Status::IDLE) && audio->IsPlaying()) {
        audio->StopPlaying();
    }
}

void CharacterLineupScript::OnPlayStarted(uint32_t length, float factor) {
    playing = true;
    if (VoiceAnalyzer* analyzer = voiceAnalyzer.get()) {
        analyzer->spectrumDataSource = AudioEngine::instance;
        analyzer->levelDecreaseTime = VoiceAnalyzer::LEVEL_DECR_TIME_FAST;
        analyzer->Execute();
    }
    if (CharacterScript* c = followed.get()) c->OnPlayStart(length, factor);
}

void CharacterLineupScript::OnPlayStopped() {
    playing = false;
    if (VoiceAnalyzer* analyzer = voiceAnalyzer.get()) analyzer->Cancel(false);
    if (CharacterScript* c = followed.get()) {
        // Asks for a stop only while the character is talking or about to. In other states the
        // trigger would have no talk to end and could stay pending.
        if (c->GetStatus() == Status::TALKING || c->GetStatus() == Status::PRE_TALKING)
            c->StopTalking();
        c->OnPlayStop();
    }
}

void CharacterLineupScript::OnPlayTick(uint32_t position, uint32_t length, float factor) {
    if (CharacterScript* c = followed.get()) c->OnPlayTick(position, length, factor);
}

void CharacterLineupScript::TapSelected() {
    Wendor::SwipePanel* panel = swipePanel.get();
    CharacterScript* c = Selected();
    if (!panel || !c) return;
    // While the panel is still being dragged or is gliding, the selected item can be away from the
    // centre; a tap then is ignored.
    if (panel->GetDistanceToCenter(c->node()) > panel->GetDragThreshold()) return;
    c->OnClick();
    panel->OnItemClicked(c->node());
}

// Moves the selection by one and stays at the ends: with 12 items, index 11 and direction 1, 12 is
// clamped back to 11. The empty panel has to return first, because the clamp needs an upper bound
// of at least 0.
void CharacterLineupScript::Step(int direction) {
    Wendor::SwipePanel* panel = swipePanel.get();
    if (!panel || panel->ItemCount() == 0) return;
    const int target = std::clamp(panel->selectedItemIndex + direction, 0, panel->ItemCount() - 1);
    panel->Stop();
    panel->SelectItem(target, true);
}

void CharacterLineupScript::Update() {
    using engine::Input;
    using engine::KeyCode;
    if (Input::GetKeyDown(KeyCode::Left)) Step(-1);
    if (Input::GetKeyDown(KeyCode::Right)) Step(1);
    const engine::Vec2 wheel = Input::mouseScrollDelta();
    // Horizontal movement wins over vertical when both are present. Only the sign counts below, so
    // a scroll of 3 in one frame still moves one item.
    const float scroll = wheel.x != 0.0f ? wheel.x : -wheel.y;  // wheel away: the next one
    if (scroll != 0.0f) Step(scroll > 0.0f ? 1 : -1);
    if (Input::GetKeyDown(KeyCode::Space) || Input::GetKeyDown(KeyCode::Return)) TapSelected();
}

// Passes the level on only between the started and stopped events, so an idle character's
// talk_level is not touched. Without an analyser the level stays at the 0 that Click set.
void CharacterLineupScript::LateUpdate() {
    if (!playing) return;
    CharacterScript* c = followed.get();
    VoiceAnalyzer* analyzer = voiceAnalyzer.get();
    if (c && analyzer) c->SetTalkLevel(analyzer->GetTalkLevel());
}
