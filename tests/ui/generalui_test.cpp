// Layout players: binding and buffer sizing, playing with and without
// restart, follow-up words, attachments in the two draws, node queries and
// texture redirection.
#include "graphics/ctexture.h"
#include "graphics/kmd/cmodelinst.h"
#include "system/fixed_arena.h"
#include "ui/generalui.h"
#include "ui_fixture.h"

namespace {

// Runs GeneralUI players against a pack that SetUp builds from two elements, WIN and the local
// BIG. A test binds one or more players to the pack, picks clips with Play, steps them with Update
// or UpdateInstance, and then reads back frames, node positions, matrices or texture entries.
// Draws are judged by the shader constants that reach the recorder, so nothing is compared as
// pixels. The players are locals on the test's stack, and a test unbinds the ones it bound before
// they go out of scope.
class LayoutPlayer : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_pPack = LoadElements({Standard("WIN", 3), Big()});
        // A fatal failure inside SetUp makes GoogleTest skip the test body, so no test goes on to
        // bind a null pack.
        ASSERT_NE(m_pPack, nullptr);
    }
    // Six anchors under root; its one clip moves root only.
    static UiElementDesc Big()
    {
        UiElementDesc e("BIG");
        for (s32 k = 0; k < 6; ++k) {
            // Anchor k rests at x = k relative to root, so its position tells how far root has
            // moved: with root at 9, j_n5 must read 5 + 9 = 14.
            e.nodes.push_back({"j_n" + std::to_string(k), f32(k), 0, 0});
        }
        e.clips = {UiClipDesc(10, 0.0f, 9.0f)};
        return e;
    }
    // The false leaves the attachment matrices out, so the value comes from the clip's pose alone.
    static f32 RootX(GeneralUIBase& ui, s32 i) { return ui.GetNodePosition(i, "root", false).x; }
    // Take calls.size() before a draw and pass it here afterwards. The values of the shader
    // constant calls since then are joined into one list, so two draws compare equal only when
    // they upload the same numbers in the same order.
    std::vector<f32> VsConstantsSince(size_t uFrom) const
    {
        std::vector<f32> values;
        for (size_t k = uFrom; k < m_pRecorder->calls.size(); ++k) {
            if (m_pRecorder->calls[k].eCall == gfxtest::DeviceCall::VS_CONSTANT) {
                values.insert(values.end(), m_pRecorder->calls[k].data.begin(), m_pRecorder->calls[k].data.end());
            }
        }
        return values;
    }
    CatAssetInfo* m_pPack = nullptr;
};

TEST_F(LayoutPlayer, PlayWithRestartPosesAtOnceWithoutRestartAtTheNextUpdate)
{
    GeneralUI<1, 3> ui;
    ui.Bind(m_pPack, "WIN", true);
    ASSERT_TRUE(ui.IsBound());
    ui.Play(0, 0, false, true);
    EXPECT_EQ(ui.GetCurClip(0), 0);
    // Play with restart has already stepped one frame on from frame 0, so the frame reads 1 before
    // any Update.
    EXPECT_FLOAT_EQ(ui.GetInstance(0)->GetMotionFrame(0), 1.0f);
    for (s32 f = 0; f < 8; ++f) ui.Update(1.0f);
    const f32 fIn = RootX(ui, 0);
    EXPECT_GT(fIn, 1.5f) << "the in clip moves root towards x 2";

    ui.Play(0, 2, false, false);
    EXPECT_FLOAT_EQ(RootX(ui, 0), fIn) << "without restart the old pose stays until the update";
    ui.Update(1.0f);
    EXPECT_NEAR(RootX(ui, 0), 0.0f, 1e-4f) << "the out clip starts at x 0";

    // Moves root away from x 0 again. Otherwise the zero expected after the restarted out clip
    // could be left over from the checks above.
    ui.Play(0, 0, false, false);
    for (s32 f = 0; f < 8; ++f) ui.Update(1.0f);
    ui.Play(0, 2, false, true);
    EXPECT_NEAR(RootX(ui, 0), 0.0f, 1e-4f) << "with restart the new pose shows at once";
    EXPECT_FLOAT_EQ(ui.GetInstance(0)->GetMotionFrame(0), 1.0f);
    ui.Unbind();
}

TEST_F(LayoutPlayer, UpdateTakesFollowUpsWithRestartAndStopsAtNone)
{
    GeneralUI<3, 8> ui;
    ui.SetNextClip(0, 1, true);
    ui.SetNextClip(2, 5, false);  // names a clip without a motion: it plays and ends at once
    ui.Bind(m_pPack, "WIN", true);
    ui.Play(0, 0, false, true);
    ui.Play(1, 0, false, true);
    s32 iFrames = 0;
    // The bound of 40 turns a follow-up that is never taken into a failed assertion instead of an
    // endless loop.
    while (ui.GetCurClip(0) == 0 && iFrames < 40) {
        ui.Update(1.0f);
        ++iFrames;
    }
    ASSERT_EQ(ui.GetCurClip(0), 1) << "in once, then the loop";
    EXPECT_GE(iFrames, 8);
    EXPECT_EQ(ui.GetCurClip(1), 1) << "the follow-up belongs to the clip";
    EXPECT_FLOAT_EQ(ui.GetInstance(0)->GetMotionFrame(0), 1.0f) << "taken with restart";
    for (s32 f = 0; f < 100; ++f) {
        ui.Update(1.0f);
        ASSERT_FALSE(ui.IsClipEnd(0)) << "a looping clip never ends";
    }
    // Clip 2 has no follow-up word of its own once set to none.
    ui.SetNextClip(2, 0x7FFFFFFF, false);
    EXPECT_EQ(ui.GetFollowWord(2), UI_NO_FOLLOW);
    ui.Play(0, 2, false, true);
    for (s32 f = 0; f < 40; ++f) ui.Update(1.0f);
    EXPECT_EQ(ui.GetCurClip(0), 2);
    EXPECT_TRUE(ui.IsClipEnd(0)) << "stays on its last frame";

    // A follow-up naming a clip past B is never taken.
    GeneralUI<1, 3> small;
    // A player with three clips accepts 0 to 2, so the word 7 has no target and clip 2 stays
    // current after it has run out.
    small.SetNextClip(2, 7, true);
    small.Bind(m_pPack, "WIN", true);
    small.Play(0, 2, false, true);
    for (s32 f = 0; f < 40; ++f) small.Update(1.0f);
    EXPECT_EQ(small.GetCurClip(0), 2);
    small.Unbind();
    ui.Unbind();
}

TEST_F(LayoutPlayer, UpdateInstanceTakesTheFollowUpWithoutRestart)
{
    GeneralUI<1, 3> byUpdate;
    GeneralUI<1, 3> byInstance;
    for (GeneralUI<1, 3>* p : {&byUpdate, &byInstance}) {
        p->SetNextClip(0, 1, true);
        p->Bind(m_pPack, "WIN", true);
        p->Play(0, 0, false, false);
    }
    // Both loops stop on the very step that takes the follow-up, so the frames compared below
    // belong to the change itself. Update obeys the word's restart flag and lands on 0 + 1 = 1,
    // while UpdateInstance ignores it and lands on 0 + 0.5 = 0.5.
    for (s32 f = 0; f < 60 && byUpdate.GetCurClip(0) == 0; ++f) byUpdate.Update(0.5f);
    for (s32 f = 0; f < 60 && byInstance.GetCurClip(0) == 0; ++f) byInstance.UpdateInstance(0, 0.5f);
    ASSERT_EQ(byUpdate.GetCurClip(0), 1);
    ASSERT_EQ(byInstance.GetCurClip(0), 1);
    EXPECT_FLOAT_EQ(byUpdate.GetInstance(0)->GetMotionFrame(0), 1.0f) << "restart: frame 0, then one frame";
    EXPECT_FLOAT_EQ(byInstance.GetInstance(0)->GetMotionFrame(0), 0.5f) << "no restart: frame 0, then dt";
    // An instance that never played has no follow-up.
    GeneralUI<1, 3> idle;
    idle.SetNextClip(0, 1, true);
    idle.Bind(m_pPack, "WIN", true);
    // Before the first Play the current clip is -1, which names no follow-up word. UpdateInstance
    // has to leave it at -1 although clip 0 has a word set.
    idle.UpdateInstance(0, 1.0f);
    EXPECT_EQ(idle.GetCurClip(0), -1);
    for (GeneralUI<1, 3>* p : {&byUpdate, &byInstance, &idle}) p->Unbind();
}

TEST_F(LayoutPlayer, DrawUsesTheProductOfBothAttachmentsDrawInstanceTheFirstAlone)
{
    GeneralUI<1, 3> ui;
    ui.Bind(m_pPack, "WIN", true);
    ui.Play(0, 1, true, true);
    Matrix44 first;
    Matrix44 second;
    Mat44Translation(&first, 100.0f, 0.0f, 0.0f);
    Mat44ScalingUniform(&second, 2.0f);
    ui.SetAttachMatrix(0, &first);
    // The second attachment comes only with a node of another player.
    GeneralUI<1, 3> host;
    host.Bind(m_pPack, "WIN", true);
    host.SetAttachMatrix(0, &second);
    // Replaces both attachments of ui: the first becomes host's world matrix of j_main, the second
    // the matrix host itself is attached to. Hence host needs its own attachment beforehand, and
    // the first has to be set again below.
    ui.AttachToNodeOf(&host, 0, "j_main", 0);
    ASSERT_EQ(ui.GetAttachMatrix(0), host.GetNodeWorldMatrix(0, "j_main"));
    ASSERT_EQ(ui.GetSecondAttachment(0), &second);
    ui.SetAttachMatrix(0, &first);  // the second stays

    Matrix44 view;
    Matrix44 projection;
    GetCommonUi().GetViewMatrix(&view);
    GetCommonUi().GetProjMatrix(&projection);
    Matrix44 product;
    // Vectors are rows here, so the left factor acts first: scale, then move. A node at x = 3
    // lands at 3 * 2 + 100 = 106; with the factors swapped it would land at (3 + 100) * 2 = 206.
    Mat44Multiply(&product, second, first);
    CModelInst* pInst = ui.GetInstance(0);

    size_t k = m_pRecorder->calls.size();
    ui.Draw();
    const std::vector<f32> drawn = VsConstantsSince(k);
    k = m_pRecorder->calls.size();
    // Draws the same instance directly with the expected matrix as a reference. The call index is
    // taken anew before it, so the list holds this draw's constants alone.
    pInst->DrawWithTextureList(view, projection, product, nullptr, nullptr, false, true);
    EXPECT_EQ(drawn, VsConstantsSince(k)) << "second x first";

    k = m_pRecorder->calls.size();
    ui.DrawInstance(0);
    const std::vector<f32> single = VsConstantsSince(k);
    k = m_pRecorder->calls.size();
    pInst->DrawWithTextureList(view, projection, first, nullptr, nullptr, false, true);
    EXPECT_EQ(single, VsConstantsSince(k)) << "the first alone";
    // Shows that the two placements really upload different constants; if they did not, the two
    // comparisons above could not tell the product from the first matrix.
    EXPECT_NE(drawn, single);

    // Node positions go through the attachments when asked.
    const Vector4 plain = ui.GetNodePosition(0, "j_main", false);
    const Vector4 placed = ui.GetNodePosition(0, "j_main", true);
    EXPECT_NEAR(placed.x, plain.x * 2.0f + 100.0f, 1e-3f);
    // The player holds the address of first and not a copy, so the move is written into the test's
    // own matrix: 100 + 5 = 105.
    ui.MoveAttachment(0, 5.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(first.row[3].x, 105.0f);
    ui.Detach(0);
    EXPECT_EQ(ui.GetAttachMatrix(0), nullptr);
    EXPECT_EQ(ui.GetSecondAttachment(0), nullptr);
    ui.Unbind();
    host.Unbind();
}

TEST_F(LayoutPlayer, BuffersHoldTheLargerOfNodesAndJointsAndGoBackOnUnbind)
{
    // Block counts are compared with this starting value, so blocks that were already in the arena
    // do not matter.
    const size_t uBase = ArenaBlocks(0);
    // All clips bound by hand: the clips count one joint, the model has seven nodes.
    GeneralUI<1, 3> ui;
    for (s32 j = 0; j < 3; ++j) ui.SetClipSource(j, UI_BY_HAND);
    ui.Bind(m_pPack, "BIG", true);
    ASSERT_TRUE(ui.GetInstance(0)->IsBound());
    // Root and six anchors make seven nodes against the one joint of the clips, so the buffer is
    // sized for max(7, 1) = 7. Going by the clips alone would leave room for a single node.
    EXPECT_EQ(ui.GetNodeBufferSize(0), CalcModelInstBufSize(7));
    EXPECT_EQ(ArenaBlocks(0), uBase + 1);
    ui.SetClip(0, CatFindMotion(m_pPack, "BIG", 0), nullptr);
    ui.Play(0, 0, false, true);
    // Twelve steps run past the end of the ten-frame clip, so root rests on its last value, 9.
    for (s32 f = 0; f < 12; ++f) ui.Update(1.0f);
    EXPECT_NEAR(RootX(ui, 0), 9.0f, 1e-3f);
    EXPECT_NEAR(ui.GetNodePosition(0, "j_n5", false).x, 14.0f, 1e-3f);
    ui.Draw();

    // Sources and the arena are frozen while bound.
    ui.SetInstanceSource(0, 2);
    ui.SetMemArea(3);
    EXPECT_EQ(ui.GetInstanceSource(0), -1);
    EXPECT_EQ(ui.GetMemArea(), 0);
    ui.Unbind();
    EXPECT_EQ(ArenaBlocks(0), uBase);
    EXPECT_FALSE(ui.IsBound());
    // Unbind also drops the by-hand marks set at the top, so they must be set again before the
    // next binding by hand.
    EXPECT_EQ(ui.GetClipSource(0), -1);
    EXPECT_EQ(ui.GetClipMotion(0), nullptr);

    // Hand binding only where the source says so; ShareFrom binds those.
    GeneralUI<1, 3> source;
    source.Bind(m_pPack, "WIN", true);
    GeneralUI<1, 3> shared;
    shared.BindInstance(0, source.GetInstance(0)->GetModel(), nullptr, 1, true);
    shared.SetClip(0, source.GetClipMotion(0), nullptr);
    EXPECT_FALSE(shared.IsBound()) << "parts not marked by hand";
    shared.SetInstanceSource(0, UI_BY_HAND);
    shared.SetClipSource(0, UI_BY_HAND);
    shared.ShareFrom(0, 0, &source, 0, 0, 1, 1, true);
    EXPECT_TRUE(shared.IsBound());
    EXPECT_EQ(shared.GetInstance(0)->GetModel(), source.GetInstance(0)->GetModel());
    EXPECT_EQ(shared.GetClipMotion(0), source.GetClipMotion(0));
    // The shared player uses the same model and motion pointers as source, so it lets go of them
    // first.
    shared.Unbind();
    source.Unbind();
}

TEST_F(LayoutPlayer, IndexesAndNodesOutOfRangeAreIgnored)
{
    GeneralUI<1, 3> ui;
    ui.Bind(m_pPack, "WIN", true);
    // With one instance and three clips the valid indexes are 0 and 0 to 2. These calls try one
    // past the end of both ranges and then -1, and none may start a clip.
    ui.Play(1, 0, false, true);
    ui.Play(0, 3, false, true);
    ui.Play(-1, -1, true, true);
    EXPECT_EQ(ui.GetCurClip(0), -1);
    ui.UpdateInstance(4, 1.0f);
    ui.DrawInstance(-2);
    ui.SetNextClip(3, 0, true);
    EXPECT_EQ(ui.GetInstance(1), nullptr);
    EXPECT_EQ(ui.GetClipMotion(3), nullptr);
    EXPECT_EQ(ui.MoveNode(0, "no_such_node", 1, 1, 1), -1);
    EXPECT_EQ(ui.MoveNode(3, "root", 1, 1, 1), -1);
    EXPECT_EQ(ui.GetNodeWorldMatrix(0, "no_such_node"), nullptr);
    EXPECT_EQ(ui.GetNodeSkinMatrix(0, nullptr), nullptr);
    const Vector4 v = ui.GetNodeScale(0, "no_such_node");
    EXPECT_EQ(v.x + v.y + v.z + v.w, 0.0f);
    ui.SetNodeScale(0, "no_such_node", 2, 2, 2);
    ui.AttachToNode(5, "root", 0);
    EXPECT_EQ(ui.GetAttachMatrix(0), nullptr);
    EXPECT_EQ(ui.MoveNode(0, "j_main", 1, 0, 0), -1) << "no skinning buffer before the first update";
    ui.Update(1.0f);
    const f32 fX = ui.GetNodeSkinPosition(0, "j_main").x;
    // Answers 0 on success and shifts the matrix that is already in the skinning buffer, so the
    // new x shows without another Update.
    EXPECT_EQ(ui.MoveNode(0, "j_main", 1, 0, 0), 0);
    EXPECT_FLOAT_EQ(ui.GetNodeSkinPosition(0, "j_main").x, fX + 1.0f);
    ui.Unbind();
}

TEST_F(LayoutPlayer, TextureRedirectionRoundTrips)
{
    GeneralUI<1, 3> ui;
    ui.Bind(m_pPack, "WIN", true);
    CTexture* pSet = ui.GetInstance(0)->GetTexture();
    ASSERT_NE(pSet, nullptr);
    // Entries 0 to 2 are used below, so a smaller set has to end the test here.
    ASSERT_GE(pSet->GetCount(), 3);
    TextureEntry* p0 = pSet->GetEntry(0);
    TextureEntry* p1 = pSet->GetEntry(1);
    TextureEntry* p2 = pSet->GetEntry(2);

    ui.SwapTextures(0, 1, 2);
    EXPECT_EQ(pSet->GetEntry(1), p2);
    EXPECT_EQ(pSet->GetEntry(2), p1);
    ui.SwapTextures(0, 1, 2);
    EXPECT_EQ(pSet->GetEntry(1), p1);

    // The call returns the entry it displaced, and the caller must keep it to undo the change.
    // Until then entries 0 and 2 hold the same pointer.
    TextureEntry* pBefore = ui.CopyTextureEntry(0, 0, pSet, 2);
    EXPECT_EQ(pBefore, p0);
    EXPECT_EQ(pSet->GetEntry(0), p2);
    EXPECT_EQ(ui.ReplaceTextureEntry(0, 0, pBefore), p2);
    EXPECT_EQ(pSet->GetEntry(0), p0) << "restored";
    EXPECT_EQ(ui.ReplaceTextureEntry(0, 99, p1), nullptr);
    ui.Unbind();
}

}  // namespace
