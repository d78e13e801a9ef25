#pragma once
// What every handle holds: the system's id (never reused), a slot and the slot's generation.
// A released or finished object's slot moves to a new generation, so an old handle is detected
// as stale (InvalidHandle or ChannelStolen) and never reaches freed memory.
#include <cstdint>

namespace mixer {

struct HandleId {
    uint32_t system = 0;      // 0 = null handle
    uint32_t slot = 0;
    uint32_t generation = 0;
    bool operator==(const HandleId&) const = default;
};

}  // namespace mixer
