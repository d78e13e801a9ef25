/*
 * Turns the state of an animation controller into a small status and turns calls from the screens
 * into controller parameters. The visual part comes and goes through the loader's events:
 * OnTemplateLoaded fills the references that the controls, GetStatus and the audio relay depend
 * on, and each of these checks its reference before use. Update compares the polled status with
 * previousStatus and raises OnStatusChanged on a difference.
 */
#include "app/characters/CharacterScript.h"

#include "app/characters/CharacterLoader.h"
#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Node.h"
#include "engine/platform/Application.h"
#include "framework/graphics/InitialValues.h"
#include "framework/logging/Logger.h"
#include "framework/resources/ResourceManager.h"

ENGINE_REGISTER_COMPONENT(CharacterScript);

namespace {
// GetStatus compares against these names, so a talk state added to the controller must be added
// here too, or it reads as UNDEFINED.
const char* const TALK_STATES[] = {"Talk0", "Talk1", "Talk2", "Talk3", "Talk4", "Talk5", "Talk6"};
}  // namespace

void CharacterScript::Describe(engine::Fields<CharacterScript>& f) {
    using S = Wendor::Seasons;
    f.Field("nameResId", &CharacterScript::nameResId)
        .Field("seasonAvailable", &CharacterScript::seasonAvailable,
               {{"WholeYear", S::WholeYear},
                {"Christmas", S::Christmas},
                {"Halloween", S::Halloween},
                {"StValentinesDay", S::StValentinesDay}});
}

std::string_view CharacterScript::StatusName(Status status) {
    switch (status) {
        case Status::UNDEFINED:
            return "UNDEFINED";
        case Status::IDLE:
            return "IDLE";
        case Status::PRE_TALKING:
            return "PRE_TALKING";
        case Status::TALKING:
            return "TALKING";
        case Status::POST_TALKING:
            return "POST_TALKING";
    }
    return "UNDEFINED";
}

void CharacterScript::Awake() { characterLoader = node()->GetComponent<CharacterLoader>(); }

void CharacterScript::OnEnable() {
    if (CharacterLoader* loader = characterLoader.get()) {
        loadedHandle = loader->OnTemplateLoaded.Add(this, &CharacterScript::OnTemplateLoaded);
        disableHandle =
            loader->OnDisableLoadedObject.Add(this, &CharacterScript::OnDisableLoadedObject);
    }
}

// Undoes OnEnable, so a character that is switched off and on again is subscribed once and not
// twice.
void CharacterScript::OnDisable() {
    if (CharacterLoader* loader = characterLoader.get()) {
        loader->OnTemplateLoaded.Remove(loadedHandle);
        loader->OnDisableLoadedObject.Remove(disableHandle);
    }
    loadedHandle = disableHandle = 0;
}

void CharacterScript::OnTemplateLoaded(engine::Node* instance) {
    dynamicNode = instance;
    animator = instance->GetComponent<engine::Animator>();
    // Cleared first, so a new visual part without an IAudioEvents component does not leave the
    // relay pointing at the previous part. If several components implement it, the first one found
    // gets the callbacks.
    audioEventsComponent = nullptr;
    for (const auto& c : instance->components())
        if (dynamic_cast<IAudioEvents*>(c.get())) {
            audioEventsComponent = c.get();
            break;
        }
    if (auto* initial = node()->GetComponent<Wendor::InitialValuesRecursive>())
        initial->ForceInitialize();
    // Takes the new part's present state as the starting point, so its first idle pose is not
    // reported as a change. If that state is unmapped, the first mapped one is reported with
    // UNDEFINED as the old status.
    previousStatus = GetStatus();
}

void CharacterScript::OnDisableLoadedObject(engine::Node* instance) {
    // The part comes back in its authored pose when it is enabled again.
    if (auto* initial = instance->GetComponent<Wendor::InitialValuesRecursive>())
        initial->RestoreChildrenValues(true);
}

engine::Animator* CharacterScript::LiveAnimator() const { return animator.get(); }

// Reads layer 0 by state name: "PreIdle" gives IDLE and "Talk3" gives TALKING. A missing or
// inactive visual part, or a controller without layers, gives UNDEFINED before any state is asked
// for.
CharacterScript::Status CharacterScript::GetStatus() const {
    engine::Animator* a = LiveAnimator();
    if (!a || !a->node()->activeInHierarchy() || a->layerCount() == 0) return Status::UNDEFINED;
    const engine::AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
    if (info.IsName("Idle") || info.IsName("PreIdle")) return Status::IDLE;
    if (info.IsName("PreTalk")) return Status::PRE_TALKING;
    if (info.IsName("PostTalk")) return Status::POST_TALKING;
    for (const char* talk : TALK_STATES)
        if (info.IsName(talk)) return Status::TALKING;
    return Status::UNDEFINED;
}

void CharacterScript::Click() {
    engine::Animator* a = LiveAnimator();
    if (!a) return;
    // The level is an ordinary parameter that keeps its last value, so the previous talk's final
    // mouth position would otherwise carry over into this one.
    a->SetInteger("talk_level", 0);
    a->ResetTrigger("stop_talk");  // a stop asked for just before must not end this talk
    a->SetTrigger("click");
}

void CharacterScript::StopTalking() {
    if (engine::Animator* a = LiveAnimator()) a->SetTrigger("stop_talk");
}

void CharacterScript::SetTalkLevel(int talkLevel) {
    if (engine::Animator* a = LiveAnimator()) a->SetInteger("talk_level", talkLevel);
}

void CharacterScript::Reset() {
    engine::Animator* a = LiveAnimator();
    if (!a) return;
    // Clears all pending triggers before setting "reset"; a leftover click or stop_talk could
    // otherwise fire once the controller is back at its start.
    for (const auto& p : a->parameters())
        if (p.type == engine::AnimatorController::ParameterType::Trigger) a->ResetTrigger(p.name);
    a->SetTrigger("reset");
}

std::string CharacterScript::GetLocalizedName() const {
    if (nameResId.empty()) return std::string(NO_NAME);
    return Wendor::ResourceManager::GetString(nameResId);
}

CharacterScript::IAudioEvents* CharacterScript::audioEvents() const {
    // IAudioEvents is not a Component, so the reference is held as a Component and cast on each
    // use; a null reference casts to null, and the relays then do nothing.
    return dynamic_cast<IAudioEvents*>(audioEventsComponent.get());
}

void CharacterScript::OnPlayStart(uint32_t length, float freqFactor) {
    if (IAudioEvents* e = audioEvents()) e->OnPlayStart(length, freqFactor);
}

void CharacterScript::OnPlayStop() {
    if (IAudioEvents* e = audioEvents()) e->OnPlayStop();
}

void CharacterScript::OnPlayTick(uint32_t position, uint32_t length, float freqFactor) {
    if (IAudioEvents* e = audioEvents()) e->OnPlayTick(position, length, freqFactor);
}

void CharacterScript::Update() {
    if (OnStatusChanged.Empty()) return;
    const Status s = GetStatus();
    // An unmapped state leaves previousStatus as it was. TALKING, then an unmapped state, then
    // POST_TALKING is reported as one change from TALKING to POST_TALKING, and a return to TALKING
    // is not reported at all.
    if (s == Status::UNDEFINED || s == previousStatus) return;
    if constexpr (engine::Application::isDebugBuild)
        Wendor::Logger::Write(node()->name() + " status changed to: " + std::string(StatusName(s)));
    OnStatusChanged(s, previousStatus);
    // Set after the listeners have run, so previousStatus still holds the old status while they
    // are called.
    previousStatus = s;
}
