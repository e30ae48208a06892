/*
 * Answers the party's questions about the running stage and carries its requests to the camera
 * manager and the in-stage display. The camera goes out as a base pointer, and calls that take it
 * back use CameraMgrOf to get the manager again. Status values arrive as floats and leave as whole
 * numbers. The links object has no fields; what is kept here is a pair of positions that the
 * display reads by pointer.
 */
#include "stage/actstage_party_links.h"

#include <bit>

#include "chara/ccharacter.h"
#include "data/game_state.h"
#include "graphics/ccamera.h"
#include "sound/stage_music.h"
#include "stage/actstage.h"
#include "stage/actui_ctrl.h"
#include "stage/actui_pieces.h"
#include "stage/ccameramgr.h"

namespace {

class CActStagePartyLinks final : public CPartyStageLinks {
public:
    // GetActStage builds the stage on demand, so this pointer is never null; it points into the
    // stage, which keeps ownership.
    CCharaWorldCamera* WorldCamera() override { return &GetActStage().m_cCameraMgr; }
    CCharaWorldField* WorldField() override { return &GetActStage().m_cFieldCtrl; }
    void SetCameraPlayer(CCharaWorldCamera* pWorld, CCharacter* pChara) override
    {
        CCameraMgr* pMgr = CameraMgrOf(pWorld);
        if (pMgr != nullptr) {
            pMgr->SetPlayer(pChara);
        }
    }
    bool GetCameraView(CCharaWorldCamera* pWorld, s32* piMode, Vector4* pEye, Vector4* pTarget) override
    {
        CCameraMgr* pMgr = CameraMgrOf(pWorld);
        s32 iMode = 0;
        // The mode written here stays local; the caller's value comes from GetMode below.
        const CCamera* pCamera = pMgr != nullptr ? pMgr->GetCamera(&iMode) : nullptr;
        if (pCamera == nullptr) {
            // On false no output has been written, so the caller's variables keep their old
            // values.
            return false;
        }
        if (piMode != nullptr) {
            *piMode = pMgr->GetMode();
        }
        if (pEye != nullptr) {
            pCamera->GetPosition(pEye);
        }
        if (pTarget != nullptr) {
            pCamera->GetTarget(pTarget);
        }
        return true;
    }
    // Tests the pointer alone, without asking the manager.
    bool HasBackCamera(CCharaWorldCamera* pWorld) override { return pWorld != nullptr; }
    void RequestRecentre(CCharaWorldCamera* pWorld) override
    {
        CCameraMgr* pMgr = CameraMgrOf(pWorld);
        if (pMgr != nullptr) {
            pMgr->GetBackCamera()->RequestRecentre();
        }
    }
    void SetBackCameraRotation(CCharaWorldCamera* pWorld, const Vector4& rot) override
    {
        CCameraMgr* pMgr = CameraMgrOf(pWorld);
        if (pMgr != nullptr) {
            pMgr->GetBackCamera()->SetRotation(rot);
        }
    }
    bool IsLeaderChanging() override { return GetActStage().m_nMode == STAGE_MODE_CHANGE; }
    void SetPartyStatus(s32 iSlot, const PartyStatusValues& v) override
    {
        ActUiCtrl::PartyStatus s{};
        // The casts cut towards zero: 99.9 becomes 99, and a remaining 0.6 is shown as 0.
        s.iHp = static_cast<s32>(v.fHp);
        s.iHpMax = static_cast<s32>(v.fMaxHp);
        s.iSp = static_cast<s32>(v.fSp);
        s.iSpMax = static_cast<s32>(v.fMaxSp);
        s.iTransGauge = static_cast<s32>(v.fGauge);
        s.iTransGaugeMax = static_cast<s32>(v.fGaugeMax);
        s.bTransformed = v.bTransformed;
        s.iHitGauge = static_cast<s32>(v.fExtraA);
        s.iHitGaugeMax = static_cast<s32>(v.fExtraB);
        s.iComboHits = v.nComboHits;
        // The display keeps the pointer: each slot's position stays here.
        static Vector4 s_aPosition[2];
        // The copy is needed because v belongs to the caller and s ends with this call, while the
        // display goes on reading the position. The test keeps the index inside the two-entry
        // array; another slot is still sent on, but with no position set here.
        if (iSlot == 0 || iSlot == 1) {
            s_aPosition[iSlot] = v.vPos;
            s.pPosition = &s_aPosition[iSlot];
        }
        s.uNameKey = v.uCharaKey;
        ActUiCtrl::SetPartyStatus(iSlot, s);
    }
    void SetPartyLeader(s32 iLeader) override { ActUiCtrl::SetLeaderIndex(iLeader); }
    void SetComboStatus(s32 nHits, f32 fDamage) override
    {
        ActUiCtrl::SetComboHits(nHits);
        ActUiCtrl::SetComboDamage(static_cast<s32>(fDamage));
    }
    void SetPartyCounter(s32 nCount) override { ActUiCtrl::SetPartyCounter(nCount); }
    void ShowPartnerMessage() override { ActUiCtrl::ShowPartnerMessage(); }
    void SetMapCentre(const Vector4& pos) override { SetMiniMapPlayerPos(pos); }
    // The marker's value word carries the heading's bits; the map reads them back as a float.
    void AddLeaderArrow(const Vector4& pos, f32 fHeading) override
    {
        // A heading of 1.0 travels as the integer 1065353216. A static_cast would send 1, which
        // the map would read back as a float close to zero. Height is left out, as the marker
        // takes x and z.
        AddMiniMapMarker(pos.x, pos.z, std::bit_cast<s32>(fHeading));
    }
    void PlayJingle(s32 n) override { PlayStageJingle(n); }
};

CActStagePartyLinks s_actstagePartyLinks;

}  // namespace

// The object is static, so the caller must not delete it.
CPartyStageLinks* GetActStagePartyLinks() { return &s_actstagePartyLinks; }
