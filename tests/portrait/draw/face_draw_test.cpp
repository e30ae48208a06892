// FaceDraw: the order of a portrait's pieces and the state each call is
// issued with, in stencil and hook mode, with skip bits and layer records.
#include "facedraw_fixture.h"
#include "support/portrait/face_draw_query.h"
#include "portrait/face_interface.h"
#include "portrait/face_memory.h"
#include "portrait/face_runtime.h"

namespace {

// Draws a portrait on the headless device and compares the recorded calls, in order, with a list
// of draw ids. ExpectSequence matches each call's texture, mesh and primitive count, then compares
// blend, stencil, alpha reference and matrix with the instance's own per-id records. This first
// case is the plain one: flat, without layer records, 20 pieces.
TEST_F(FaceDrawTest, FlatPortraitWithoutRecordsDrawsInItsOrder)
{
    Make(false, false);
    ASSERT_EQ(1, FaceDraw(p, 10, -20, 256, 320));
    // Teeth, eyes, mouth-line shadow, face, eyelids (one pass), lips, brows,
    // hair, eyelashes, eyelash shadows.
    const std::vector<s32> ids = {18, 17, 1, 3, 5, 6, 8, 10, 21, 30, 11, 13, 0, 15, 16, 32, 12, 14, 22, 23};
    ExpectSequence(ids);
    // Stencil mode: eyes write 1, face and lids 0, the hair draws where 0,
    // everything else with the stencil off.
    const std::vector<s32> stencil = {-1, -1, 1, 1, 1, 1, 1, 1, -1, 0, 0, 0, -1, -1, -1, 3, -1, -1, -1, -1};
    // calls[i] belongs to ids[i], because ExpectSequence has matched the two lists. The stencil
    // table above follows the same order, so a changed draw order means editing both.
    const std::vector<Call> calls = Calls();
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(stencil[i], calls[i].nStencil) << "draw id " << ids[i];
    }
    // Byte cuts off the fraction: 0.01 × 255 = 2.55 gives 2, and 0.04 × 255 = 10.2 gives 10 for
    // the eyelids.
    EXPECT_EQ(Byte(0.01f), calls[0].uAlphaRef) << "the teeth keep the opening alpha reference";
    EXPECT_EQ(0u, calls[9].uAlphaRef) << "the face layer: its own reference, 0 by default";
    EXPECT_EQ(Byte(0.04f), calls[10].uAlphaRef) << "the eyelids";
    // Every ordinary draw records pass kind 0, hook mode −1 and the viewport.
    for (s32 id : ids) {
        EXPECT_EQ(0, p->anDrawPassKind[id]);
        EXPECT_EQ(-1, p->anDrawHookMode[id]);
        EXPECT_EQ(10, p->anDrawHookX[id]);
        EXPECT_EQ(-20, p->anDrawHookY[id]);
        EXPECT_EQ(256, p->anDrawHookWidth[id]);
        EXPECT_EQ(320, p->anDrawHookHeight[id]);
    }
    // The ids are distinct, so equal sizes mean that no further id was flagged as drawn.
    EXPECT_EQ(ids.size(), Drawn().size());
    const s32 viewport[4] = {10, -20, 256, 320};
    EXPECT_EQ(0, std::memcmp(viewport, p->anViewport, sizeof(viewport)));
}

TEST_F(FaceDrawTest, FaceOpacityCarriesToTeethEyesAndLids)
{
    Make(false, true);
    // With opacity 0.5 the face layer's alpha is 127 (127.5 cut off). The teeth, eyes, mouth-line
    // shadow, lids and lips get 0.5 to the fourth power, 0.0625, which is 15.
    p->pLayers[0].fOpacity = 0.5f;
    ASSERT_EQ(1, FaceDraw(p, 0, 0, 200, 200));
    const std::vector<s32> ids = {18, 17, 1, 3, 5, 6, 8, 10, 21, 30, 11, 13, 0, 32, 22, 23, 35, 172, 174};
    ExpectSequence(ids);
    const std::vector<Call> calls = Calls();
    for (size_t i = 0; i < ids.size(); ++i) {
        const s32 id = ids[i];
        if (id == 30) {
            EXPECT_EQ(Byte(0.5f), calls[i].uAlpha) << "the face layer takes the opacity";
        } else if (id <= 18 || id == 21) {
            EXPECT_EQ(Byte(0.0625f), calls[i].uAlpha) << "draw id " << id << ": opacity to the fourth";
        }
    }
}

TEST_F(FaceDrawTest, SkipBitsLeaveTheirStepsOut)
{
    struct Case {
        u32 uMask;
        std::vector<s32> absent;
    };
    // Each case names the ids its bits remove. Together they cover 19 of the 20 pieces; the
    // mouth-line shadow, 21, belongs to none of them.
    const Case cases[] = {
        {0x8, {30}},
        {0x1, {17, 18}},
        {0x2, {1, 3, 5, 6, 8, 10}},
        {0x10 | 0x20, {11, 13, 0}},
        {0x40 | 0x80 | 0x100, {32, 12, 14, 22, 23, 15, 16}},
    };
    Make(false, false);
    for (const Case& c : cases) {
        // The same portrait is drawn again for each mask, so the drawn flags must start afresh in
        // every FaceDraw. The count is taken from those flags because device calls add up within a
        // scene.
        p->nSkipMask = c.uMask;
        ASSERT_EQ(1, FaceDraw(p, 0, 0, 100, 100));
        const std::vector<s32> drawn = Drawn();
        for (s32 id : c.absent) {
            EXPECT_EQ(0, p->pbDrawn[id]) << std::hex << c.uMask << std::dec << ": draw id " << id;
        }
        EXPECT_EQ(20u - c.absent.size(), drawn.size()) << std::hex << c.uMask;
    }
}

TEST_F(FaceDrawTest, FaceAfterHairDrawsTheLashShadowsTwice)
{
    // Swapping the first two records puts the hair before the face, so the lash shadows 22 and 23
    // come once after the hair and again after the face.
    Make(false, true, [](FaceMotionDesc& d) { std::swap(d.layers[0], d.layers[1]); });
    ASSERT_EQ(1, FaceDraw(p, 0, 0, 200, 200));
    // An id has one record, which describes its last draw. For the first 22 and 23 ExpectSequence
    // therefore checks texture and mesh but not the blend, stencil or matrix.
    ExpectSequence({32, 22, 23, 18, 17, 1, 3, 5, 6, 8, 10, 21, 30, 11, 13, 0, 22, 23, 35, 172, 174});
}

TEST_F(FaceDrawTest, HookModeDrawsTheSecondPasses)
{
    Make(false, true);
    FaceSetDrawMode(p, 0);
    ASSERT_EQ(1, FaceDraw(p, 4, 8, 300, 200));
    // The emitted order is the hook-mode list, the lower teeth first.
    std::vector<s32> ids(p->anDrawListB, p->anDrawListB + p->nDrawListCountB);
    // The swap below needs two entries, so a shorter list must end the test here.
    ASSERT_GE(ids.size(), 2u);
    // The list names the two teeth pieces in the opposite order to the device calls; the other
    // entries must match as they stand.
    std::swap(ids[0], ids[1]);
    ExpectSequence(ids);
    for (const Call& c : Calls()) {
        EXPECT_EQ(-1, c.nStencil) << "no stencil in hook mode";
    }
    struct Mirror {
        s32 id, nPass, nHook;
    };
    // Each row gives a draw id, its pass kind and its hook mode. Ids 171 and 173 repeat the lid
    // meshes of 11 and 13, and 175 repeats the face mesh of 30, each under a hook mode of its own.
    for (const Mirror& m : {Mirror{30, 0, -1}, Mirror{161, 0, 0}, Mirror{170, 0, 0}, Mirror{171, 3, 1},
                            Mirror{173, 3, 1}, Mirror{175, 1, 1}, Mirror{176, 2, 2}, Mirror{172, 0, -1}}) {
        EXPECT_EQ(m.nPass, p->anDrawPassKind[m.id]) << "draw id " << m.id;
        EXPECT_EQ(m.nHook, p->anDrawHookMode[m.id]) << "draw id " << m.id;
    }
    // The backdrop 176 is recorded at the origin with the full viewport size, while 171 keeps the
    // viewport's offset of 4, 8.
    EXPECT_EQ(0, p->anDrawHookX[176]);
    EXPECT_EQ(0, p->anDrawHookY[176]);
    EXPECT_EQ(300, p->anDrawHookWidth[176]);
    EXPECT_EQ(200, p->anDrawHookHeight[176]);
    EXPECT_EQ(4, p->anDrawHookX[171]);
    EXPECT_EQ(8, p->anDrawHookY[171]);
    // The backdrop is moved by −7 in z from the head matrix it follows.
    EXPECT_FLOAT_EQ(p->apDrawMatrix[17][14] - 7.0f, p->apDrawMatrix[176][14]);
}

TEST_F(FaceDrawTest, EmptyRectangleDrawsNothingAndKeepsTheFlags)
{
    Make(false, false);
    // A valid draw first, so that there are flags, calls and a viewport for the refused draws to
    // leave alone.
    ASSERT_EQ(1, FaceDraw(p, 0, 0, 64, 64));
    const std::vector<s32> before = Drawn();
    const size_t uCalls = Calls().size();
    struct Case {
        s32 w, h;
    };
    for (const Case& c : {Case{64, 0}, Case{0, 64}, Case{-5, 64}}) {
        // The result is dropped: this read keeps an error left by an earlier call from being taken
        // for the one FaceDraw is expected to set.
        FaceGetLastError();
        EXPECT_EQ(0, FaceDraw(p, 1, 1, c.w, c.h));
        EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
        EXPECT_EQ(before, Drawn());
        EXPECT_EQ(uCalls, Calls().size());
        EXPECT_EQ(64, p->anViewport[3]);
    }
}

TEST_F(FaceDrawTest, EyelidOptionDrawsFourPassesAndTheLidBlur)
{
    Make(true, false);
    for (s32 nPasses : {1, 4}) {
        // The grid is the same in both rounds; only the third parameter changes, switching the
        // lids from one pass to four.
        const FaceInitParams sGrid = {10, 10, nPasses == 4 ? 1 : 0};
        ASSERT_EQ(1, FaceInit(&m_sContext, &sGrid));
        // Ending the scene and presenting starts a new record of calls. Without it the second
        // round would also count the first round's calls, and the sizes in ExpectSequence would
        // differ.
        m_pDevice->EndScene();
        m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(plat::RESULT_OK, m_pDevice->BeginScene());
        ASSERT_EQ(1, FaceDraw(p, 0, 0, 128, 128));
        std::vector<s32> ids = {18, 17, 1, 2, 3, 4, 5, 19, 6, 7, 8, 9, 10, 20, 21, 30};
        // A pass runs through both lids and their blurs before the next begins, so ids repeat in
        // groups of four. That makes 16 + 4 + 3 = 23 calls with one pass and 16 + 16 + 3 = 35 with
        // four.
        for (s32 k = 0; k < nPasses; ++k) {
            ids.insert(ids.end(), {11, 24, 13, 25});
        }
        ids.insert(ids.end(), {0, 22, 23});
        ExpectSequence(ids);
    }
}

}  // namespace

namespace {

// The draw queries: the list follows the draw mode, the hook rectangle and
// pass kind read back as recorded, and ids outside 0..176 are refused.
TEST_F(FaceDrawTest, DrawQueriesReadTheRecords)
{
    Make(false, true);
    FaceSetDrawMode(p, 1);
    EXPECT_EQ(p->nDrawListCountA, FaceGetDrawListCount(p));
    EXPECT_EQ(p->anDrawListA, FaceGetDrawList(p));
    // Mode 0 stays set for the draw below; the hook modes 1 and 2 read back there belong to it.
    FaceSetDrawMode(p, 0);
    EXPECT_EQ(p->nDrawListCountB, FaceGetDrawListCount(p));
    EXPECT_EQ(p->anDrawListB, FaceGetDrawList(p));

    ASSERT_EQ(1, FaceDraw(p, 4, 8, 300, 200));
    // Starting from -1 shows that the query really wrote the zeros expected for the backdrop's x
    // and y.
    s32 x = -1, y = -1, w = -1, h = -1;
    EXPECT_EQ(2, FaceGetDrawHook(p, 176, &x, &y, &w, &h));
    EXPECT_EQ((std::vector<s32>{0, 0, 300, 200}), (std::vector<s32>{x, y, w, h}));
    // Outputs that are not wanted may be null; the return value is still the hook mode.
    EXPECT_EQ(1, FaceGetDrawHook(p, 171, &x, &y, nullptr, nullptr));
    EXPECT_EQ(4, x);
    EXPECT_EQ(8, y);
    EXPECT_EQ(1, FaceGetDrawPassKind(p, 175));
    // Id 31 stands for layer record 1, which this portrait lacks (it has 0, 2 and 5), so it is
    // neither drawn nor textured. Id 35 is record 5 and returns that layer's texture.
    EXPECT_EQ(0, FaceIsDrawn(p, 31));
    EXPECT_EQ(nullptr, FaceGetDrawMesh(p, 27));
    EXPECT_EQ(nullptr, FaceGetDrawTexture(p, 31));
    EXPECT_EQ(&m_aTexture[FACE_PART_SLOTS], FaceGetDrawTexture(p, 35));

    FaceGetLastError();
    for (const s32 id : {-1, FACE_DRAW_IDS}) {
        // 0 is also the answer for a valid id that was not drawn, and a valid hook mode, so the
        // error code is what tells a refusal apart.
        EXPECT_EQ(0, FaceIsDrawn(p, id));
        EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError()) << id;
        EXPECT_EQ(nullptr, FaceGetDrawMatrix(p, id));
        EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError()) << id;
        EXPECT_EQ(0, FaceGetDrawHook(p, id, &x, nullptr, nullptr, nullptr));
        EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError()) << id;
    }
    EXPECT_EQ(0, FaceGetDrawListCount(nullptr));
}

}  // namespace
