// Sub-screens of the menu screens. A menu "top" owns its children through
// CMenuChildBase and drives them in this order:
//   Init once when the scene starts;
//   Load (queue the packages), then wait until IsLoadFinished();
//   Bind (build the widgets from the loaded packages);
//   Open (result 0), then each frame Update (update-under-lock pass),
//   Animate(dt) and Draw (draw thread) until IsFinished() is not 0;
//   Release when the scene ends.
// IsFinished answers the result member: 0 while the child runs, the child's
// own non-zero value (1 or 2) once it has finished. One level of children.
#pragma once

#include "base/types.h"

class CMenuChildBase {
public:
    // A child is owned in one place: never copied.
    CMenuChildBase() = default;
    CMenuChildBase(const CMenuChildBase&) = delete;
    CMenuChildBase& operator=(const CMenuChildBase&) = delete;
    virtual ~CMenuChildBase() = default;
    virtual void Init() {}
    virtual void Release() {}
    virtual void Update() {}
    virtual void Animate(f32 /*fDt*/) {}
    virtual void Draw() {}
    virtual s32 IsFinished() { return m_iResult; }
    virtual s32 Open()
    {
        m_iResult = 0;
        return 0;
    }
    virtual void Load() {}
    virtual void Bind() {}

protected:
    s32 m_iResult = 0;
};

// Placeholder world-menu children: cancel finishes them with result 1; they
// draw their key's optional text, which is always null (nothing shows).
class CWorldMenuTypeBase : public CMenuChildBase {
public:
    void Update() override;
    void Draw() override;

protected:
    virtual const char* GetTextKey() const = 0;
};
class CWorldMenuTypeA : public CWorldMenuTypeBase {
protected:
    const char* GetTextKey() const override { return "MENU_TREXT_114"; }
};
class CWorldMenuTypeB : public CWorldMenuTypeBase {
protected:
    const char* GetTextKey() const override { return "MENU_TREXT_115"; }
};
class CWorldMenuTypeC : public CWorldMenuTypeBase {
protected:
    const char* GetTextKey() const override { return "MENU_TREXT_116"; }
};

// The world menu's three type objects (global objects), by type 0..2 (A,
// B, C); null for another type.
CMenuChildBase* GetWorldMenuType(s32 iType);

// The help menu top: three words cleared at construction and destruction.
class CHelpMenuTop {
public:
    CHelpMenuTop() { Clear(); }
    virtual ~CHelpMenuTop() { Clear(); }
    s32 GetWord(s32 i) const { return i >= 0 && i < 3 ? m_aiWord[i] : 0; }

private:
    void Clear() { m_aiWord[0] = m_aiWord[1] = m_aiWord[2] = 0; }
    s32 m_aiWord[3];
};

CHelpMenuTop& GetHelpMenuTop();
