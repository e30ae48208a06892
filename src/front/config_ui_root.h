// The configuration screen's root as its hosts drive it: the title menu
// opens it in place, the world map and the stage pause menu likewise. A host
// calls Init when its task starts, Load and Bind while it loads, Open when
// the player picks the entry, then each frame Update, Animate and Draw until
// IsActive reads false, and Release when the host ends.
//
// The screen itself is built on top of this object. Until it is, the object
// answers as a screen that closes at once (IsActive false), so a host that
// opens it returns to its own menu on the next frame.
#pragma once

#include "base/types.h"

class CConfigUiRoot {
public:
    virtual ~CConfigUiRoot() = default;
    virtual void Init() {}
    virtual void Load() {}
    virtual void Bind() {}
    virtual void Release() {}
    virtual void Open(bool bInStage) { (void)bInStage; }
    virtual void Update() {}
    virtual void Animate(f32 fStep) { (void)fStep; }
    virtual void Draw() {}
    virtual bool IsActive() { return false; }
};

// The one configuration root.
CConfigUiRoot* GetConfigUiRoot();
// Replaces the root (a test's stand-in); null restores the program's own.
void SetConfigUiRoot(CConfigUiRoot* pRoot);
