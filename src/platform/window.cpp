// The window system in use, as the backends publish it (see window.h).
#include "platform/window.h"

#include <atomic>

namespace plat {

namespace {
std::atomic<WindowSystem*> g_pInUse{nullptr};
}  // namespace

WindowSystem* GetWindowSystemInUse() { return g_pInUse.load(); }

void SetWindowSystemInUse(WindowSystem* pSystem) { g_pInUse.store(pSystem); }

}  // namespace plat
