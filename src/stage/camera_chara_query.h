// The cameras' character queries answered by the characters themselves
// (CCameraCharaQuery over CCharacter): the cameras' own queries unless a
// test replaces them (SetCameraCharaQuery).
//
// Two answers have no character accessor yet and keep the defaults: the
// enemy class word (0: no boss) and the action partner (none). Each is one
// narrow function below, to be pointed at the character once it keeps them.
#pragma once

#include "stage/camera_links.h"

class CCharacter;

class CStageCameraCharaQuery final : public CCameraCharaQuery {
public:
    bool IsCharacter(const CCast* pCast) override;
    bool IsActive(const CCast* pCast) override;
    bool IsDead(const CCast* pCast) override;
    // Whole hit points; a fraction above 0 counts as 1.
    s32 GetHp(const CCast* pCast) override;
    s32 GetEnemyClass(const CCast* pCast) override;
    bool IsAction(const CCast* pCast, s32 iCategory, s32 iNumber) override;
    CCast* GetActionPartner(const CCast* pCast) override;
    bool GetLockOnTarget(const CCast* pCast, CCast** ppOut) override;
    // The first of a playable's form bytes: its transformed flag.
    bool IsFirstForm(const CCast* pCast) override;
    s32 FindBodyNode(const CCast* pCast, const char* pszName) override;
    void GetBodyNodeMatrix(const CCast* pCast, Matrix44* pOut, s32 iNode) override;

private:
    static CCharacter* Chara(const CCast* pCast);
};

CStageCameraCharaQuery* GetStageCameraCharaQuery();
