/*
 * Keeps a pair of maps, one for each direction, which IdOf fills and Forget empties together.
 */
#include "framework/video_capture/NativeTextures.h"

#include <unordered_map>

namespace Wendor::VideoCapture {

namespace {
struct Table {
    std::unordered_map<SDL_Texture*, int> ids;
    std::unordered_map<int, SDL_Texture*> textures;
    int next = 1;
};
Table& table() {
    static Table t;
    return t;
}
}  // namespace

int NativeTextures::IdOf(SDL_Texture* texture) {
    if (!texture) return 0;
    Table& t = table();
    if (auto it = t.ids.find(texture); it != t.ids.end()) return it->second;
    // Ids count up from 1 and are not reused: a texture forgotten as 1 gets a higher id next time,
    // and 1 then looks up as null.
    const int id = t.next++;
    t.ids[texture] = id;
    t.textures[id] = texture;
    return id;
}

SDL_Texture* NativeTextures::Lookup(int id) {
    Table& t = table();
    auto it = t.textures.find(id);
    return it == t.textures.end() ? nullptr : it->second;
}

void NativeTextures::Forget(SDL_Texture* texture) {
    Table& t = table();
    if (auto it = t.ids.find(texture); it != t.ids.end()) {
        // The id is read through the iterator, so this erase has to come first.
        t.textures.erase(it->second);
        t.ids.erase(it);
    }
}

}  // namespace Wendor::VideoCapture
