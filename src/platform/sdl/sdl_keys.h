// Keyboard: SDL scan codes and the raw key numbers of the keyboard state
// (input.h's Key numbers, which the system save's key bindings store).
//
// One table serves both ways. Several SDL codes may give one raw key (the
// mute key, the print-screen and system-request keys, the menu keys); the
// way back gives the first SDL code listed for it. A few raw keys of old
// regional keyboards have no SDL code at all (RawKeysWithoutScancode).
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

namespace plat {

struct KeyPair {
    std::uint8_t uRaw;
    SDL_Scancode eScancode;
};

// The raw key of an SDL scan code; 0 for a key the keyboard state has no byte for.
std::uint8_t RawKeyFromScancode(SDL_Scancode eScancode);
// The SDL scan code of a raw key; SDL_SCANCODE_UNKNOWN for none.
SDL_Scancode ScancodeFromRawKey(int iRaw);

// The table itself, in order.
const KeyPair* GetKeyTable(std::size_t* pCount);
// Raw keys that no SDL scan code produces.
const std::uint8_t* RawKeysWithoutScancode(std::size_t* pCount);

}  // namespace plat
