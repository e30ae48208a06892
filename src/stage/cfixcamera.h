// The two simple cameras of the camera manager.
//
// CFixCamera holds an eye and a target that the stage gives it and only
// rebuilds its matrices. CFpsCamera looks out of the player's head: its eye
// follows the body model's "head" node (the body's own matrix when there is
// none), its view follows the character's facing, and the right stick adds
// a look offset of up to 45 degrees each way.
#pragma once

#include "graphics/ccamera.h"
#include "system/vector.h"

class CCast;

class CFixCamera : public CCamera {
public:
    CFixCamera();
    ~CFixCamera() override;

    // CCamera reset, field of view 2pi/7, near 1, far 100000.
    void Reset(s32 iViewMode, s32 iProjectionMode) override;
    void Release() {}
    void Update() override;
    // Position = eye, target = target (w of both 0).
    void Place(const Vector4& target, const Vector4& eye);
    // Place, then one Update.
    void Setup(const Vector4& target, const Vector4& eye);
};

class CFpsCamera : public CCamera {
public:
    using CCamera::SetTarget;

    CFpsCamera();
    ~CFpsCamera() override;

    // CCamera reset, field of view 2pi/7, no character, head node -1, look
    // offset zero.
    void Reset(s32 iViewMode, s32 iProjectionMode) override;
    // Start.
    void Release();
    void Update() override;
    // Stores the cast and finds its "head" node.
    virtual void SetTarget(CCast* pCast);
    // Look offset back to zero.
    void Start();
    // The right stick turns the look offset by 3 degrees per scaled step.
    virtual void ApplyStick();

    CCast* GetCharacter() const { return m_pChara; }
    s32 GetHeadNode() const { return m_iHeadNode; }
    const Vector4& GetLookOffset() const { return m_vLookOffset; }

private:
    CCast* m_pChara = nullptr;
    s32 m_iHeadNode = -1;
    Vector4 m_vLookOffset;  // x pitch, y yaw
};
