#pragma once
// Draws the simulated interstitial advert (AdvertisingService::Settings) as what a phone would
// show: a card over the whole app, above everything, that takes every touch while it is up. The
// card is the child "Card" of this component's node; its optional label "Card/Countdown/Text" says
// how long it stays. With no interstitial (the desktop's normal case) the card stays inactive.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
template <class C>
class Fields;
class Label;
class Node;
}  // namespace engine

class InterstitialAdView final : public engine::Component {
public:
    static void Describe(engine::Fields<InterstitialAdView>& f);

    bool IsCardShown() const;

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    engine::Ref<engine::Node> card;
    engine::Ref<engine::Label> countdown;
    int shownSecs = -1;
};
