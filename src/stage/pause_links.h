// What the stage's pause menu needs of the screens above the stage: the
// setup menu (with the two child screens opened straight from play) and
// the configuration screen, once the in-stage display has loaded them.
// The composition root registers the game menus' object with
// SetPauseMenuLinks; the defaults answer "nothing there": no child, and
// every screen reads as closed, so a pause menu that opens one comes back
// to its top on the next update.
#pragma once

#include "base/link.h"
#include "base/types.h"

class CMenuChildBase;

class CPauseMenuLinks {
public:
    virtual ~CPauseMenuLinks() = default;

    // The setup menu (already loaded with the stage's two characters): Open,
    // then each frame Animate, Update and Draw until IsSetupOpen is false.
    virtual void SetupOpen() {}
    virtual void SetupAnimate(f32 /*fStep*/) {}
    virtual void SetupUpdate() {}
    virtual void SetupDraw() {}
    virtual bool IsSetupOpen() { return false; }
    // The setup menu's medal collection (true) or command list (false);
    // null when the menu has no such child.
    virtual CMenuChildBase* GetSetupChild(bool /*bMedals*/) { return nullptr; }

    // The configuration screen the same way; ConfigOpen (true: inside a stage).
    virtual void ConfigOpen(bool /*bInStage*/) {}
    virtual void ConfigAnimate(f32 /*fStep*/) {}
    virtual void ConfigUpdate() {}
    virtual void ConfigDraw() {}
    virtual bool IsConfigOpen() { return false; }
};

// The "PauseMenus" link; null restores the default.
CLink<CPauseMenuLinks>& PauseMenusLink();
void SetPauseMenuLinks(CPauseMenuLinks* pLinks);
