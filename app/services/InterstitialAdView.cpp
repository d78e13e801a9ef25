/*
 * Polls AdvertisingService on each late update and mirrors its interstitial state onto the card:
 * active while one is showing, inactive otherwise, with the seconds left on the label. Without a
 * label the card still works.
 */
#include "app/services/InterstitialAdView.h"

#include <cmath>
#include <string>

#include "app/services/AdvertisingService.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Node.h"
#include "engine/ui/Label.h"

ENGINE_REGISTER_COMPONENT(InterstitialAdView);

void InterstitialAdView::Describe(engine::Fields<InterstitialAdView>&) {}

void InterstitialAdView::Awake() {
    card = node()->Find("Card");
    if (engine::Node* n = node()->Find("Card/Countdown/Text"))
        countdown = n->GetComponent<engine::Label>();
    if (card) card->SetActive(false);
}

bool InterstitialAdView::IsCardShown() const { return card && card->activeSelf(); }

void InterstitialAdView::LateUpdate() {
    if (!card) return;
    const AdvertisingService& ads = AdvertisingService::Instance();
    const bool showing = ads.IsInterstitialShowing();
    if (card->activeSelf() != showing) card->SetActive(showing);
    if (!showing || !countdown) return;
    // Rounded up, so 4.2 seconds left reads 5 and a running advert does not read 0 early.
    const int secs = static_cast<int>(std::ceil(ads.GetInterstitialSecsLeft()));
    // The text is set again only when the whole second changes.
    if (secs == shownSecs) return;
    shownSecs = secs;
    countdown->SetText(std::to_string(secs));
}
