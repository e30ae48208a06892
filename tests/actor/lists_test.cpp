// Cast containers and the global lists: capacity, append limits, the depth
// sort key, the hand-over to the draw list, and the draw passes' order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "actor/ccast.h"
#include "actor/ccastctrl.h"
#include "graphics/ccamera.h"
#include "system/fixed_arena.h"
#include "system/cmemory.h"

namespace {

// Checks the fixed-capacity cast container and the two global control lists by recording which
// casts each scan reaches. Logging casts append to the shared log, SetUp empties it, and the tests
// compare the whole log, so a wrong order, an extra call and a skipped cast all show. In the list
// tests, casts enter list 0, may be sorted by depth there, and are handed over to list 1, from
// which the passes draw them.
std::vector<std::string> g_log;

// Logs each pass it receives as "<pass><name>".
class LoggingCast : public CCast {
public:
    explicit LoggingCast(char c = '?') : m_c(c) { Reset(); }
    // The comma operator logs first and then yields true.
    bool Draw(const Matrix44&, const Matrix44&) override { return Log('A'), true; }
    void DrawPassB(const Matrix44&, const Matrix44&) override { Log('B'); }
    void DrawPassC(const Matrix44&, const Matrix44&) override { Log('C'); }
    void DrawPassD(const Matrix44&, const Matrix44&) override { Log('D'); }
    void Calc() override { Log('K'); }
    void SyncFrame() override { Log('S'); }
    // Writes the inherited counter directly. StepHideCounts lowers it by one a call, so after
    // Hide(2) the cast is still hidden after one step and drawn again after two.
    void Hide(s32 n) { m_nHideCount = n; }

private:
    // The braces select the initializer-list constructor and give a two-character string. With
    // parentheses, 'A' and 'a' would mean 65 copies of 'a'.
    void Log(char pass) { g_log.push_back(std::string{pass, m_c}); }
    char m_c;
};

class CastLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitMemoryArena());
        ASSERT_TRUE(SetupArenas());
        g_log.clear();
        GetCastCtrl(0)->InitWithAttackList(128, 128);
        GetCastCtrl(1)->Init(128);
    }
    // Undoes SetUp in reverse, so that the lists are released while the arenas still exist.
    void TearDown() override
    {
        GetCastCtrl(0)->Release();
        GetCastCtrl(1)->Release();
        ReleaseArenas();
        TermMemoryArena();
    }
};

TEST_F(CastLists, CastsContainerAddsSetsRemovesAndScans)
{
    CCasts casts;
    // Three 8-byte pointers take 24 bytes, which round up to 32 as the next multiple of 16.
    EXPECT_EQ(casts.CalcArraySize(3), 32);
    CCast* slots[3] = {};
    casts.Init(3, slots);
    EXPECT_FALSE(casts.OwnsItems());
    LoggingCast a('a'), b('b'), c('c'), d('d');
    EXPECT_EQ(casts.SetAt(&b, 1), 1);
    EXPECT_EQ(b.GetListIndex(), 1);
    EXPECT_EQ(casts.SetAt(&c, 1), -1) << "taken";
    EXPECT_EQ(casts.SetAt(nullptr, 0), -1);
    EXPECT_EQ(casts.SetAt(&c, 3), -1) << "outside the capacity";
    // Add takes the lowest free slot. Slot 1 already holds b, so a goes to 0 and c to 2.
    EXPECT_EQ(casts.Add(&a), 0);
    EXPECT_EQ(casts.Add(&c), 2);
    EXPECT_EQ(casts.Add(&d), -1) << "full";
    EXPECT_EQ(casts.IndexOf(&c), 2);
    EXPECT_EQ(casts.IndexOf(&d), -1);
    casts.RemoveAt(1);
    EXPECT_EQ(b.GetListIndex(), -1);
    EXPECT_EQ(casts.GetHeldCount(), 2);
    casts.CalcAll();
    // Cleared only after CalcAll, so a is calculated but not drawn. Slot 1 is empty by now and
    // both scans pass over it.
    a.ClearFlag(CAST_FLAG_ACTIVE);
    casts.DrawAll();
    EXPECT_EQ(g_log, (std::vector<std::string>{"Ka", "Kc", "Ac"}));
    casts.ClearAll();
    EXPECT_EQ(a.GetListIndex(), -1);
    EXPECT_EQ(casts.FindFree(), 0);
    casts.Release();
    EXPECT_EQ(casts.GetCapacity(), 0);
}

TEST_F(CastLists, AppendsBeyondTheCapacityAreDroppedAndUpdateRegisters)
{
    // One cast more than the list holds: Update registers each in list 0, and the last is dropped.
    std::vector<LoggingCast> casts(129);
    for (LoggingCast& c : casts) c.Update(0.5f);
    CCastCtrl* p0 = GetCastCtrl(0);
    EXPECT_EQ(p0->GetCount(), 128);
    EXPECT_EQ(p0->GetAppended(127), &casts[127]);
    EXPECT_EQ(p0->GetAppended(128), nullptr);
    EXPECT_EQ(p0->GetAppended(-1), nullptr);
    EXPECT_EQ(casts[0].GetListIndex(), -1) << "Append leaves the list index";
    EXPECT_EQ(GetCastCtrl(2), nullptr);

    // The attack list numbers what it holds.
    LoggingCast atk;
    p0->AppendAttack(&atk);
    p0->AppendAttack(nullptr);
    EXPECT_EQ(p0->GetAttackCount(), 1);
    EXPECT_EQ(atk.GetListIndex(), 0);
    p0->Clear();
    EXPECT_EQ(p0->GetCount(), 0);
    EXPECT_EQ(p0->GetAttackCount(), 0);
    EXPECT_EQ(p0->GetAttack(0), nullptr);
}

TEST_F(CastLists, DepthSortKeysOnTheTranslationRowNotTheViewDepth)
{
    CCamera camera;
    camera.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
    camera.SetPosition(Vector4(300, 200, 100, 1));
    camera.SetTarget(Vector4(0, 0, 0, 1));
    camera.Update();
    Matrix44 view;
    camera.GetView(&view);
    const Vector4 r = view.GetRow(3);
    // The expected key is a dot product with the translation row plus its w, so a point of all
    // zeros gets r.w alone. A real view depth would come from the z column, as ViewZ computes it.
    auto Key = [&](const Vector4& p) { return r.x * p.x + r.y * p.y + r.z * p.z + r.w; };
    auto ViewZ = [&](const Vector4& p) {
        Vector4 out;
        TransformPoint(&out, p, view);
        return out.z;
    };
    const Vector4 pa(0, 0, 400, 0), pb(-300, 0, 0, 0), pc(0, 0, 0, 0);
    // The two orders disagree on a and b.
    ASSERT_NE(Key(pa) < Key(pb), ViewZ(pa) < ViewZ(pb));
    LoggingCast a('a'), b('b'), c('c');
    a.MoveTo(pa);
    b.MoveTo(pb);
    c.MoveTo(pc);
    CCastCtrl* p0 = GetCastCtrl(0);
    p0->Append(&a);
    p0->Append(&b);
    p0->Append(&c);
    p0->SortByDepth();  // without a camera: append order, numbered
    EXPECT_EQ(p0->GetAppended(0), &a);
    EXPECT_EQ(c.GetDrawOrder(), 2);

    p0->SetCamera(&camera);
    // With a camera set, CalcAll must sort as well: no SortByDepth follows, yet order, numbers and
    // depths are checked right after it.
    p0->CalcAll();
    std::vector<std::pair<f32, CCast*>> expect = {{Key(pa), &a}, {Key(pb), &b}, {Key(pc), &c}};
    std::sort(expect.begin(), expect.end());
    for (s32 i = 0; i < 3; ++i) {
        EXPECT_EQ(p0->GetAppended(i), expect[size_t(i)].second) << i;
        EXPECT_EQ(p0->GetAppended(i)->GetDrawOrder(), i);
        EXPECT_FLOAT_EQ(p0->GetAppended(i)->GetDepth(), expect[size_t(i)].first);
    }
    EXPECT_EQ(g_log.size(), 3u) << "every cast calculated once";
}

TEST_F(CastLists, DrawListReceivesListZeroAndThePassesRunInTheirDirections)
{
    MoveCastsToDrawList();
    EXPECT_EQ(GetCastCtrl(1)->GetCount(), 0) << "empty list 0 leaves list 1 empty";

    LoggingCast a('a'), b('b'), c('c');
    CCastCtrl* p0 = GetCastCtrl(0);
    CCastCtrl* p1 = GetCastCtrl(1);
    p0->Append(&a);
    p0->Append(&b);
    p0->Append(&c);
    // The attack entry for a is not handed over as a further draw entry: list 1 ends up with three
    // casts, not four.
    p0->AppendAttack(&a);
    MoveCastsToDrawList();
    EXPECT_EQ(p0->GetCount(), 0);
    EXPECT_EQ(p0->GetAttackCount(), 0);
    ASSERT_EQ(p1->GetCount(), 3);
    EXPECT_EQ(p1->GetAppended(2), &c);

    b.ClearFlag(CAST_FLAG_ACTIVE);  // not drawn by DrawAll, still by the extra passes
    c.Hide(2);                      // hidden: no pass at all
    p1->DrawAll();
    p1->DrawPassBAll();
    p1->StepHideCounts();
    p1->DrawPassCAll();
    p1->DrawPassDAll();
    // Passes A and D walk the list forward, B and C backward. One hide step has run before C and
    // D, but c still has a count of 1 and stays out of both.
    EXPECT_EQ(g_log, (std::vector<std::string>{"Aa", "Bb", "Ba", "Cb", "Ca", "Da", "Db"}));
    EXPECT_EQ(c.GetHideCount(), 1);
    p1->StepHideCounts();
    g_log.clear();
    p1->DrawPassDAll();
    EXPECT_EQ(g_log, (std::vector<std::string>{"Da", "Db", "Dc"}));
    g_log.clear();
    // SyncAll runs forward and ignores the active flag, so b is included.
    p1->SyncAll();
    EXPECT_EQ(g_log, (std::vector<std::string>{"Sa", "Sb", "Sc"}));
}

}  // namespace
