// Shared set-up of the camera tests: memory and fixed arenas, a draw list
// the tests fill, scripted sticks and buttons, default settings, and fake
// character queries and enemy counts behind the cameras' interfaces. Every
// global touched is reset again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "actor/ccast.h"
#include "actor/ccastctrl.h"
#include "data/config_data.h"
#include "stage/camera_links.h"
#include "stage/camera_math.h"
#include "stage/ccameramgr.h"
#include "system/cgamemem.h"
#include "system/cmemory.h"
#include "system/cvsync.h"
#include "system/fixed_arena.h"
#include "system/pad_input.h"
#include "system/random_gen.h"

// The scripted answers for one cast. The defaults describe a living, active character without lock
// target, partner, head node or action, so a test sets just what it is about.
struct FakeChara {
    bool bActive = true;
    s32 nHp = 100;
    s32 nEnemyClass = 0;
    CCast* pLockTarget = nullptr;
    bool bFirstForm = false;
    s32 iHeadNode = -1;
    Matrix44 head;
    s32 iActionCategory = -1;
    s32 iActionNumber = -1;
    CCast* pPartner = nullptr;
};

class FakeCharaQuery : public CCameraCharaQuery {
public:
    std::map<const CCast*, FakeChara> charas;

    // Looks the cast up by address without adding it. Indexing the map here would create an entry
    // and so turn the cast into a character merely by asking about it.
    FakeChara* Find(const CCast* p)
    {
        auto it = charas.find(p);
        return it == charas.end() ? nullptr : &it->second;
    }
    bool IsCharacter(const CCast* p) override { return Find(p) != nullptr; }
    bool IsActive(const CCast* p) override { return Find(p) != nullptr && Find(p)->bActive; }
    bool IsDead(const CCast* p) override { return Find(p) != nullptr && Find(p)->nHp <= 0; }
    s32 GetHp(const CCast* p) override { return Find(p) != nullptr ? Find(p)->nHp : 0; }
    s32 GetEnemyClass(const CCast* p) override { return Find(p) != nullptr ? Find(p)->nEnemyClass : 0; }
    bool IsAction(const CCast* p, s32 iCategory, s32 iNumber) override
    {
        const FakeChara* c = Find(p);
        // A negative number accepts whatever number the cast has, while the category must be
        // equal.
        return c != nullptr && c->iActionCategory == iCategory && (iNumber < 0 || c->iActionNumber == iNumber);
    }
    CCast* GetActionPartner(const CCast* p) override { return Find(p) != nullptr ? Find(p)->pPartner : nullptr; }
    bool GetLockOnTarget(const CCast* p, CCast** ppOut) override
    {
        // The output is written in both cases, null when there is no target, so a caller never
        // keeps a stale pointer.
        CCast* pTarget = Find(p) != nullptr ? Find(p)->pLockTarget : nullptr;
        *ppOut = pTarget;
        return pTarget != nullptr;
    }
    bool IsFirstForm(const CCast* p) override { return Find(p) != nullptr && Find(p)->bFirstForm; }
    s32 FindBodyNode(const CCast* p, const char* /*pszName*/) override
    {
        // The name is ignored: whichever node is asked for, the answer is the head node.
        return Find(p) != nullptr ? Find(p)->iHeadNode : -1;
    }
    void GetBodyNodeMatrix(const CCast* p, Matrix44* pOut, s32 iNode) override
    {
        const FakeChara* c = Find(p);
        // The test for iNode >= 0 matters because iHeadNode is -1 by default. Without it, asking
        // for node -1 would match and return a head matrix nobody had set.
        if (c != nullptr && iNode >= 0 && iNode == c->iHeadNode) {
            *pOut = c->head;
            return;
        }
        CCameraCharaQuery::GetBodyNodeMatrix(p, pOut, iNode);
    }
};

class FakeEnemyCount : public CCameraEnemyCount {
public:
    s32 nCount = 0;
    bool bFlag = false;
    // Point and radius are ignored, and pbFlag is written without a test, so it must not be null.
    s32 CountWithin(const Vector4& /*point*/, f32 /*fRadius*/, bool* pbFlag) override
    {
        *pbFlag = bFlag;
        return nCount;
    }
};

// A cast at a position, facing the yaw, reset and standing still.
inline void PlaceCast(CCast* pCast, f32 x, f32 y, f32 z, f32 fYaw = 0.0f, s32 iKind = CAST_KIND_PARTY)
{
    // Comes first so that the reset cannot undo the values set after it.
    pCast->Reset();
    pCast->SetKind(iKind);
    pCast->SetPosition(Vector4(x, y, z, 0.0f));
    // The saved position is made equal to the new one; this is what lets the cast count as
    // standing still rather than as having jumped here.
    pCast->SetSavedPosition(*pCast->GetPosition());
    pCast->SetRotation(Vector4(0.0f, fYaw, 0.0f, 1.0f));
}

class CameraTest : public ::testing::Test {
protected:
    // The arenas come first because what follows may take memory from them. If one of the ASSERT
    // lines fails, the test body is skipped but TearDown still runs. m_enemies is not registered
    // here: a test that wants it passes it to SetCameraEnemyCount itself.
    void SetUp() override
    {
        ASSERT_TRUE(InitMemoryArena());
        ASSERT_TRUE(SetupArenas());
        GetGameMem()->Init();
        SetTimeScale(1.0f);
        SetDefaultConfig();
        ResetPad();
        // A fixed state makes random values repeat from run to run.
        GetRandomGen().SetState(12345);
        // The list works in the fixture's own array, so the 32 here must agree with the size of
        // m_apDrawList.
        GetCastCtrl(1)->Init(32, m_apDrawList);
        GetCastCtrl(1)->Clear();
        SetCameraCharaQuery(&m_charas);
        SetCameraEnemyCount(nullptr);
        SetCameraMgr(nullptr);
    }
    void TearDown() override
    {
        // The global pointers are cleared first, because the objects they lead to are members that
        // die with the fixture.
        SetCameraMgr(nullptr);
        SetCameraEnemyCount(nullptr);
        SetCameraCharaQuery(nullptr);
        GetCastCtrl(1)->Clear();
        GetCastCtrl(1)->Release();
        ResetPad();
        SetDefaultConfig();
        SetTimeScale(1.0f);
        GetGameMem()->Release();
        ReleaseArenas();
        // The leak check has to stand after the releases and before the arena is closed. A derived
        // fixture must therefore free its own memory before calling this TearDown.
        EXPECT_EQ(CMemory::GetStats().uBytesInUse, 0u);
        TermMemoryArena();
    }
    static void ResetPad()
    {
        PadInput* p = GetCurrentPadInput();
        p->uHold = 0;
        p->uInputOff = 0;
        p->uLeftX = p->uLeftY = p->uRightX = p->uRightY = STICK_REST;
    }
    // Right stick values -2..2 (the doubled scale GetStickVector gives).
    static void SetRightStick(f32 x, f32 y)
    {
        PadInput* p = GetCurrentPadInput();
        p->uRightX = StickByte(x);
        p->uRightY = StickByte(y);
    }
    // Turns a stick value into a pad byte around the centre 128, with 64 steps to a unit: 1.0
    // gives 192 and -2.0 gives 0, while 2.0 would give 256 and is held at 255.
    static u8 StickByte(f32 v)
    {
        const s32 i = 128 + static_cast<s32>(v * 64.0f);
        return static_cast<u8>(i < 0 ? 0 : i > 255 ? 255 : i);
    }
    // Takes -1..1 and doubles it for StickByte, so a full push of 1.0 becomes 2.0 and ends at byte
    // 255.
    static void SetLeftStickY(f32 y) { GetCurrentPadInput()->uLeftY = StickByte(y * 2.0f); }
    static void SetHold(u32 uBits) { GetCurrentPadInput()->uHold = uBits; }
    // A character of the fake queries.
    FakeChara& Chara(CCast* p) { return m_charas.charas[p]; }
    void AddToDrawList(CCast* p) { GetCastCtrl(1)->Append(p); }

    // Casts for the draw list; they outlive every list the fixture clears.
    CCast m_aCasts[16];
    FakeCharaQuery m_charas;
    FakeEnemyCount m_enemies;
    CCast* m_apDrawList[32] = {};
};

// Row-vector yaw: (0, 0, 1) turned by yaw is (sin, 0, cos).
inline f32 ViewYaw(const CCamera& c)
{
    Vector4 e, t;
    c.GetPosition(&e);
    c.GetTarget(&t);
    // Height plays no part. The result is in radians from -pi to pi, with 0 looking along +z and
    // pi/2 along +x.
    return std::atan2(t.x - e.x, t.z - e.z);
}
