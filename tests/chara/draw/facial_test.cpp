// The facial controller: loading "FACIAL" data (and its damaged forms),
// expression requests, the blink cycle and the head's texture swap.
#include "charadraw_fixture.h"
#include "system/cvsync.h"

namespace charadraw {
namespace {

// Feeds written facial data to a controller and checks the eye and mouth textures that result. An
// expression pairs an eye pattern with a mouth pattern, and a pattern lists texture entries by
// frame. A request such as SetExpression only waits in the controller until Apply makes it
// current; Update then moves the blink's eye frame, and ApplyToModel hands the chosen entries to
// the head's materials. The last test goes the same way through a character that borrows the
// controller.
FacialPattern Pat(s8 nFrames, s8 a, s8 b = 0, s8 c = 0) { return FacialPattern{nFrames, {a, b, c}}; }
FacialExpressionData Expr(const char* pszKey, s8 nEye, s8 nMouth)
{
    return FacialExpressionData{CalcNameHash(pszKey), nEye, nMouth, {0, 0}};
}

// Eyes: a blinking pattern (entries 4, 5, 6) and a one-frame pattern;
// mouths: two; five expressions.
FacialDataDesc FiveExpressions()
{
    FacialDataDesc d;
    d.eyes = {Pat(3, 4, 5, 6), Pat(1, 2)};
    d.mouths = {Pat(1, 1), Pat(1, 3)};
    d.expressions = {Expr("normal", 0, 0), Expr("smile", 1, 1), Expr("angry", 0, 1), Expr("sad", 1, 0),
                     Expr("odd", 9, -2)};
    return d;
}

class Facial : public CharaDrawTest {
protected:
    void SetUp() override
    {
        CharaDrawTest::SetUp();
        // At scale 1 an Update takes 0.5 units off a blink wait, which the wait count in the blink
        // test relies on.
        SetTimeScale(1.0f);
        // Eight textures make 0 to 7 the valid entries for the patterns.
        MakeTargets(&m_head, 8);
    }
    void TearDown() override
    {
        m_head.Release();
        CharaDrawTest::TearDown();
    }
    // nCut shortens only the size passed on, not the bytes, so a wrong length can be tried on
    // otherwise whole data. The bytes stay in m_data, where a test can load them into a second
    // controller.
    void Load(const FacialDataDesc& d, s32 nCut = 0)
    {
        m_data = WriteFacialData(d);
        m_facial.Load(m_data.data(), s32(m_data.size()) - nCut, &m_head);
    }

    CTexture m_head;
    FacialController m_facial;
    std::vector<u8> m_data;
};

TEST_F(Facial, ABlinkFollowsItsCurveForNineFramesThenWaits)
{
    Load(FiveExpressions());
    ASSERT_TRUE(m_facial.IsLoaded());
    m_facial.SetExpression(0, 1);
    m_facial.Apply();
    std::vector<s32> frames;
    std::vector<s32> textures;
    for (s32 i = 0; i < 10; ++i) {
        m_facial.Update();
        m_facial.Apply();
        frames.push_back(m_facial.nEyeFrame);
        textures.push_back(m_facial.nEyeTexture);
    }
    // Frame 0 shows for two updates, frame 2 for four, frame 1 for two and frame 0 for one, nine
    // in all; the tenth update already belongs to the wait. Pattern 0 lists 4, 5, 6, so frame 2
    // shows entry 6.
    EXPECT_EQ(frames, (std::vector<s32>{0, 0, 2, 2, 2, 2, 1, 1, 0, 0}));
    EXPECT_EQ(textures, (std::vector<s32>{4, 4, 6, 6, 6, 6, 5, 5, 4, 4}));
    EXPECT_EQ(m_facial.bWaiting, 1) << "after nine frames";
    // The waits between blinks lie in [90, 180] time units.
    for (s32 cycle = 0; cycle < 20; ++cycle) {
        const f32 fWait = m_facial.fBlinkWait;
        EXPECT_GE(fWait, 90.0f);
        EXPECT_LE(fWait, 180.0f);
        s32 n = 0;
        // A wait of 90 to 180 units lasts about 180 to 360 updates, so the limit of 1000 is met
        // only if the wait does not end.
        while (m_facial.bWaiting != 0 && n < 1000) {
            m_facial.Update();
            EXPECT_EQ(m_facial.nEyeFrame, 0);
            ++n;
        }
        // One update of tolerance, since the wait need not be a multiple of 0.5.
        EXPECT_NEAR(n, fWait / 0.5f, 1.0f);
        for (s32 i = 0; i < 9; ++i) {
            m_facial.Update();
        }
        ASSERT_EQ(m_facial.bWaiting, 1);
    }
}

TEST_F(Facial, NoBlinkRequestOrOneFramePatternKeepsTheEyesOpen)
{
    Load(FiveExpressions());
    // Expression 2 uses the three-frame eye pattern, so it is the blink argument 0 that holds the
    // eyes at frame 0.
    m_facial.SetExpression(2, 0);
    m_facial.Apply();
    for (s32 i = 0; i < 5; ++i) {
        m_facial.Update();
        EXPECT_EQ(m_facial.nEyeFrame, 0);
    }
    // Here a blink is requested, but smile uses eye pattern 1, which has a single frame. Its mouth
    // pattern 1 shows entry 3.
    m_facial.SetExpressionByKey(CalcNameHash("smile"), 1);
    m_facial.Apply();
    EXPECT_EQ(m_facial.pCurrent, &m_facial.expressions[1]);
    for (s32 i = 0; i < 5; ++i) {
        m_facial.Update();
        EXPECT_EQ(m_facial.nEyeFrame, 0) << "a one-frame pattern never blinks";
    }
    EXPECT_EQ(m_facial.nMouthTexture, 3);
}

TEST_F(Facial, ExpressionRequests)
{
    Load(FiveExpressions());
    // Indexes outside the five expressions, above or below, fall back to expression 0.
    m_facial.SetExpression(99, 1);
    EXPECT_EQ(m_facial.pPending, &m_facial.expressions[0]);
    m_facial.SetExpression(-1, 0);
    EXPECT_EQ(m_facial.pPending, &m_facial.expressions[0]);
    m_facial.SetExpression(3, 1);
    m_facial.SetExpressionByKey(0xDEAD, 0);
    EXPECT_EQ(m_facial.pPending, &m_facial.expressions[3]) << "an unknown key keeps the request";
    EXPECT_EQ(m_facial.bBlinkRequest, 0) << "and still sets the blink request";
    EXPECT_EQ(m_facial.FindExpression(CalcNameHash("angry")), &m_facial.expressions[2]);
    // Talk is a request too: bTalk changes only at the next Apply, which also clears the pending
    // expression.
    m_facial.SetTalk();
    m_facial.Apply();
    EXPECT_EQ(m_facial.pPending, nullptr);
    EXPECT_EQ(m_facial.bTalk, 1);
    m_facial.ClearTalk();
    m_facial.Apply();
    EXPECT_EQ(m_facial.bTalk, 0);
    // Indexes outside the patterns select pattern 0.
    EXPECT_EQ(m_facial.expressions[4].nEye, 0);
    // The fifth expression was written with eye 9 and mouth -2 while each list has two patterns,
    // so both became 0 at load.
    EXPECT_EQ(m_facial.expressions[4].nMouth, 0);
}

TEST_F(Facial, TextureEntriesBeyondTheHeadSetShowEntryZero)
{
    FacialDataDesc d = FiveExpressions();
    // The head set ends at entry 7, so 7 is kept while 8 and -1 become 0 at load.
    d.eyes[0] = Pat(3, 7, 8, -1);
    Load(d);
    EXPECT_EQ(m_facial.eyePatterns[0].anEntry[0], 7);
    EXPECT_EQ(m_facial.eyePatterns[0].anEntry[1], 0);
    EXPECT_EQ(m_facial.eyePatterns[0].anEntry[2], 0);
    FacialController noSet;
    noSet.Load(m_data.data(), s32(m_data.size()), nullptr);
    EXPECT_EQ(noSet.eyePatterns[0].anEntry[0], 0) << "without a texture set only entry 0";
}

TEST_F(Facial, DamagedDataIsRefusedOrCut)
{
    struct Case {
        const char* pszWhat;
        FacialDataDesc desc;
        s32 nCut;
        s32 nExpressions;
    };
    FacialDataDesc many;
    for (s32 i = 0; i < 40; ++i) {
        many.eyes.push_back(Pat(1, 0));
        many.mouths.push_back(Pat(1, 0));
        many.expressions.push_back(Expr("x", s8(i), s8(i)));
    }
    FacialDataDesc pastEnd = FiveExpressions();
    pastEnd.nStatedExpressions = 9;
    FacialDataDesc negative = FiveExpressions();
    negative.nStatedMouths = -1 - 1;
    const std::vector<Case> cases = {
        {"whole", FiveExpressions(), 0, 5},
        {"cut by one byte", FiveExpressions(), 1, 0},
        {"count past the end", pastEnd, 0, 0},
        {"negative count", negative, 0, 0},
        {"over 32 of each: cut to 32", many, 0, 32},
        {"head cut short", FiveExpressions(), s32(WriteFacialData(FiveExpressions()).size()) - 10, 0},
    };
    // One controller takes all the cases in turn, so a refused load must also drop what the one
    // before left: the data cut by one byte follows a good load of 5 and must leave 0.
    for (const Case& c : cases) {
        Load(c.desc, c.nCut);
        EXPECT_EQ(m_facial.nExpressions, c.nExpressions) << c.pszWhat;
        EXPECT_EQ(m_facial.IsLoaded(), c.nExpressions > 0) << c.pszWhat;
    }
    Load(many);
    // Expression 31 is the last one kept, and its pattern index 31 still lies inside the shortened
    // lists, so it is not turned into 0.
    EXPECT_EQ(m_facial.expressions[31].nEye, 31);
    // Null data fails whatever size is stated, and it clears the 32 expressions loaded just above.
    m_facial.Load(nullptr, 100, &m_head);
    EXPECT_FALSE(m_facial.IsLoaded());
}

TEST_F(Facial, AppliedToTheHeadMaterialsOnlyWhenLoaded)
{
    KmdDesc d = QuadModel();
    d.materials = {TexturedMaterial("TOON", CalcNameHash("RIM0_eye"), 0),
                   TexturedMaterial("TOON", CalcNameHash("RIM0_mouth"), 1)};
    CModelInst* pHead = Instance(ModelTest::Build(d));
    pHead->SetTexture(&m_head);
    m_facial.ApplyToModel(pHead);
    EXPECT_EQ(pHead->GetOverride(0)->uMaterialKey, 0u) << "no expressions: the head is untouched";
    Load(FiveExpressions());
    // Expression 2 pairs eye pattern 0 with mouth pattern 1; without a blink the eyes stay at
    // frame 0, which gives entries 4 and 3.
    m_facial.SetExpression(2, 0);
    m_facial.Apply();
    m_facial.ApplyToModel(pHead);
    const MaterialTextureOverride* a = pHead->GetOverride(0);
    const MaterialTextureOverride* b = pHead->GetOverride(1);
    EXPECT_EQ(a->uMaterialKey, CalcNameHash("RIM0_eye"));
    EXPECT_EQ(a->iEntry, 4);
    EXPECT_EQ(b->uMaterialKey, CalcNameHash("RIM0_mouth"));
    EXPECT_EQ(b->iEntry, 3);
    m_facial.Release();
    EXPECT_FALSE(m_facial.IsLoaded());
}

TEST_F(Facial, TheCharacterDrivesItsLentController)
{
    DrawChara* p = NewChara();
    p->StartTalk();  // no controller: nothing
    Load(FiveExpressions());
    // The character only borrows the controller. The fixture member outlives it, as the characters
    // are destroyed in the base TearDown.
    p->pFacial = &m_facial;
    m_facial.SetExpression(3, 0);
    p->ApplyFacial();
    EXPECT_EQ(m_facial.pCurrent, &m_facial.expressions[3]);
    // The default is expression 0 with blinking on, and like other requests it becomes current
    // only through ApplyFacial.
    p->SetFacialDefault();
    p->ApplyFacial();
    EXPECT_EQ(m_facial.pCurrent, &m_facial.expressions[0]);
    EXPECT_EQ(m_facial.bBlink, 1);
    p->StartTalk();
    EXPECT_EQ(m_facial.bTalkRequest, 1);
    p->StopTalk();
    EXPECT_EQ(m_facial.bTalkRequest, 0);
    p->StepFacial(1.0f);
    p->Reset();
    EXPECT_FALSE(m_facial.IsLoaded()) << "the character's reset clears the controller";
}

}  // namespace
}  // namespace charadraw
