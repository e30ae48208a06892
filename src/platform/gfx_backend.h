// Graphics backends: one table, one choice made at start-up.
//
// "headless" (the default, used by every test) keeps and records everything
// without a screen. Other backends register themselves before the choice.
#pragma once

#include "platform/device.h"

namespace plat {

// Version number CreateDisplay expects.
constexpr u32 DISPLAY_VERSION = 32;

struct GraphicsBackend {
    const char* pszName;
    Result (*pfnCreateDisplay)(Display** ppDisplay);
};

// Creates the graphics system of the chosen backend. RESULT_INVALID_CALL for
// another version or a null out pointer; the backend's own failure otherwise
// (the headless one can be told to fail, headless_config.h).
Result CreateDisplay(u32 uVersion, Display** ppDisplay);

// Adds a backend to the table (a name already there is replaced). False when the table is full.
bool RegisterGraphicsBackend(const GraphicsBackend& backend);
// Chooses the backend by name; false (and no change) for an unknown name.
bool SelectGraphicsBackend(const char* pszName);
const char* GetGraphicsBackendName();

}  // namespace plat
