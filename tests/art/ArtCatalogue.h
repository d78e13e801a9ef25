#pragma once
// What the rigs expect of the art: the 24 characters with the parts their animations use, and
// small readers shared by the art tests.
#include <filesystem>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace arttest {

struct CharacterArt {
    std::string name;                     // effect name = file name under content/art/characters
    std::vector<std::string> accessories; // parts beyond the ones every character has
    std::vector<std::string> paths;       // child paths from the visual root the code looks up
};

// body, head, eyes, seven mouths and the shadow.
const std::vector<std::string>& CommonParts();
const std::vector<CharacterArt>& Characters();

std::filesystem::path SourceArtDir();
std::filesystem::path SpritesDir();

// Every <g id> outside <defs>, keyed by id, in document order.
std::vector<pugi::xml_node> Parts(const pugi::xml_document& doc);
pugi::xml_node FindPart(const pugi::xml_document& doc, const std::string& id);
// True when the id path (a/b/c) is a chain of parts starting at a top-level part.
bool HasPartPath(const pugi::xml_document& doc, const std::string& path);

}  // namespace arttest
