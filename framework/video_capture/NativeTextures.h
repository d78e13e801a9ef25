#pragma once
// 32-bit ids for renderer textures, so a texture can cross a bridge that passes an int (as a GL
// texture name would on a phone). Id 0 is never given out. Main thread only.
struct SDL_Texture;

namespace Wendor::VideoCapture {

class NativeTextures {
public:
    // The id of the texture, the same every time it is asked for; 0 for null.
    static int IdOf(SDL_Texture* texture);
    // The texture behind an id; null when unknown or forgotten.
    static SDL_Texture* Lookup(int id);
    // Drops the texture's id (call before destroying it).
    static void Forget(SDL_Texture* texture);
};

}  // namespace Wendor::VideoCapture
