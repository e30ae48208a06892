// Which formats the headless backend offers for which use (shared by
// Display::CheckDeviceFormat and resource creation).
#pragma once

#include "platform/device.h"

namespace plat {

bool IsRenderTargetFormat(Format eFormat);
bool IsDisplayFormat(Format eFormat);
// True when a resource of eType in eFormat may carry uUsage (USAGE_QUERY_ bits included).
bool HeadlessSupportsFormat(Format eFormat, u32 uUsage, ResourceType eType, bool bVertexTextureFetch);

// The headless backend's display (the backend table's "headless" entry).
Result CreateHeadlessDisplay(Display** ppDisplay);

}  // namespace plat
