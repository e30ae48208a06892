// The overhead HP gauge, drawn through the primitive drawer on the
// headless device: its quads, their corners and colours, and when the
// character's draw adds it.
#include "graphics/texture/texture_fixture.h"

#include "actor/ccastctrl.h"
#include "chara/ccharacter.h"
#include "system/fixed_arena.h"

namespace {

// Draws a character's HP gauge and reads the quads back from the vertex ring to check their
// corners and colours. Each test sets the HP, notes the ring offset, draws, and collects what was
// written after that offset. The gauge is reached either through the character's Draw, which
// decides whether to show it, or directly through DrawHpGauge.
class GaugeChara : public CCharacter {
public:
    GaugeChara()
    {
        Reset();
        SetKind(CAST_KIND_ENEMY);
        InitStats();
    }
    ~GaugeChara() override { Release(); }
    CharaCore& C() { return m_core; }
    CharaStats& S() { return m_stats; }
};

struct Quad {
    PrimVertexColor v[4];
};

class Gauge : public TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        ASSERT_TRUE(SetupArenas());
        GetCastCtrl(0)->InitWithAttackList(16, 16);
        GetCastCtrl(1)->Init(16);
        LoadTechniques();
        m_view.InitIdentity();
        m_pChara = std::make_unique<GaugeChara>();
        m_pChara->SetHeight(10.0f);
        m_pChara->S().fMaxHp = 100.0f;
        m_pChara->SetActive(true);
        // Draw adds the gauge only with this switch on, HP above 0 and event driving off; the HP
        // is left for each test to set.
        m_pChara->C().bDrawHpGauge = 1;
    }
    void TearDown() override
    {
        // The character goes first, while the cast lists and arenas still exist.
        m_pChara.reset();
        GetCastCtrl(0)->Release();
        GetCastCtrl(1)->Release();
        ReleaseArenas();
        TextureTest::TearDown();
    }
    // The quads drawn since the ring offset uFrom.
    std::vector<Quad> QuadsFrom(u32 uFrom)
    {
        std::vector<Quad> out;
        // Reads the ring as back-to-back quads, so uFrom has to be taken before the draw and
        // nothing but gauge quads may be written after it.
        for (u32 o = uFrom; o + sizeof(Quad) <= s_uRingOffset; o += sizeof(Quad)) {
            Quad q;
            std::memcpy(&q, RingBytes(o), sizeof(q));
            out.push_back(q);
        }
        return out;
    }
    static void ExpectQuad(const Quad& q, f32 fLeft, f32 fRight, f32 r, f32 g, f32 b, const char* pszWhat)
    {
        // Corners come in strip order: left and right at y -1.5, then left and right at 1.5, so
        // even indexes are the left ones.
        for (s32 i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(q.v[i].fX, i % 2 == 0 ? fLeft : fRight) << pszWhat << " " << i;
            EXPECT_FLOAT_EQ(q.v[i].fY, i < 2 ? -1.5f : 1.5f) << pszWhat << " " << i;
            EXPECT_FLOAT_EQ(q.v[i].fZ, 0.0f);
            EXPECT_FLOAT_EQ(q.v[i].fRed, r) << pszWhat;
            EXPECT_FLOAT_EQ(q.v[i].fGreen, g) << pszWhat;
            EXPECT_FLOAT_EQ(q.v[i].fBlue, b) << pszWhat;
            EXPECT_FLOAT_EQ(q.v[i].fAlpha, 1.0f) << pszWhat;
        }
    }

    Matrix44 m_view;
    std::unique_ptr<GaugeChara> m_pChara;
};

TEST_F(Gauge, AHurtEnemyDrawsTheRemainingAndTheLostPart)
{
    m_pChara->S().fHp = 25.0f;
    m_pChara->SetPosition(Vector4(3.0f, 1.0f, 2.0f, 0.0f));
    const u32 uFrom = s_uRingOffset;
    const size_t nDraws = Draws().size();
    EXPECT_TRUE(m_pChara->Draw(m_view, m_view));
    const std::vector<Quad> q = QuadsFrom(uFrom);
    ASSERT_EQ(q.size(), 2u);
    // 25 of 100 HP fills a quarter of the 60 wide bar: -30 + 60 x 0.25 = -15, where the lost part
    // takes over.
    ExpectQuad(q[0], -30.0f, -15.0f, 0.6f, 1.0f, 0.2f, "remaining");
    ExpectQuad(q[1], -15.0f, 30.0f, 1.0f, 0.0f, 0.0f, "lost");
    const std::vector<plat::DrawRecord> d = Draws();
    // Each quad is a draw of its own, and the character has no model attached, so the count rises
    // by exactly two.
    ASSERT_EQ(d.size(), nDraws + 2);
    EXPECT_EQ(d.back().ePrimitive, plat::PRIM_TRIANGLE_STRIP);
    EXPECT_EQ(d.back().uPrimitiveCount, 2u);
    // Seven floats a vertex, position and RGBA, make 28 bytes.
    EXPECT_EQ(d.back().aStreams[0].uStride, 28u);
    // The gauge faces the camera above the head: height x scale + 5.
    const Vector4& t = GetPrimDrawer().mWorld.row[3];
    // The corners are relative to the gauge's own origin; its place is in the world matrix the
    // last draw left in the drawer, here y = 16.
    EXPECT_FLOAT_EQ(t.x, 3.0f);
    EXPECT_FLOAT_EQ(t.y, 1.0f + 10.0f + 5.0f);
    EXPECT_FLOAT_EQ(t.z, 2.0f);
}

TEST_F(Gauge, FullDeadAndSwitchedOffGauges)
{
    m_pChara->S().fHp = 100.0f;
    u32 uFrom = s_uRingOffset;
    m_pChara->Draw(m_view, m_view);
    std::vector<Quad> q = QuadsFrom(uFrom);
    ASSERT_EQ(q.size(), 1u) << "full HP: only the green part";
    ExpectQuad(q[0], -30.0f, 30.0f, 0.6f, 1.0f, 0.2f, "full");

    m_pChara->S().fHp = 0.0f;
    uFrom = s_uRingOffset;
    m_pChara->Draw(m_view, m_view);
    EXPECT_TRUE(QuadsFrom(uFrom).empty()) << "a dead character's draw has no gauge";
    // DrawHpGauge draws even at 0 HP, as one dark red quad over the whole bar. The Draw before it
    // wrote nothing, so uFrom still marks the start.
    m_pChara->DrawHpGauge(m_view, m_view);
    q = QuadsFrom(uFrom);
    ASSERT_EQ(q.size(), 1u);
    ExpectQuad(q[0], -30.0f, 30.0f, 0.3f, 0.0f, 0.0f, "dead, drawn directly");

    m_pChara->S().fHp = 50.0f;
    m_pChara->C().bDrawHpGauge = 0;
    uFrom = s_uRingOffset;
    m_pChara->Draw(m_view, m_view);
    EXPECT_TRUE(QuadsFrom(uFrom).empty());
    m_pChara->C().bDrawHpGauge = 1;
    m_pChara->SetEventDriven(true);
    // uFrom can be reused here for the same reason: the switched-off draw left the ring offset
    // where it was.
    m_pChara->Draw(m_view, m_view);
    EXPECT_TRUE(QuadsFrom(uFrom).empty()) << "no gauge for an event-driven character";
    m_pChara->SetEventDriven(false);
    // HP is still 50, yet with a maximum of 0 the filled share counts as 0, so the remaining part
    // is written with no width at -30 and a second quad follows it.
    m_pChara->S().fMaxHp = 0.0f;
    m_pChara->DrawHpGauge(m_view, m_view);
    q = QuadsFrom(uFrom);
    ASSERT_EQ(q.size(), 2u) << "no maximum: an empty gauge, nothing divided by zero";
    ExpectQuad(q[0], -30.0f, -30.0f, 0.6f, 1.0f, 0.2f, "empty remaining");
}

}  // namespace
