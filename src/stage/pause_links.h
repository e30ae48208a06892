// What the in-stage display and its pause menu need of the screens above
// the stage: the setup menu (with its character-select panel and the two
// child screens opened straight from play) and the configuration screen.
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

    // The setup menu inside a stage: Init, SetCharacters (the two character
    // keys and the in-stage flag), Load, Bind once loaded, Open, then each
    // frame Animate, Update, Draw until IsSetupOpen is false; Release.
    virtual void SetupInit() {}
    virtual void SetupRelease() {}
    virtual void SetupSetCharacters(u32 /*uKey0*/, u32 /*uKey1*/, u8 /*bInStage*/) {}
    virtual void SetupLoad() {}
    virtual void SetupBind() {}
    virtual void SetupOpen() {}
    virtual void SetupAnimate(f32 /*fStep*/) {}
    virtual void SetupUpdate() {}
    virtual void SetupDraw() {}
    virtual bool IsSetupOpen() { return false; }
    // The setup menu's medal collection (true) or command list (false);
    // null when the menu has no such child.
    virtual CMenuChildBase* GetSetupChild(bool /*bMedals*/) { return nullptr; }

    // The setup menu's character-select panel, set up and released with the display.
    virtual void CharSelInit() {}
    virtual void CharSelRelease() {}

    // The configuration screen, in the same order; ConfigOpen (true: inside a stage).
    virtual void ConfigInit() {}
    virtual void ConfigRelease() {}
    virtual void ConfigLoad() {}
    virtual void ConfigBind() {}
    virtual void ConfigOpen(bool /*bInStage*/) {}
    virtual void ConfigAnimate(f32 /*fStep*/) {}
    virtual void ConfigUpdate() {}
    virtual void ConfigDraw() {}
    virtual bool IsConfigOpen() { return false; }
};

// The "PauseMenus" link; null restores the default.
CLink<CPauseMenuLinks>& PauseMenusLink();
void SetPauseMenuLinks(CPauseMenuLinks* pLinks);
