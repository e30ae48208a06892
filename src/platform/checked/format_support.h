// Which formats the checked graphics system offers for which use (shared by
// Display::CheckDeviceFormat and resource creation).
#pragma once

#include "platform/device.h"

namespace plat {

bool IsRenderTargetFormat(Format eFormat);
bool IsDisplayFormat(Format eFormat);
// True when a resource of eType in eFormat may carry uUsage (USAGE_QUERY_ bits included).
bool CheckedSupportsFormat(Format eFormat, u32 uUsage, ResourceType eType, bool bVertexTextureFetch);

// The checked display: the backend table's "headless" entry, and the one the
// window backend's display wraps.
Result CreateCheckedDisplay(Display** ppDisplay);

}  // namespace plat
