/*
 * Answers the cameras' questions about a cast by first turning it into a character through Chara.
 * A null cast or one that is no character gives the neutral answer: false, 0, -1 or null. Nothing
 * is cached, so each answer reflects the character at the time of the call.
 */
#include "stage/camera_chara_query.h"

#include "chara/ccharacter.h"

CCharacter* CStageCameraCharaQuery::Chara(const CCast* pCast)
{
    // The queries only read; ToCharacter takes the cast as the lists hold it.
    return pCast != nullptr ? ToCharacter(const_cast<CCast*>(pCast)) : nullptr;
}

bool CStageCameraCharaQuery::IsCharacter(const CCast* pCast) { return Chara(pCast) != nullptr; }

bool CStageCameraCharaQuery::IsActive(const CCast* pCast)
{
    const CCharacter* p = Chara(pCast);
    return p != nullptr && p->IsActive();
}

bool CStageCameraCharaQuery::IsDead(const CCast* pCast)
{
    const CCharacter* p = Chara(pCast);
    return p != nullptr && p->IsDead();
}

s32 CStageCameraCharaQuery::GetHp(const CCast* pCast)
{
    const CCharacter* p = Chara(pCast);
    // Written as a negated comparison so that a NaN also gives 0.
    if (p == nullptr || !(p->GetHp() > 0.0f)) {
        return 0;
    }
    const f32 f = p->GetHp();
    // Truncation would turn 0.4 into 0, and callers that test for hit points above 0, such as
    // SumDrawListOpponents, would take a living character for a dead one.
    if (f < 1.0f) {
        return 1;
    }
    // 2147483520 is the largest float below 2 to the 31st; converting anything greater to s32
    // would be undefined. Ordinary values are cut down, so 12.9 gives 12.
    return f >= 2147483520.0f ? 0x7FFFFF80 : static_cast<s32>(f);
}

s32 CStageCameraCharaQuery::GetEnemyClass(const CCast* pCast)
{
    // The character keeps no enemy class word yet: no boss.
    (void)pCast;
    return 0;
}

bool CStageCameraCharaQuery::IsAction(const CCast* pCast, s32 iCategory, s32 iNumber)
{
    const CCharacter* p = Chara(pCast);
    return p != nullptr && p->IsAction(iCategory, iNumber);
}

CCast* CStageCameraCharaQuery::GetActionPartner(const CCast* pCast)
{
    // The character keeps no action partner yet: none.
    (void)pCast;
    return nullptr;
}

bool CStageCameraCharaQuery::GetLockOnTarget(const CCast* pCast, CCast** ppOut)
{
    const CCharacter* p = Chara(pCast);
    CCast* pTarget = nullptr;
    const bool bHeld = p != nullptr && p->GetLockOnTarget(&pTarget);
    // The output is written on every path, so a caller never keeps an old target after a false
    // answer.
    if (ppOut != nullptr) {
        *ppOut = bHeld ? pTarget : nullptr;
    }
    return bHeld;
}

bool CStageCameraCharaQuery::IsFirstForm(const CCast* pCast)
{
    CCharacter* p = Chara(pCast);
    return p != nullptr && p->IsTransformed();
}

s32 CStageCameraCharaQuery::FindBodyNode(const CCast* pCast, const char* pszName)
{
    const CCharacter* p = Chara(pCast);
    // The -1 for a missing name or character can be passed on to GetBodyNodeMatrix, which then
    // keeps the cast's own matrix.
    return (p != nullptr && pszName != nullptr) ? p->FindBodyNode(pszName) : -1;
}

void CStageCameraCharaQuery::GetBodyNodeMatrix(const CCast* pCast, Matrix44* pOut, s32 iNode)
{
    CCharacter* p = Chara(pCast);
    // The cast's own matrix first: the character leaves it for a missing node.
    CCameraCharaQuery::GetBodyNodeMatrix(pCast, pOut, iNode);
    if (p != nullptr && pOut != nullptr && iNode >= 0) {
        p->GetBodyNodeMatrix(pOut, iNode);
    }
}

CStageCameraCharaQuery* GetStageCameraCharaQuery()
{
    static CStageCameraCharaQuery s_query;
    return &s_query;
}
