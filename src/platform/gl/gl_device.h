// The window backend's drawing device: the checked device (every object,
// state, rule and frame record) with an OpenGL renderer attached that draws
// into the device window (gl_renderer.h).
#pragma once

#include <string>

#include "platform/device.h"

namespace plat {

class GlRenderer;

// The window backend's graphics system. Its devices draw with OpenGL into
// their device window (or focus window) when that window is one of the
// window backend's and a context of OpenGL 3.3 or later can be made on it;
// otherwise the device is the headless one alone (nothing is shown) and
// GetLastGlError says why.
Result CreateGlDisplay(Display** ppDisplay);

// The renderer of a device, or null for a device that draws nothing.
GlRenderer* GetGlRenderer(Device* pDevice);
// Why the last device created went without a renderer (empty when it has one).
std::string GetLastGlError();

}  // namespace plat
