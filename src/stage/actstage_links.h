// The action stage's answers to the characters, which call it through their
// "CharaStage" link (party leader, field parts and probes, the damage rules,
// kill counts). The composition root registers the object.
#pragma once

#include "chara/chara_links.h"

class CStageCharaLinks final : public CCharaStageLinks {
public:
    CCharacter* GetLeaderCharacter() override;
    void SetPartyGaugeHold() override;
    s32 GetFieldPartCount(CCharaWorldField* pField) override;
    CCast* GetFieldPart(CCharaWorldField* pField, s32 i) override;
    void StartFieldFocus(CCharaWorldField* pField, CCharacter* pChara) override;
    void StopFieldFocus(CCharaWorldField* pField) override;
    bool GetGroundPoint(CCharaWorldField* pField, const Vector4& p, Vector4* pOut) override;
    void SetPartyStageFlag(CCharacter* pChara) override;
    void OnStageVsHook(CCharacter* pChara) override;
    void OnLowHp(CCharacter* pChara, bool bPartyMember) override;
    void AddBreakCount(s32 nCharaNo) override;
    bool IsNoDamageMode() override;
    s32 GetQuestDamageRule() override;
    void ShowDamageNumber(const Vector4& pos, s32 nDamage, bool bCritical, CCharacter* pChara) override;
    void CountPartyKill() override;
    void AddPartyKillValue() override;
    CCharaFieldProbe* GetFieldProbe(CCharaWorldField* pField) override;
};

CStageCharaLinks* GetStageCharaLinks();
