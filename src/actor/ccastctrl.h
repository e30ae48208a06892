// Cast containers: CCasts, a fixed-capacity array of cast pointers with a
// view and a projection (the base of every controller that owns casts),
// and CCastCtrl, the two global cast lists of a scene.
//
// List 0: every cast registers itself in its Update (Append), the frame's
// live attack objects register in its attack list; the collision passes run
// on it; under the draw lock it is depth-sorted and calculated (CalcAll).
// MoveCastsToDrawList then hands its casts to list 1, the draw list, which
// the draw thread draws in its passes. The lists hold pointers only and
// never free a cast. No lock: Append runs on the task update thread outside
// the locked phase; list 1 is rebuilt only under the draw lock.
#pragma once

#include "base/types.h"
#include "system/matrix.h"

class CCast;
class CCamera;

class CCasts {
public:
    CCasts() { ZeroCasts(); }
    CCasts(const CCasts&) = delete;
    CCasts& operator=(const CCasts&) = delete;

    virtual ~CCasts() { ZeroCasts(); }
    // Capacity positions: pArray (not owned), or an array from arena 2
    // (owned) when null; none for capacity 0. All positions cleared.
    virtual void Init(s32 nCapacity, CCast** pArray = nullptr, s32 nIgnored = 0);
    // Bytes of an array of nCapacity pointers, padded to 16.
    virtual s32 CalcArraySize(s32 nCapacity);
    virtual void Release();
    virtual void UpdateAll(f32 fStep);
    virtual void CalcAll();
    virtual void DrawAll();
    virtual void SetCamera(const CCamera* pCamera);

    void ClearAll();
    s32 FindFree() const;
    s32 SetAt(CCast* pCast, s32 i);
    s32 Add(CCast* pCast);
    void RemoveAt(s32 i);
    s32 IndexOf(const CCast* pCast) const;
    // No range check: callers stay below the capacity.
    CCast* Get(s32 i) const { return m_ppItems[i]; }
    s32 GetCapacity() const { return m_nCapacity; }
    s32 GetHeldCount() const { return m_nCount; }
    const Matrix44& GetView() const { return m_mView; }
    const Matrix44& GetProjection() const { return m_mProjection; }
    bool OwnsItems() const { return m_bOwnsItems != 0; }

protected:
    void ZeroCasts();
    bool ValidIndex(s32 i) const { return m_ppItems != nullptr && i >= 0 && i < m_nCapacity; }

    s32 m_nCapacity;
    s32 m_nCount;
    CCast** m_ppItems;
    Matrix44 m_mView;
    Matrix44 m_mProjection;
    u8 m_bOwnsItems;
};

class CCastCtrl : public CCasts {
public:
    CCastCtrl() { ZeroCtrl(); }
    ~CCastCtrl() override { ZeroCtrl(); }

    void Init(s32 nCapacity, CCast** pArray = nullptr, s32 nIgnored = 0) override;
    void Release() override;
    // Depth sort, then Calc of each appended cast.
    void CalcAll() override;
    // Draw of each appended cast that is ACTIVE and drawable, in list order.
    void DrawAll() override;
    void SetCamera(const CCamera* pCamera) override;
    // Depth key = view row 3 . position (a fixed linear function of the
    // position, not the view depth); ascending. Without a camera the append
    // order stays. Every position then gets its draw order.
    virtual void SortByDepth();
    virtual void SyncAll();
    virtual void DrawPassBAll();  // last to first
    virtual void DrawPassCAll();  // last to first
    virtual void DrawPassDAll();  // first to last
    virtual void StepHideCounts();

    void InitWithAttackList(s32 nCapacity, s32 nAtkCapacity);
    void Clear();
    // Dropped when null or every position is taken; the list index is not touched.
    void Append(CCast* pCast);
    s32 FindFreeAttack() const;
    // Attack objects (kind CAST_KIND_ATTACK) of the frame; the attack's list
    // index becomes its attack-list position. Dropped when null or full.
    void AppendAttack(CCast* pAttack);
    CCast* GetAppended(s32 i) const;
    s32 GetCount() const { return m_nListCount; }
    s32 GetAttackCount() const { return m_nAtkCount; }
    s32 GetAttackCapacity() const { return m_nAtkCapacity; }
    CCast* GetAttack(s32 i) const
    {
        return (m_ppAtk != nullptr && i >= 0 && i < m_nAtkCapacity) ? m_ppAtk[i] : nullptr;
    }
    const CCamera* GetCamera() const { return m_pCamera; }

    // ---- collision passes (collision_passes.cpp), once a frame on list 0
    // after every cast registered, in this order, before the slow motion
    // and hit-stop advance.
    // Bodies push each other: every pair of ACTIVE, BODY_HIT casts in both
    // orders (a stage object never starts a test, and characters skip stage
    // objects), after the sweep-rectangle test.
    void BodyPass();
    // Each cast's CommitCollisionPos, then each cast's AfterCollision.
    void CommitCollision();
    // Every registered attack object against every cast but its owner, the
    // owner's kind and kinds 10 and up, after the owner's row conditions and
    // the sweep-rectangle test; a contact becomes DeliverHit.
    void AttackPass();

private:
    void ZeroCtrl();

    s32 m_nListCount;
    s32 m_nAtkCapacity;
    s32 m_nAtkCount;
    const CCamera* m_pCamera;
    CCast** m_ppAtk;
};

// Global list n (0 or 1); null for any other n.
CCastCtrl* GetCastCtrl(s32 n);
// List 1 cleared and given list 0's casts in order; list 0 cleared.
void MoveCastsToDrawList();
// CommitCollisionPos of list 0's cast at position i, when there is one.
void CommitCollisionAt(s32 i);
// Ground-plane rectangles (x and z) overlap; touching edges count.
bool SweepRectsOverlap(CCast* pA, CCast* pB);
