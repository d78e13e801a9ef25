#pragma once
// The screen that runs the consent step answers whether the consent form may be shown now.
class IConsentListener {
public:
    virtual ~IConsentListener() = default;
    virtual bool ShouldShowConsentDialog() = 0;
};
