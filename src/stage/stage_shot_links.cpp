/*
 * Carries the shots' collision and shake requests to the action stage. Shots hold the field and
 * camera manager as base-class handles, which each call turns back into the stage's own classes. A
 * null handle is tolerated: the outputs still get a defined value and nothing else happens.
 */
#include "stage/stage_shot_links.h"

#include "stage/actstage.h"
#include "stage/ccameramgr.h"
#include "stage/cfieldctrl.h"
#include "stage/ctouchpolymgr.h"

namespace {

CTouchQuery ShotQuery(const Vector4& start, const Vector4& end, f32 fRadius)
{
    CTouchQuery query;
    query.Clear();
    query.Set(start, end, nullptr, fRadius, 1, 0, 0, 0.0f);
    return query;
}

}  // namespace

CCharaWorldField* CStageShotLinks::WorldField() { return &GetActStage().m_cFieldCtrl; }

CCharaWorldCamera* CStageShotLinks::WorldCamera() { return &GetActStage().m_cCameraMgr; }

u32 CStageShotLinks::MoveShot(CCharaWorldField* pWorld, const Vector4& start, const Vector4& end, f32 fRadius,
                              Vector4* pPoint)
{
    CFieldCtrl* pField = FieldCtrlOf(pWorld);
    *pPoint = end;
    // Without a field the move is unobstructed: the end point set above stands, and 0 is returned.
    if (pField == nullptr) {
        return 0;
    }
    return pField->MoveWithCollision(ShotQuery(start, end, fRadius), pPoint, nullptr, nullptr, SHOT_FIELD_MASK,
                                     nullptr, true, 0);
}

void CStageShotLinks::ProbeWall(CCharaWorldField* pWorld, const Vector4& start, const Vector4& end, f32 fRadius,
                                Vector4* pNormal)
{
    CFieldCtrl* pField = FieldCtrlOf(pWorld);
    *pNormal = Vector4();
    Vector4 point;
    // The normal is zeroed again when the test returns 0, so whatever it wrote is dropped and a
    // zero normal means no hit.
    if (pField != nullptr &&
        pField->TestWalls(ShotQuery(start, end, fRadius), &point, pNormal, nullptr, SHOT_FIELD_MASK, true, 0) == 0) {
        *pNormal = Vector4();
    }
}

void CStageShotLinks::ProbeGround(CCharaWorldField* pWorld, const Vector4& start, const Vector4& end, f32 fRadius,
                                  Vector4* pNormal)
{
    CFieldCtrl* pField = FieldCtrlOf(pWorld);
    *pNormal = Vector4();
    Vector4 point;
    // Unlike the wall test, this probe takes no mask.
    if (pField != nullptr &&
        pField->ProbeGround(ShotQuery(start, end, fRadius), &point, pNormal, nullptr, true, 0) == 0) {
        *pNormal = Vector4();
    }
}

void CStageShotLinks::StartShake(CCharaWorldCamera* pWorld, f32 fStrength, f32 fTime, bool bPlayer)
{
    CCameraMgr* pMgr = CameraMgrOf(pWorld);
    if (pMgr != nullptr) {
        pMgr->Shake(fStrength, fTime, bPlayer, nullptr);
    }
}

CStageShotLinks* GetStageShotLinks()
{
    // Built on the first call, so registration does not depend on start-up order between files.
    static CStageShotLinks s_links;
    return &s_links;
}
