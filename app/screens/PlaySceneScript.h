#pragma once
#include "app/shell/ChirpPuppetSceneScript.h"

class PlaySceneScript : public ChirpPuppetSceneScript {
public:
    static inline PlaySceneScript* instance = nullptr;
};
