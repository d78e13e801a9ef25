/*
 * Prints the effect names one per line on stdout, refusing any argument besides the flag itself.
 */
#include <cstdio>

#include "Commands.h"
#include "app/audio/effects/EffectRenderer.h"

namespace fx {

int RunList(const Args& args) {
    if (args.size() != 1) return UsageError("--list takes no other arguments");
    for (const std::string& name : EffectRenderer::EffectNames()) std::printf("%s\n", name.c_str());
    return EXIT_OK;
}

}  // namespace fx
