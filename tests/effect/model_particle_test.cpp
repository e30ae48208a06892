// Model particle emitters (node type 6): the orientation variant choice and
// stages, the node's stage bindings, the kind's measure, model block and
// requests, and the model draw loops inside a running instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect/emitter/bm3_model_particle_bindings.h"
#include "effect/emitter/bm3_model_particle_kind.h"
#include "effect/emitter/bm3_model_particle_node.h"
#include "effect/emitter/bm3_model_particle_orient.h"
#include "effect/emitter/bm3_sprite_kind.h"
#include "effect/runtime/bm3_name_key.h"
#include "effect/runtime/bm3_root.h"
#include "effect/runtime/bm3_shader_bank.h"
#include "effect/stage/bm3_draw_loop_model.h"
#include "runtime_fixture.h"
#include "tools/demo_effect_pack_writer.h"
#include "tools/effect_file_writer.h"

namespace {

using M9 = std::array<f32, 9>;

// Checks model particle emitters from single stages up to whole instances. The first tests call
// orientation stages on hand-filled contexts and compare the 3 x 3 basis they write. The next
// write a one-node effect file and check which node fields the stage tables read and how many
// stages and slot bytes they ask for. The kind tests then measure a node, set it up in two memory
// areas and inspect the resource requests. Finally the draw loops run inside a real instance and
// over a node state built by hand, where their records can be read directly.
void ExpectBasis(const f32* pBasis, const M9& expected, const char* pszWhat)
{
    for (u32 i = 0; i < 9; ++i) {
        EXPECT_NEAR(pBasis[i], expected[i], 1e-5f) << pszWhat << " element " << i;
    }
}

// A draw context for one particle at the origin: size 1, no rotation,
// identity owner frame and scale, the camera's frame the identity at camPos.
struct OrientFixture {
    Bm3DrawContext pass{};
    Bm3StageDrawContext c{};
    f32 afParentMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    f32 afParentScale[3] = {1, 1, 1};
    f32 afSlot[6] = {};
    // The context points at arrays inside this same object, so a fixture must be used where it was
    // built; a copy would still refer to the original's arrays.
    explicit OrientFixture(const f32 afCamera[3])
    {
        for (u32 i = 0; i < 16; ++i) {
            pass.afInverseView[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        }
        // Twelve bytes are three floats. The camera position goes into the fourth row of the
        // inverse view matrix and also into afEye, so viewer and eye agree unless a test
        // overwrites one of them.
        std::memcpy(&pass.afInverseView[12], afCamera, 12);
        c.pTarget = &pass;
        c.pfParentMatrix = afParentMatrix;
        c.pfParentScale = afParentScale;
        c.pData = reinterpret_cast<u8*>(afSlot);
        for (f32& f : c.afSize) f = 1.0f;
        std::memcpy(c.afEye, afCamera, 12);
    }
    // Fills the second half of the motion slot. Floats 0 to 2 are the previous position and 3 to 5
    // the direction of motion, which the align stages read.
    void Direction(f32 x, f32 y, f32 z)
    {
        afSlot[3] = x;
        afSlot[4] = y;
        afSlot[5] = z;
    }
};

TEST(ModelOrientation, VariantChoiceFromModeTargetAndFlags)
{
    struct Case {
        u32 uMode, uTarget;
        bool bA, bB;
        u32 uVariant;
    };
    // Modes 0, 1 and 3 ignore the flags. Mode 2 starts at variant 5 for target 1 and at 7 for the
    // other targets tried, and a set flag moves it one up. Modes 4 and 5 start at 10 and 13, add 1
    // for flag A and 2 for flag B, and A wins when both are set. Modes from 6 up give variant 0,
    // which has no draw stage.
    const Case cases[] = {
        {0, 0, false, false, 3}, {0, 0, true, true, 3},  {1, 0, true, false, 1},  {2, 1, false, false, 5},
        {2, 1, false, true, 6},  {2, 1, true, false, 6}, {2, 0, false, false, 7}, {2, 7, true, false, 8},
        {3, 0, true, true, 9},   {4, 0, false, false, 10}, {4, 0, true, false, 11}, {4, 0, false, true, 12},
        {4, 0, true, true, 11},  {5, 0, false, false, 13}, {5, 0, true, false, 14}, {5, 0, false, true, 15},
        {5, 0, true, true, 14},  {6, 0, false, false, 0},  {0xFFFFFFFF, 1, true, true, 0},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(Bm3ModelOrientVariantOf(k.uMode, k.uTarget, k.bA, k.bB), k.uVariant)
            << "mode " << k.uMode << " target " << k.uTarget << " flags " << k.bA << k.bB;
        const u32 v = k.uVariant;
        EXPECT_EQ(Bm3ModelOrientDrawStage(v) != nullptr, v != 0);
        // Variants 10 to 15 are the ones that follow the particle's motion and therefore need a
        // slot to remember its last position.
        EXPECT_EQ(Bm3ModelOrientHasMotion(v), v >= 10 && v <= 15);
    }
}

TEST(ModelOrientation, EulerTakesSizeThroughTheOwnerFrame)
{
    const f32 cam[3] = {0, 0, 10};
    OrientFixture f(cam);
    // Three different sizes show that each one scales its own row of the basis.
    f.c.afSize[0] = 1.0f;
    f.c.afSize[1] = 2.0f;
    f.c.afSize[2] = 3.0f;
    Bm3StageApplyModelEuler(&f.c);
    ExpectBasis(f.c.afBasis, {1, 0, 0, 0, 2, 0, 0, 0, 3}, "diag");
    // E = Rz Rx Ry: a quarter turn about x alone sends y to z.
    f.c.afRotation[0] = 1.5707964f;
    Bm3StageApplyModelEuler(&f.c);
    // Row 1, of length 2, turns from y to z, and row 2, of length 3, turns from z to -y.
    ExpectBasis(f.c.afBasis, {1, 0, 0, 0, 0, 2, 0, -3, 0}, "x turn");
    // Z first, then X: rows of Rz(90) Rx(90) for row vectors.
    f.c.afSize[1] = f.c.afSize[2] = 1.0f;
    // The quarter turn about x is still set. Row 0 goes from x to y by the z turn and on to z by
    // the x turn, giving (0, 0, 1). In the opposite order it would end at (0, 1, 0).
    f.c.afRotation[2] = 1.5707964f;
    Bm3StageApplyModelEuler(&f.c);
    ExpectBasis(f.c.afBasis, {0, 0, 1, -1, 0, 0, 0, -1, 0}, "z then x");
}

// Each draw stage with axis-aligned inputs.
TEST(ModelOrientation, EveryDrawStageOnAxisAlignedInputs)
{
    struct Case {
        const char* pszName;
        Bm3StageFunc stage;
        f32 afCamera[3];
        f32 afEye[3];
        f32 afDir[3];
        M9 expected;
    };
    const M9 I = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Rows are the model's axes. In the plain facing and axial cases row 2 points at the viewer:
    // an eye at (10, 0, 0) gives (1, 0, 0). In the world-up cases with a viewer at (0, 0, 10) it
    // points away, (0, 0, -1). In the align cases row 1 takes the direction of motion, so moving
    // along x gives (1, 0, 0) there.
    const Case cases[] = {
        {"euler", Bm3StageApplyModelEuler, {0, 0, 10}, {0, 0, 10}, {}, I},
        {"billboard", Bm3StageApplyModelBillboard, {0, 0, 10}, {0, 0, 10}, {}, I},
        {"face camera", Bm3StageApplyModelFaceCamera, {0, 0, 10}, {10, 0, 0}, {}, I},
        {"face eye", Bm3StageApplyModelFaceEye, {0, 0, 10}, {10, 0, 0}, {}, {0, 0, -1, 0, 1, 0, 1, 0, 0}},
        {"face camera world up", Bm3StageApplyModelFaceCameraWorldUp, {0, 0, 10}, {}, {},
         {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
        {"camera below: world up identity", Bm3StageApplyModelFaceCameraWorldUp, {0, -10, 0}, {}, {}, I},
        {"face eye world up", Bm3StageApplyModelFaceEyeWorldUp, {5, 5, 5}, {0, 0, 10}, {},
         {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
        {"axial", Bm3StageApplyModelAxial, {10, 0, 0}, {}, {}, {0, 0, -1, 0, 1, 0, 1, 0, 0}},
        {"align", Bm3StageApplyModelAlign, {0, 0, 10}, {}, {1, 0, 0}, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
        {"align up keeps the frame", Bm3StageApplyModelAlign, {0, 0, 10}, {}, {0, 1, 0}, I},
        {"align down negates rows 0 and 1", Bm3StageApplyModelAlign, {0, 0, 10}, {}, {0, -1, 0},
         {-1, 0, 0, 0, -1, 0, 0, 0, 1}},
        {"align world", Bm3StageApplyModelAlignWorld, {0, 0, 10}, {}, {1, 0, 0}, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
        {"align world down: half turn about z", Bm3StageApplyModelAlignWorld, {0, 0, 10}, {}, {0, -1, 0},
         {-1, 0, 0, 0, -1, 0, 0, 0, 1}},
        {"align world xyz", Bm3StageApplyModelAlignWorldXyz, {0, 0, 10}, {}, {1, 0, 0},
         {0, -1, 0, 1, 0, 0, 0, 0, 1}},
        {"align axial", Bm3StageApplyModelAlignAxial, {0, 0, 10}, {}, {1, 0, 0}, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
        {"align twist", Bm3StageApplyModelAlignTwist, {0, 10, 0}, {}, {1, 0, 0}, {0, 0, 1, 1, 0, 0, 0, 1, 0}},
        {"align twist xyz", Bm3StageApplyModelAlignTwistXyz, {0, 10, 0}, {}, {1, 0, 0},
         {0, 0, 1, 1, 0, 0, 0, 1, 0}},
    };
    for (const Case& k : cases) {
        OrientFixture f(k.afCamera);
        // The fixture has set the eye to the camera position. Overwriting it lets camera and eye
        // differ, which tells the camera stages from the eye stages: with the camera on z and the
        // eye on x, only one of the two answers can be right.
        std::memcpy(f.c.afEye, k.afEye, 12);
        f.Direction(k.afDir[0], k.afDir[1], k.afDir[2]);
        k.stage(&f.c);
        ExpectBasis(f.c.afBasis, k.expected, k.pszName);
        const bool bMotion = k.afDir[0] != 0.0f || k.afDir[1] != 0.0f || k.afDir[2] != 0.0f;
        // Cases with a direction are the motion stages and must move the cursor past their slot.
        // The others own no slot data and must leave the cursor at 0.
        EXPECT_EQ(f.c.uCursor, bMotion ? BM3_MODEL_MOTION_SLOT_BYTES : 0u) << k.pszName;
    }
}

TEST(ModelOrientation, DegenerateInputsHideTheModel)
{
    const f32 cam[3] = {0, 0, 10};
    // A particle that has not moved: every motion variant writes a zero basis.
    for (u32 v = 10; v <= 15; ++v) {
        OrientFixture f(cam);
        // Values other than zero beforehand prove that the stage writes the zeros itself and does
        // not merely leave the basis alone.
        std::fill(std::begin(f.c.afBasis), std::end(f.c.afBasis), 7.0f);
        // A direction of length 5e-7 is not exactly zero but still counts as not having moved, so
        // the stages compare against a small threshold.
        f.Direction(0.0f, 5e-7f, 0.0f);
        Bm3ModelOrientDrawStage(v)(&f.c);
        ExpectBasis(f.c.afBasis, {}, "unmoved");
        // Hiding the model does not excuse the stage from consuming its slot; a stage after it
        // would otherwise read the wrong bytes.
        EXPECT_EQ(f.c.uCursor, BM3_MODEL_MOTION_SLOT_BYTES);
    }
    // The particle at the camera: no direction to face, zero basis.
    const f32 origin[3] = {0, 0, 0};
    OrientFixture f(origin);
    Bm3StageApplyModelFaceCamera(&f.c);
    ExpectBasis(f.c.afBasis, {}, "at the camera");
    // Size 0 (no scale stage) gives a zero basis in every variant.
    OrientFixture g(cam);
    std::memset(g.c.afSize, 0, sizeof(g.c.afSize));
    Bm3StageApplyModelEuler(&g.c);
    ExpectBasis(g.c.afBasis, {}, "size 0");
}

TEST(ModelOrientation, MotionSlotKeepsThePreviousWorldPositionAndDirection)
{
    // The nines would remain visible in a float that the init stage failed to write.
    f32 afSlot[6] = {9, 9, 9, 9, 9, 9};
    const f32 afPos[3] = {1, 2, 3}, afRot[4] = {0, 0, 0, 1}, afScale[3] = {2, 2, 2};
    Bm3StageInitContext i{};
    i.pData = reinterpret_cast<u8*>(afSlot);
    i.pfEmitterPos = afPos;
    i.pfEmitterRot = afRot;
    i.pfEmitterScale = afScale;
    i.afStartPos[0] = 1.0f;
    Bm3StageInitModelMotion(&i);
    EXPECT_EQ(i.uCursor, 24u);
    // The start position (1, 0, 0) is scaled by 2 and added to the emitter's (1, 2, 3), giving (3,
    // 2, 3). The direction starts at zero, so a particle that is drawn before it moves is hidden.
    const f32 afBorn[6] = {3, 2, 3, 0, 0, 0};
    for (u32 k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(afSlot[k], afBorn[k]) << k;

    Bm3StageUpdateContext u{};
    u.pData = reinterpret_cast<u8*>(afSlot);
    u.afPosition[0] = 3.0f;
    u.afPosition[1] = 6.0f;
    u.afPosition[2] = 3.0f;
    Bm3StageStepModelMotion(&u);
    EXPECT_EQ(u.uCursor, 24u);
    // The particle went from (3, 2, 3) to (3, 6, 3). The offset (0, 4, 0) is normalised to (0, 1,
    // 0), and the new position replaces the stored one for the next step.
    const f32 afMoved[6] = {3, 6, 3, 0, 1, 0};
    for (u32 k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(afSlot[k], afMoved[k]) << k;
    // The cursor goes back to 0 so that the same slot is stepped again. The position is unchanged,
    // so the direction falls back to zero instead of keeping the last one.
    u.uCursor = 0;
    Bm3StageStepModelMotion(&u);
    for (u32 k = 3; k < 6; ++k) EXPECT_EQ(afSlot[k], 0.0f) << "not moved";

    // Turned by the emitter's quaternion as the motion modules turn: this
    // quarter turn about z takes the scaled start (2, 0, 0) to (0, -2, 0).
    const f32 afQuarter[4] = {0, 0, 0.70710677f, 0.70710677f};
    i.pfEmitterRot = afQuarter;
    i.uCursor = 0;
    Bm3StageInitModelMotion(&i);
    // The turned offset (0, -2, 0) is added to the emitter position (1, 2, 3).
    const f32 afTurned[3] = {1, 0, 3};
    for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(afSlot[k], afTurned[k], 1e-5f) << k;
}

// ---- The node's tables ----

struct OneModelNode {
    explicit OneModelNode(const std::function<void(Bm3NodeDesc&)>& fill, u8 uFlagA = 0, u8 uFlagB = 0)
    {
        Bm3FileDesc d;
        d.uStepModeA = uFlagA;
        d.uStepModeB = uFlagB;
        fill(d.root.AddChild(BM3_NODE_MESH));
        image = WriteBm3File(d);
        file.Attach(image.data(), image.size());
        // An ASSERT cannot be used in a constructor, since it returns from the function with a
        // value-less return that only void functions allow; a failure is recorded and construction
        // goes on.
        EXPECT_TRUE(file.Relocate());
        pNode = file.GetNode(1);
        // The iterator keeps the address of this object's own file member. The object therefore
        // has to be built where it will live; returning it straight from a lambda is fine because
        // the result is constructed in place.
        it = Bm3AffectorIterator{&file, pNode, pNode->uChildCount, uFlagA, uFlagB};
    }
    std::vector<u8> image;
    CBm3File file;
    const Bm3FileNode* pNode = nullptr;
    Bm3AffectorIterator it{};
};

// Each table reads its own node fields: a random init stage with range 0
// stores the base, so the slot shows which field the binding passed.
TEST(ModelBindings, InitStagesReadTheirNodeFields)
{
    struct Case {
        const char* pszName;
        Bm3ModuleFamily eFamily;
        u32 uLayer;
        u32 uSelector;
        u32 uMode;
        u32 uBase;          // first float of the base; its next floats follow
        u32 uFloats;        // floats the slot starts with
        f32 fFactor;        // slot value per field value (degrees to radians)
    };
    // Layer 1's selector words follow layer 0's at a fixed distance, while the colour, alpha and
    // UV values have a separate constant for each layer in the table below.
    const u32 l1 = BM3_MODEL_LAYER0 + BM3_MODEL_LAYER_STEP;
    const Case cases[] = {
        {"rotation", BM3_FAMILY_ROT, 0, BM3_MODEL_ROT_MODE, 1, BM3_MODEL_ROT_PARAMS, 3, 0.017453292f},
        {"scale", BM3_FAMILY_SCALE, 0, BM3_MODEL_SCALE_MODE, 2, BM3_MODEL_SCALE_PARAMS, 3, 1.0f},
        {"uniform scale", BM3_FAMILY_SCALE, 0, BM3_MODEL_SCALE_MODE, 16, BM3_MODEL_SCALE_PARAMS, 1, 1.0f},
        {"alpha", BM3_FAMILY_ALPHA, 0, BM3_MODEL_ALPHA_MODE, 2, BM3_MODEL_ALPHA_BASE, 1, 1.0f},
        {"colour", BM3_FAMILY_COLOR, 0, BM3_MODEL_COLOR_MODE, 1, BM3_MODEL_COLOR_BASE, 3, 1.0f},
        {"layer 0 colour", BM3_FAMILY_LAYER_COLOR, 0, BM3_MODEL_LAYER0 + BM3_MODEL_LAYER_COLOR_MODE, 1,
         BM3_MODEL_LAYER0_COLOR_BASE, 3, 1.0f},
        {"layer 1 colour", BM3_FAMILY_LAYER_COLOR, 1, l1 + BM3_MODEL_LAYER_COLOR_MODE, 1,
         BM3_MODEL_LAYER1_COLOR_BASE, 3, 1.0f},
        {"layer 0 alpha", BM3_FAMILY_LAYER_ALPHA, 0, BM3_MODEL_LAYER0 + BM3_MODEL_LAYER_ALPHA_MODE, 1,
         BM3_MODEL_LAYER0_ALPHA_BASE, 1, 1.0f},
        {"layer 1 alpha", BM3_FAMILY_LAYER_ALPHA, 1, l1 + BM3_MODEL_LAYER_ALPHA_MODE, 1,
         BM3_MODEL_LAYER1_ALPHA_BASE, 1, 1.0f},
        {"layer 0 uv translation", BM3_FAMILY_UV_TRANS, 0, BM3_MODEL_LAYER0 + BM3_MODEL_LAYER_UV_TRANS_MODE, 1,
         BM3_MODEL_LAYER0_UV_TRANS, 3, 1.0f},
        {"layer 1 uv translation", BM3_FAMILY_UV_TRANS, 1, l1 + BM3_MODEL_LAYER_UV_TRANS_MODE, 1,
         BM3_MODEL_LAYER1_UV_TRANS, 3, 1.0f},
        {"layer 1 uv scale", BM3_FAMILY_UV_SCALE, 1, l1 + BM3_MODEL_LAYER_UV_SCALE_MODE, 1,
         BM3_MODEL_LAYER1_UV_SCALE, 3, 1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pszName);
        const OneModelNode n([&](Bm3NodeDesc& d) {
            d.SetU32(k.uSelector, k.uMode);
            // Writes 0.25, 0.375 and 0.5 and leaves the random range at zero, so the seed has no
            // influence. The values differ from each other so that swapped components show up. For
            // the rotation case 0.25 degrees must arrive as about 0.00436 radians.
            for (u32 i = 0; i < k.uFloats; ++i) d.SetF32(k.uBase + 4 * i, 0.25f + 0.125f * static_cast<f32>(i));
        });
        // Selected through the kind's own lookup: the stage sits in the init list.
        const Bm3ModuleMode* pMode =
            Bm3GetModuleMode(Bm3GetLayerModuleTable(BM3_NODE_MESH, k.eFamily, k.uLayer), k.uMode);
        ASSERT_NE(pMode, nullptr);
        ASSERT_NE(pMode->aStage[BM3_PHASE_INIT], nullptr);
        f32 afSlot[12] = {};
        Bm3Rand rand{};
        Bm3RandSeed(&rand, 7);
        Bm3StageInitContext c{};
        c.pData = reinterpret_cast<u8*>(afSlot);
        c.pFile = &n.file;
        c.pNode = n.pNode;
        c.pRandom = &rand;
        pMode->aStage[BM3_PHASE_INIT](&c);
        // The bytes a stage consumes must equal the size its table entry announces, because the
        // slot is sized from the table.
        EXPECT_EQ(c.uCursor, pMode->uSlotBytes);
        for (u32 i = 0; i < k.uFloats; ++i) {
            EXPECT_NEAR(afSlot[i], (0.25f + 0.125f * static_cast<f32>(i)) * k.fFactor, 1e-6f) << i;
        }
    }
}

// The grid stages of layer 1 read layer 1's duration scale, frames per cell
// and random start, 44 bytes after layer 0's: layer 1's stage over fields
// written for layer 1 matches layer 0's stage over the same fields at layer
// 0, and ignores layer 0's fields.
TEST(ModelBindings, LayerOneGridStagesReadLayerOneFields)
{
    auto Node = [](u32 uLayerOffset) {
        return OneModelNode([=](Bm3NodeDesc& d) {
            // Both layers select the grid, but the remaining fields are written for one layer
            // only. A stage that reads the other layer's fields then finds them unset.
            for (u32 l = 0; l < 2; ++l) d.SetU32(BM3_MODEL_LAYER0 + l * BM3_MODEL_LAYER_STEP, 4);  // 2 x 2 grid
            d.SetU32(uLayerOffset + BM3_MODEL_LAYER_DURATION_SCALE, 3);
            d.SetU32(uLayerOffset + BM3_MODEL_LAYER_RANDOM_START, 5);
            d.SetU32(uLayerOffset + BM3_MODEL_LAYER_FRAMES_PER_CELL, 2);
        });
    };
    const OneModelNode at0 = Node(BM3_MODEL_LAYER0);
    const OneModelNode at1 = Node(BM3_MODEL_LAYER0 + BM3_MODEL_LAYER_STEP);
    auto Run = [](const OneModelNode& n, u32 uLayer, u32 uSeed) {
        const Bm3ModuleMode* pMode =
            Bm3GetModuleMode(Bm3GetLayerModuleTable(BM3_NODE_MESH, BM3_FAMILY_UV_ANIM, uLayer), 4);
        std::array<f32, 2> slot{};
        if (pMode == nullptr || pMode->aStage[BM3_PHASE_INIT] == nullptr) {
            // The lambda returns a value, so ASSERT is not available; the failure is added by hand
            // and a zero slot returned, which avoids calling a null stage.
            ADD_FAILURE() << "no grid stage for layer " << uLayer;
            return slot;
        }
        Bm3Rand rand{};
        Bm3RandSeed(&rand, uSeed);
        Bm3StageInitContext c{};
        c.pData = reinterpret_cast<u8*>(slot.data());
        c.pFile = &n.file;
        c.pNode = n.pNode;
        c.pRandom = &rand;
        pMode->aStage[BM3_PHASE_INIT](&c);
        return slot;
    };
    bool bDiffers = false;
    for (u32 uSeed = 1; uSeed < 20; ++uSeed) {
        // The same seed yields the same random numbers, so equal slots mean that both layers saw
        // equal fields.
        EXPECT_EQ(Run(at1, 1, uSeed), Run(at0, 0, uSeed)) << "seed " << uSeed;
        const OneModelNode empty([](Bm3NodeDesc& d) { d.SetU32(BM3_MODEL_LAYER0 + BM3_MODEL_LAYER_STEP, 4); });
        // Here only layer 0's fields are filled in, and layer 1 must behave as if nothing had been
        // written.
        EXPECT_EQ(Run(at0, 1, uSeed), Run(empty, 1, uSeed)) << "seed " << uSeed;
        // Guards the two comparisons above: they would also hold for a stage that read none of
        // these fields, so at least one seed has to give a different slot.
        bDiffers = bDiffers || Run(at1, 1, uSeed) != Run(empty, 1, uSeed);
    }
    EXPECT_TRUE(bDiffers) << "the fields never changed the stage's result";
}

TEST(ModelBindings, UvMatrixModeFromTheLayerSourceModes)
{
    struct Case {
        bool t, r, s;
        u32 uMode;
    };
    // The mode can be computed: start at 1 with both translation and rotation, 2 with translation
    // alone, 3 with rotation alone, 4 with neither, and add 4 when there is no scale. Rotation
    // without scale is 3 + 4 = 7.
    const Case cases[] = {{true, true, true, 1},   {true, false, true, 2},  {false, true, true, 3},
                          {false, false, true, 4}, {true, true, false, 5},  {true, false, false, 6},
                          {false, true, false, 7}, {false, false, false, 8}};
    for (const Case& k : cases) {
        EXPECT_EQ(Bm3ModelUvMatrixModeOf(k.t, k.r, k.s), k.uMode);
    }
    // Layer 1's modes are read 44 bytes after layer 0's.
    const OneModelNode n([](Bm3NodeDesc& d) {
        d.SetU32(BM3_MODEL_LAYER0 + BM3_MODEL_LAYER_UV_TRANS_MODE, 1);
        d.SetU32(BM3_MODEL_LAYER0 + BM3_MODEL_LAYER_UV_SCALE_MODE, 1);
        d.SetU32(BM3_MODEL_LAYER0 + BM3_MODEL_LAYER_STEP + BM3_MODEL_LAYER_UV_ROT_MODE, 3);
    });
    // Layer 0 has translation and scale, which is mode 2. Layer 1 has rotation alone, which is
    // mode 7.
    EXPECT_EQ(Bm3ModelUvMatrixMode(&n.file, n.pNode, 0), 2u);
    EXPECT_EQ(Bm3ModelUvMatrixMode(&n.file, n.pNode, 1), 7u);
    // Matrix modes run from 1 to 8 and layers from 0 to 1. Outside that the lookup returns null
    // instead of reading past its table.
    EXPECT_EQ(Bm3ModelUvMatrixStage(0, 9), nullptr);
    EXPECT_EQ(Bm3ModelUvMatrixStage(2, 1), nullptr);
}

TEST(ModelBindings, ListCountsSlotsAndOrientationPlaces)
{
    struct Case {
        const char* pszName;
        std::function<void(Bm3NodeDesc&)> fill;
        u8 bFlagA;
        // Counts for the init, update and draw lists in that order. A bare node has 3 draw stages:
        // orientation and one UV matrix for each of the two layers. Uniform scale 16 adds one
        // stage to every list and 4 slot bytes, while mode 15 has no init stage and so needs no
        // slot.
        u32 auCount[3];
        u32 uSlotBytes;
    };
    const Case cases[] = {
        // Only the orientation draw stage and the two UV matrices.
        {"bare", [](Bm3NodeDesc& d) { d.SetU32(BM3_MODEL_ORIENTATION, 1); }, 0, {0, 0, 3}, 0},
        {"uniform scale 16", [](Bm3NodeDesc& d) { d.SetU32(BM3_MODEL_SCALE_MODE, 16); }, 0, {1, 1, 4}, 4},
        {"uniform scale 15: no init stage", [](Bm3NodeDesc& d) { d.SetU32(BM3_MODEL_SCALE_MODE, 15); }, 0,
         {0, 1, 4}, 0},
        {"motion variant adds its slot", [](Bm3NodeDesc& d) { d.SetU32(BM3_MODEL_ORIENTATION, 4); }, 1,
         {1, 1, 3}, 24},
        {"orientation 6: no stage", [](Bm3NodeDesc& d) { d.SetU32(BM3_MODEL_ORIENTATION, 6); }, 0, {0, 0, 2}, 0},
        {"modes past the tables", [](Bm3NodeDesc& d) {
             // A selector beyond its table stands for no module, so the counts stay those of the
             // bare node.
             d.SetU32(BM3_MODEL_SCALE_MODE, 29);
             d.SetU32(BM3_MODEL_ALPHA_MODE, 7);
             d.SetU32(BM3_MODEL_ROT_MODE, 0xFFFFFFFF);
         }, 0, {0, 0, 3}, 0},
        {"a motion module in every list, its slot before the motion slot", [](Bm3NodeDesc& d) {
             d.SetU32(BM3_MODEL_ORIENTATION, 4);
             d.AddChild(BM3_NODE_GRAVITY).SetU8(56, 1);
         }, 0, {2, 2, 4}, 32 + 24},
        {"inheritance stages", [](Bm3NodeDesc& d) {
             // The two settings together add two draw stages and no slot bytes, as they need
             // nothing remembered per particle.
             d.SetF32(BM3_MODEL_ALPHA_INHERITANCE, 0.5f);
             d.SetU32(BM3_MODEL_BLEND_MODE, 4);
         }, 0, {0, 0, 5}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pszName);
        const OneModelNode n(k.fill, k.bFlagA);
        u32 au[3] = {};
        Bm3ModelKind().pfnStageCounts(au, &n.it, n.pNode);
        for (u32 ph = 0; ph < 3; ++ph) EXPECT_EQ(au[ph], k.auCount[ph]) << "list " << ph;
        EXPECT_EQ(Bm3ModelSlotBytes(&n.it, n.pNode), k.uSlotBytes);
    }
    // The variant of a motion node with flag A is 11: its stages are in place.
    const OneModelNode n([](Bm3NodeDesc& d) { d.SetU32(BM3_MODEL_ORIENTATION, 4); }, 1);
    std::vector<Bm3StageFunc> arrays[3];
    Bm3StageList lists[3];
    Bm3StageList* ap[3];
    // The lists are given exactly the capacity that the count function reports for this node in
    // the table above. Counting and filling must agree, because the arrays are sized from the
    // counts.
    const u32 au[3] = {1, 1, 3};
    for (u32 ph = 0; ph < 3; ++ph) {
        arrays[ph].assign(au[ph], nullptr);
        Bm3InitStageList(&lists[ph], arrays[ph].data(), au[ph]);
        ap[ph] = &lists[ph];
    }
    Bm3ModelKind().pfnStageFill(ap, &n.it, n.pNode);
    EXPECT_EQ(arrays[0][0], &Bm3StageInitModelMotion);
    EXPECT_EQ(arrays[1][0], &Bm3StageStepModelMotion);
    EXPECT_EQ(arrays[2][0], &Bm3StageApplyModelAlignWorldXyz);
    EXPECT_EQ(arrays[2][1], Bm3ModelUvMatrixStage(0, 8));
}

}  // namespace

namespace {

// ---- The kind: measure, model block, requests ----

// A create context over one model node: a binding with a resource list,
// the effect's texture and model arrays, and both areas.
struct ModelBuild {
    ModelBuild(const OneModelNode& n, std::vector<std::pair<std::string, std::vector<u8>>> models,
               std::vector<std::string> textures, u32 uCopies = 1, u8 bPerParticle = 0)
        : models(std::move(models)), textureNames(std::move(textures))
    {
        work = std::make_unique<Bm3WorkBlock>();
        // The request list is circular and its head has to link to itself before anything is
        // appended; Requests() stops when it comes back to the head.
        Bm3ListInit(&work->resourceList);
        binding.pWork = work.get();
        binding.root.pFile = const_cast<CBm3File*>(&n.file);
        Fill(&textureArray, &textureEntries, &textureRecords, textureNames, BM3_RES_TEXTURE);
        std::vector<std::string> modelNames;
        for (const auto& m : this->models) modelNames.push_back(m.first);
        Fill(&modelArray, &modelEntries, &modelRecords, modelNames, BM3_RES_MODEL);
        // Fill hands out records without image data, so each record gets its image here, matched
        // by name. The parameter of the same name was moved from and hides the member, which is
        // why the code spells out this->models.
        for (size_t i = 0; i < this->models.size(); ++i) {
            for (Bm3NameRecord& r : modelRecords) {
                if (std::string(r.pszName) == this->models[i].first) r.pImage = this->models[i].second.data();
            }
        }
        binding.root.pTextures = textureNames.empty() ? nullptr : &textureArray;
        binding.root.pModels = modelNames.empty() ? nullptr : &modelArray;
        Bm3InitCreateContext(&c, &binding, uCopies);
        c.bDeferredDraw = bPerParticle;
        Areas(1 << 16, 1 << 16);
    }
    void Fill(Bm3ReferenceArray* pArray, std::vector<Bm3ReferenceEntry>* pEntries, std::vector<Bm3NameRecord>* pRecords,
              const std::vector<std::string>& names, s32 iKind)
    {
        names_.insert(names_.end(), names.begin(), names.end());
        // The records reach their full size before an address is taken. Growing the vector
        // afterwards would invalidate the pointers that the entries keep.
        pRecords->resize(names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            (*pRecords)[i].pszName = names[i].c_str();
            pEntries->push_back(Bm3ReferenceEntry{{nullptr, nullptr}, iKind, &(*pRecords)[i], Bm3NameKey(names[i].c_str())});
        }
        // Entries end up in ascending key order, while the records stay in the order of the names.
        // Entry 0 therefore need not belong to the first name, and the two are connected by
        // pointer only.
        std::sort(pEntries->begin(), pEntries->end(),
                  [](const Bm3ReferenceEntry& a, const Bm3ReferenceEntry& b) { return a.uKey < b.uKey; });
        pArray->pFirst = pEntries->data();
        pArray->uCount = static_cast<u32>(pEntries->size());
    }
    void Areas(u64 uNode, u64 uRender)
    {
        // One block serves both areas. The 0xCD fill keeps memory from being zero by luck, so code
        // that relies on cleared memory without clearing it shows up. Calling this again replaces
        // the block and invalidates whatever was carved from the old one.
        block.assign(uNode + uRender + 16, 0xCD);
        Bm3SetCreateAreas(&c, block.data(), uNode, uRender);
    }
    // Correct only for the areas of 65536 bytes that the constructor sets up; after Areas() with
    // other sizes the difference means nothing.
    u64 Used(Bm3Area a) const { return u64{1 << 16} - c.auBytesLeft[a]; }
    // The resource entries in list order.
    std::vector<Bm3ReferenceEntry*> Requests() const
    {
        std::vector<Bm3ReferenceEntry*> out;
        const Bm3ListNode* h = &work->resourceList;
        for (Bm3ListNode* p = h->pNext; p != h; p = p->pNext) out.push_back(Bm3ListOwner<Bm3ReferenceEntry>(p));
        return out;
    }

    std::vector<std::pair<std::string, std::vector<u8>>> models;
    std::vector<std::string> textureNames;
    std::vector<std::string> names_;
    std::unique_ptr<Bm3WorkBlock> work;
    Bm3EffectBinding binding{};
    Bm3ReferenceArray textureArray{}, modelArray{};
    std::vector<Bm3ReferenceEntry> textureEntries, modelEntries;
    std::vector<Bm3NameRecord> textureRecords, modelRecords;
    Bm3CreateContext c{};
    std::vector<u8> block;
};

std::vector<u8> MeshesWithTextures(const std::vector<std::pair<const char*, const char*>>& names)
{
    Bm3ModelDesc desc;
    for (const auto& n : names) {
        Bm3MeshDesc mesh;
        mesh.vertices = {Bm3Vertex(0, 0, 0), Bm3Vertex(1, 0, 0), Bm3Vertex(0, 1, 0), Bm3Vertex(1, 1, 0)};
        // Four vertices and six indices form two triangles that share an edge. A null texture name
        // leaves that slot of the mesh unset.
        mesh.indices = {0, 1, 2, 2, 1, 3};
        if (n.first != nullptr) mesh.textureNames[0] = n.first;
        if (n.second != nullptr) mesh.textureNames[1] = n.second;
        desc.meshes.push_back(mesh);
    }
    return WriteBm3Model(desc);
}

// What the measure counts is what the set-up carves, in both areas.
TEST(ModelKind, MeasureEqualsWhatTheSetUpCarves)
{
    struct Case {
        const char* pszName;
        u32 uCopies;
        u8 bPerParticle;
        u8 bDepthSort;
        const char* pszLayer0;
        const char* pszLayer1;
    };
    const Case cases[] = {
        {"one set", 1, 0, 0, nullptr, nullptr},  {"two sets", 2, 0, 0, nullptr, nullptr},
        {"per particle", 2, 1, 0, nullptr, nullptr}, {"depth sort", 1, 0, 1, nullptr, nullptr},
        {"node textures", 1, 0, 0, "@glow", "spark"}, {"layer 0 only", 2, 1, 1, "spark", nullptr},
    };
    const std::vector<u8> model = MeshesWithTextures({{"a", "b"}, {"c", nullptr}, {nullptr, "d"}});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pszName);
        const OneModelNode n([&](Bm3NodeDesc& d) {
            d.SetName(BM3_MODEL_NAME, "rock");
            d.SetU8(BM3_MODEL_DEPTH_SORT, k.bDepthSort);
            if (k.pszLayer0 != nullptr) d.SetName(BM3_MODEL_LAYER0_TEXTURE_NAME, k.pszLayer0);
            if (k.pszLayer1 != nullptr) d.SetName(BM3_MODEL_LAYER1_TEXTURE_NAME, k.pszLayer1);
        });
        ModelBuild b(n, {{"rock", model}}, {"spark", "glow"}, k.uCopies, k.bPerParticle);
        const u32 P = 10;
        // The estimate returns the bytes for the node area and leaves those for the render area in
        // uRenderExtra. Both are read before the set-up so that they can be compared with what it
        // really takes.
        const u64 uNode = Bm3ModelEstimate(&b.c, n.pNode, 1, P);
        const u64 uRender = b.c.uRenderExtra;
        EXPECT_EQ(b.c.uMeasuredEmitters, 1u);
        EXPECT_EQ(b.c.uDrawCountB, k.bPerParticle != 0 ? P : 1u);
        Bm3EmitterState s{};
        s.particleTotal = P;
        Bm3EmitterKindData data{};
        ASSERT_TRUE(Bm3ModelInitRender(&b.c, n.pNode, &data, P));
        // The sort arrays come out of the node area too, so the used bytes are compared only after
        // this call. Without depth sort it still succeeds but leaves depthKeys null.
        ASSERT_TRUE(Bm3ModelAllocSortArrays(&b.c, n.pNode, &s));
        EXPECT_EQ(b.Used(BM3_AREA_NODE), uNode);
        EXPECT_EQ(b.Used(BM3_AREA_RENDER), uRender);
        Bm3ModelBlock* m = Bm3ModelBlockOf(&data);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->meshCount, 3u);
        EXPECT_EQ(m->bufferSets, k.uCopies);
        // Drawing per particle needs one draw record for each of the 10 particles; otherwise a
        // single record covers the whole node.
        EXPECT_EQ(m->drawRecordCount, k.bPerParticle != 0 ? P : 1u);
        EXPECT_EQ(s.depthKeys != nullptr, k.bDepthSort != 0);
        // Short by one byte in either area: the set-up fails.
        for (u32 a = 0; a < 2; ++a) {
            ModelBuild shortBuild(n, {{"rock", model}}, {"spark", "glow"}, k.uCopies, k.bPerParticle);
            // With depth sort the node total includes the sort arrays, which a separate call
            // takes. They are subtracted first, because otherwise Bm3ModelInitRender would have
            // enough room and the one missing byte would go unnoticed.
            shortBuild.Areas(a == 0 ? uNode - (k.bDepthSort ? Bm3SortArrayBytes(P) : 0) - 1 : uNode,
                             a == 1 ? uRender - 1 : uRender);
            Bm3EmitterKindData d2{};
            EXPECT_FALSE(Bm3ModelInitRender(&shortBuild.c, n.pNode, &d2, P)) << "area " << a;
        }
    }
}

TEST(ModelKind, RenderBlockAndModelBlockFromTheNode)
{
    const OneModelNode n([](Bm3NodeDesc& d) {
        d.SetName(BM3_MODEL_NAME, "rock");
        d.SetU32(BM3_MODEL_BLEND_MODE, 5);
        d.SetU32(BM3_MODEL_DEPTH_COMPARE, 0xFFFFFFFF);
        d.SetU32(BM3_MODEL_ALPHA_COMPARE, 4);
        d.SetU8(BM3_MODEL_ALPHA_TEST, 1);
        d.SetU8(BM3_MODEL_FACE_CULLING, 1);
        d.SetU8(BM3_MODEL_DEPTH_WRITE, 1);
        d.SetU8(BM3_MODEL_RENDER_BYTE, 1);
        d.SetF32(BM3_MODEL_ALPHA_REF, 0.5f);
        // The plain numbers are byte offsets into the node. Each field gets its own value, so
        // reading a neighbouring field gives a wrong number below.
        d.SetF32(508, 2.0f);
        d.SetF32(152, 3.0f);
        d.SetF32(512, 4.0f);
        d.SetF32(532, -1.0f);
        d.SetF32(924, 6.0f);
        // The nine parameter words are scattered over the node but arrive in nodeParams in this
        // order: offset 536 becomes entry 0 with 100, and offset 544 becomes entry 8 with 108.
        const u32 params[9] = {536, 232, 236, 240, 540, 248, 252, 256, 544};
        for (u32 i = 0; i < 9; ++i) d.SetU32(params[i], 100 + i);
    });
    ModelBuild b(n, {{"rock", SmallModel()}}, {});
    Bm3EmitterKindData data{};
    ASSERT_TRUE(Bm3ModelInitRender(&b.c, n.pNode, &data, 4));
    const Bm3DrawDesc& r = data.render;
    EXPECT_EQ(r.blendMode, 5u);
    EXPECT_EQ(r.drawWord1, 0xFFFFFFFFu);
    EXPECT_EQ(r.drawWord2, 4u);
    EXPECT_EQ(r.drawByte0, 1u);
    EXPECT_EQ(r.vertexStride, 0u);
    EXPECT_EQ(r.verticesPerParticle, 0u);
    EXPECT_EQ(r.sixVertexForm, 1u);
    const Bm3ModelBlock* m = Bm3ModelBlockOf(&data);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->material.uDepthTestMinusOne, 0xFFFFFFFFu);     // no depth test
    EXPECT_EQ(m->material.uAlphaTestMinusOne, 4u);
    EXPECT_EQ(m->material.fAlphaRef, 0.5f);
    EXPECT_EQ(m->renderState.fDepthFade, 2.0f);
    EXPECT_EQ(m->renderState.afA[0], 3.0f);
    EXPECT_EQ(m->renderState.afA[3], 4.0f);
    EXPECT_EQ(m->renderState.fSign, -1.0f);
    EXPECT_EQ(m->renderState.afB[2], 6.0f);
    EXPECT_EQ(m->renderState.bUseDepthTexture, 1u);
    for (u32 i = 0; i < 9; ++i) {
        u32 w = 0;
        // The words were written as integers and must arrive bit for bit, so they are copied out
        // raw instead of being compared as floats.
        std::memcpy(&w, &m->nodeParams[i], 4);
        EXPECT_EQ(w, 100 + i) << i;
    }
    // Without alpha testing the compare is "always".
    const OneModelNode plain([](Bm3NodeDesc& d) {
        d.SetName(BM3_MODEL_NAME, "rock");
        d.SetU32(BM3_MODEL_ALPHA_COMPARE, 4);
    });
    ModelBuild b2(plain, {{"rock", SmallModel()}}, {});
    Bm3EmitterKindData d2{};
    ASSERT_TRUE(Bm3ModelInitRender(&b2.c, plain.pNode, &d2, 4));
    // This node also selects compare 4, but its alpha test byte was left unset. The 7 that takes
    // its place has to reach both the draw description and the material.
    EXPECT_EQ(d2.render.drawWord2, 7u);
    EXPECT_EQ(Bm3ModelBlockOf(&d2)->material.uAlphaTestMinusOne, 7u);
}

// Per mesh: program, vertex and index requests in order, then textures.
TEST(ModelKind, PerMeshRequestsAndTextureBindings)
{
    const std::vector<u8> model = MeshesWithTextures({{"a", "b"}, {"c", nullptr}, {nullptr, "d"}});
    const OneModelNode n([](Bm3NodeDesc& d) {
        d.SetName(BM3_MODEL_NAME, "rock");
        d.SetName(BM3_MODEL_LAYER0_TEXTURE_NAME, "@glow");
        d.SetU32(BM3_MODEL_LAYER0_ADDRESS, 1);
        d.SetU32(BM3_MODEL_LAYER0_FILTER, 2);
        d.SetU32(BM3_MODEL_LAYER1_ADDRESS, 3);
        d.SetU32(BM3_MODEL_LAYER1_FILTER, 4);
    });
    ModelBuild b(n, {{"rock", model}}, {"spark", "glow"});
    const std::vector<u8>& image = b.models[0].second;    // the registered copy
    Bm3EmitterKindData data{};
    ASSERT_TRUE(Bm3ModelInitRender(&b.c, n.pNode, &data, 2));
    const Bm3ModelBlock* m = Bm3ModelBlockOf(&data);
    ASSERT_NE(m, nullptr);
    const std::vector<Bm3ReferenceEntry*> req = b.Requests();
    // Mesh 0: three requests and one texture (its second: layer 0 is the node's).
    // Mesh 1: three, no second name. Mesh 2: three, no first name: no textures.
    const s32 kinds[] = {5, 0, 1, 2, 5, 0, 1, 5, 0, 1};
    ASSERT_EQ(req.size(), std::size(kinds));
    for (size_t i = 0; i < req.size(); ++i) EXPECT_EQ(req[i]->iKind, kinds[i]) << i;
    for (u32 j = 0; j < 3; ++j) {
        // Mesh 0 takes four entries because of its texture request, and the others take three, so
        // the groups start at 0, 4 and 7.
        const size_t first = j == 0 ? 0 : (j == 1 ? 4 : 7);
        auto* pDesc = static_cast<Bm3MaterialDesc*>(req[first]->pRecord);
        EXPECT_EQ(pDesc->uKind, 4u);
        EXPECT_EQ(pDesc->uMesh, j);
        EXPECT_EQ(pDesc->pModel, image.data());
        // The model block stores the address of the result word inside the request record. Whoever
        // answers the request later fills in that word, and the block sees it without being
        // updated; the vertex and index buffers below work the same way.
        EXPECT_EQ(m->meshStates[j], &pDesc->pProgram);
        auto* pVb = static_cast<Bm3VertexBufferRecord*>(req[first + 1]->pRecord);
        EXPECT_EQ(pVb->uSize, 4 * Bm3ModelGetVertexStride(image.data(), j));
        EXPECT_EQ(pVb->pData, Bm3ModelGetVertices(image.data(), j));
        EXPECT_EQ(m->meshVertexBuffers[j], &pVb->pBuffer);
        auto* pIb = static_cast<Bm3IndexBufferRecord*>(req[first + 2]->pRecord);
        EXPECT_EQ(pIb->uCount, 6u);
        EXPECT_EQ(pIb->uElementSize, 2u);
        EXPECT_EQ(m->meshIndexBuffers[j], &pIb->pBuffer);
    }
    // The node's "@glow": bound under "glow", looked up, not requested.
    const Bm3TextureBinding& t00 = m->layer0Textures[0];
    // The leading "@" is removed before the lookup and is remembered as bSpecial.
    EXPECT_STREQ(t00.pszName, "glow");
    EXPECT_EQ(t00.bSpecial, 1u);
    EXPECT_EQ(t00.bRequested, 0u);
    ASSERT_NE(t00.pRecord, nullptr);
    EXPECT_STREQ(t00.pRecord->pszName, "glow");
    EXPECT_EQ(t00.uAddress, 1u);
    EXPECT_EQ(t00.uFilter, 2u);
    // Mesh 0's second texture: a request for "b" with layer 1's sampler words.
    const Bm3TextureBinding& t01 = m->layer1Textures[0];
    EXPECT_STREQ(t01.pszName, "b");
    EXPECT_EQ(t01.bRequested, 1u);
    // The binding and the request share one record, so the texture found for the request is
    // visible through the binding.
    EXPECT_EQ(t01.pRecord, req[3]->pRecord);
    EXPECT_EQ(req[3]->uKey, Bm3NameKey("b"));
    EXPECT_EQ(t01.pRecord->uRequest, 1u);
    EXPECT_EQ(t01.uAddress, 3u);
    EXPECT_EQ(t01.uFilter, 4u);
    // Mesh 1 has a first texture but no second one, so only its layer 1 stays empty.
    EXPECT_EQ(m->layer1Textures[1].pszName, nullptr);
    // Mesh 2 has no first texture: no bindings at all, whatever the node names.
    EXPECT_EQ(m->layer0Textures[2].pszName, nullptr);
    EXPECT_EQ(m->layer0Textures[2].pRecord, nullptr);
    EXPECT_EQ(m->layer1Textures[2].pszName, nullptr);
}

TEST(ModelKind, NodeTexturesReplaceTheMeshesOwnAndAMissingOneStaysUnbound)
{
    const std::vector<u8> model = MeshesWithTextures({{"a", "b"}});
    const OneModelNode n([](Bm3NodeDesc& d) {
        d.SetName(BM3_MODEL_NAME, "rock");
        d.SetName(BM3_MODEL_LAYER0_TEXTURE_NAME, "spark");
        d.SetName(BM3_MODEL_LAYER1_TEXTURE_NAME, "nowhere");
    });
    ModelBuild b(n, {{"rock", model}}, {"spark"});
    Bm3EmitterKindData data{};
    ASSERT_TRUE(Bm3ModelInitRender(&b.c, n.pNode, &data, 1));
    const Bm3ModelBlock* m = Bm3ModelBlockOf(&data);
    // One mesh needs a program, a vertex buffer and an index buffer. The node names both textures,
    // so the mesh's own "a" and "b" are not asked for.
    EXPECT_EQ(b.Requests().size(), 3u);     // no texture requests
    EXPECT_STREQ(m->layer0Textures[0].pRecord->pszName, "spark");
    EXPECT_EQ(m->layer0Textures[0].bSpecial, 0u);
    // The name is kept although no registered texture matches it. Code that uses the binding has
    // to test pRecord, not pszName.
    EXPECT_STREQ(m->layer1Textures[0].pszName, "nowhere");
    EXPECT_EQ(m->layer1Textures[0].pRecord, nullptr);
}

TEST(ModelKind, AMissingModelCountsNothingAndBuildsNoBlock)
{
    struct Case {
        const char* pszName;
        const char* pszModel;   // null: no name
        bool bRegistry;
    };
    const Case cases[] = {{"no name", nullptr, true}, {"unknown name", "boulder", true}, {"no models", "rock", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pszName);
        const OneModelNode n([&](Bm3NodeDesc& d) {
            if (k.pszModel != nullptr) d.SetName(BM3_MODEL_NAME, k.pszModel);
        });
        ModelBuild b(n, k.bRegistry ? std::vector<std::pair<std::string, std::vector<u8>>>{{"rock", SmallModel()}}
                                    : std::vector<std::pair<std::string, std::vector<u8>>>{},
                     {});
        EXPECT_EQ(Bm3ModelEstimate(&b.c, n.pNode, 1, 4), 0u);
        EXPECT_EQ(b.c.uMeasuredEmitters, 0u);
        EXPECT_EQ(b.c.uRenderExtra, 0u);
        Bm3EmitterKindData data{};
        // A missing model is not an error: the set-up reports success, builds no block and takes
        // no memory. Callers have to test the block for null.
        EXPECT_TRUE(Bm3ModelInitRender(&b.c, n.pNode, &data, 4));
        EXPECT_EQ(Bm3ModelBlockOf(&data), nullptr);
        EXPECT_EQ(b.Used(BM3_AREA_NODE) + b.Used(BM3_AREA_RENDER), 0u);
    }
    EXPECT_EQ(Bm3ModelVertexBytes(nullptr, nullptr, 4, 4), 0u);
}

}  // namespace

namespace {

// ---- Inside an instance ----

class ModelInstance : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        ASSERT_TRUE(Init());
        // The host's tables are filled before an effect is created, so the model and texture
        // requests made by that effect can be answered.
        Host().models[DEMO_ACT_MODEL_NAME] = DemoActRockModel();
        Host().textures["spark"] = MakeTexture();
    }

    // Plays an effect one step and draws it; the frame's draws.
    plat::FrameRecord PlayOnce(const char* pszName, const Bm3FileDesc& desc)
    {
        AddFile(pszName, desc);
        Bm3Instance* p = Create(pszName);
        // ASSERT needs a void function, so a failed creation is recorded here and an empty frame
        // returned, which keeps the calls below from receiving a null instance.
        EXPECT_NE(p, nullptr);
        if (p == nullptr) {
            return {};
        }
        Bm3UpdateInstance(p);
        Bm3BeginFrame();
        Bm3DrawInstance(p);
        Bm3EndFrame();
        return Frame();
    }
};

// The demo rocks in each of the three loop forms: one indexed draw of the
// rock's mesh per live particle, placed by the particle's world matrix.
TEST_F(ModelInstance, DemoRocksDrawOneIndexedMeshDrawPerParticle)
{
    struct Case {
        const char* pszName;
        u8 bPerParticle;
        u8 bDepthSort;
    };
    const Case cases[] = {{"plain", 0, 0}, {"sorted", 0, 1}, {"per particle", 1, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pszName);
        Bm3FileDesc desc = DemoActModelEffect();
        // This setting picks one draw record per particle; the depth sort byte below picks between
        // the sorted and the plain loop.
        desc.uDrawRecordForm = k.bPerParticle;
        desc.root.children[0].SetU8(BM3_MODEL_DEPTH_SORT, k.bDepthSort);
        const size_t uBefore = Frame().draws.size();    // the frame keeps the earlier cases' draws
        std::vector<std::array<f32, 3>> positions;
        const plat::FrameRecord f = PlayOnce(k.pszName, desc);
        ASSERT_EQ(f.draws.size() - uBefore, DEMO_ACT_BURST);
        for (size_t i = uBefore; i < f.draws.size(); ++i) {
            const plat::DrawRecord& d = f.draws[i];
            ASSERT_TRUE(d.Ok()) << d.pszError;
            EXPECT_EQ(d.eCall, plat::DRAW_INDEXED_PRIMITIVE);
            EXPECT_EQ(d.uPrimitiveCount, 4u);
            EXPECT_NE(d.Texture(0), 0u);
            // The record's rows in c8..c11 by column: axis rows with a 0
            // fourth column, then the position row ending in 1.
            EXPECT_EQ(d.VsConstant(11)[0], 0.0f);
            EXPECT_EQ(d.VsConstant(11)[1], 0.0f);
            EXPECT_EQ(d.VsConstant(11)[2], 0.0f);
            EXPECT_EQ(d.VsConstant(11)[3], 1.0f);
            // Scale 0.25 in every axis row, turned but not stretched.
            for (u32 row = 0; row < 3; ++row) {
                // The registers hold the transposed matrix, so one axis row is read across c8, c9
                // and c10 at the same component. A rotation keeps its length, which leaves the
                // scale of 0.25.
                const f32 x = d.VsConstant(8)[row], y = d.VsConstant(9)[row], z = d.VsConstant(10)[row];
                EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 0.25f, 1e-4f) << "row " << row;
            }
            // Each rock at its own place: emitted in the sphere, flying apart.
            positions.push_back({d.VsConstant(8)[3], d.VsConstant(9)[3], d.VsConstant(10)[3]});
            // Mesh colour times white, opaque.
            EXPECT_NEAR(d.VsConstant(18)[0], 160.0f / 255.0f, 1e-5f);
            EXPECT_EQ(d.VsConstant(18)[3], 1.0f);
        }
        // std::unique compares neighbours only, so equal places have to be brought together by
        // sorting first. It returns the end when it finds no pair.
        std::sort(positions.begin(), positions.end());
        EXPECT_EQ(std::unique(positions.begin(), positions.end()), positions.end()) << "two rocks share a place";
    }
}

// Rocks aligned with their motion that never move (no position mode) keep
// a zero basis: drawn, but with nothing to show.
TEST_F(ModelInstance, MotionAlignedRocksThatHaveNotMovedAreHidden)
{
    Bm3FileDesc desc = DemoActModelEffect();
    // Without a position mode the particles stay where they were emitted, so the direction in
    // their motion slot remains zero.
    desc.root.children[0].SetU32(BM3_MODEL_POS_MODE, 0);
    desc.root.children[0].SetU32(BM3_MODEL_ORIENTATION, 4);
    const plat::FrameRecord f = PlayOnce("aligned", desc);
    ASSERT_EQ(f.draws.size(), DEMO_ACT_BURST);
    for (const plat::DrawRecord& d : f.draws) {
        // The nine basis values are zero, which collapses the mesh to a point, yet the draw is
        // still issued and the fourth row keeps its 1.
        for (u32 col = 0; col < 3; ++col) {
            for (u32 row = 0; row < 3; ++row) EXPECT_EQ(d.VsConstant(8 + col)[row], 0.0f);
        }
        EXPECT_EQ(d.VsConstant(11)[3], 1.0f);
    }
}

TEST_F(ModelInstance, AModelThatIsNotThereLeavesTheNodeInert)
{
    // A second rock node naming a model the effect does not have: only the
    // first node's particles draw.
    Bm3FileDesc desc = DemoActModelEffect();
    Bm3NodeDesc missing = desc.root.children[0];
    // The copied node still carries the first node's names; clearing them makes "boulder" its only
    // one.
    missing.names.clear();
    missing.SetName(BM3_MODEL_NAME, "boulder");
    desc.root.children.push_back(missing);
    // The file's own list of model names gets the new name as well, so the runtime looks for it
    // and asks the host, once as checked below.
    desc.names[BM3_NAMES_MODEL].push_back("boulder");
    const plat::FrameRecord f = PlayOnce("missing", desc);
    ASSERT_FALSE(m_instances.empty());
    EXPECT_EQ(f.draws.size(), DEMO_ACT_BURST);
    EXPECT_EQ(Host().modelAsks["boulder"], 1);
}

}  // namespace

namespace {

// ---- The draw loops over a hand-made node state ----

// Three copies of two particles each; copies 0 and 2 have live particles.
struct LoopState {
    // The context, node state and lists point into this object's own arrays, so it must not be
    // copied or moved. The node is declared before the build that takes it, and members are
    // constructed in declaration order.
    explicit LoopState(u8 bPerParticle, u8 bDepthSort = 0)
        : node([&](Bm3NodeDesc& d) {
              d.SetName(BM3_MODEL_NAME, "rock");
              d.SetF32(BM3_MODEL_SORT_KEY, 3.5f);
              d.SetU8(BM3_MODEL_DEPTH_SORT, bDepthSort);
          }),
          build(node, {{"rock", SmallModel(2)}}, {}, 2, bPerParticle)
    {
        // Six is three copies of two particles; the index and record checks in the loops work
        // against this number.
        EXPECT_TRUE(Bm3ModelInitRender(&build.c, node.pNode, &s.kindData, 6));
        m = Bm3ModelBlockOf(&s.kindData);
        Bm3RootInit(&root, &node.file);
        s.node = node.pNode;
        s.pFile = &node.file;
        s.slotCount = 3;
        s.particleTotal = 6;
        s.uSlotStride = sizeof(Bm3EmitterSlot);
        s.slots = slots;
        s.activeSlots = 3;
        s.particles = particles;
        s.drawnIndices = drawn;
        // The sum of the drawn counts of copies 0 and 2. Copy 2 starts at particle 2 x 2 = 4, so
        // the drawn list is 0, 1, 4, 5 and its last two places are unused.
        s.drawnCount = 4;
        s.depthKeys = keys;
        s.sortedIndices = sorted;
        s.ePlace = BM3_PLACE_ROOT;
        for (Bm3EmitterSlot& slot : slots) slot.pParent = &root;
        slots[0].uDrawnCount = 2;
        slots[2].uDrawnCount = 2;
        // Depths are chosen so that sorting changes the order: among the drawn particles they are
        // 3, 1, 2 and 0.5. Particles 2 and 3 belong to copy 1, which is not drawn.
        const f32 z[6] = {3, 1, 0, 0, 2, 0.5f};
        for (u32 k = 0; k < 6; ++k) {
            particles[k].afPosition[0] = static_cast<f32>(k);
            particles[k].afPosition[1] = 10.0f + static_cast<f32>(k);
            particles[k].afPosition[2] = z[k];
        }
        Bm3InitStageList(&drawList, drawStages, 1);
        u32 i = 0;
        // A draw list whose one stage makes the basis (k + 1) I and the alpha 0.5.
        Bm3AppendStage(&drawList, &i, [](Bm3StageContext* p) {
            auto* c = static_cast<Bm3StageDrawContext*>(p);
            // Ties the basis to the particle index, so a record written for the wrong particle is
            // recognised by its diagonal.
            const f32 f = static_cast<f32>(c->uParticle + 1);
            c->afBasis[0] = c->afBasis[4] = c->afBasis[8] = f;
            c->fAlpha = 0.5f;
            c->aafLayerColor[1][2] = 0.25f;
        });
        s.stageLists[2] = &drawList;
        pass.pDrawCursor = records;
        pass.pDrawEnd = records + 8;
        // Selects the second of the two buffer sets. The loops must write there and leave set 0
        // alone.
        pass.uPassIndex = 1;
    }
    const f32* Instance(u32 uSet, u32 k) const { return reinterpret_cast<const f32*>(&m->instanceBuffers[uSet][k]); }
    u32 Appended() const { return static_cast<u32>(pass.pDrawCursor - records); }

    OneModelNode node;
    ModelBuild build;
    Bm3EmitterState s{};
    Bm3ModelBlock* m = nullptr;
    Bm3Root root{};
    Bm3EmitterSlot slots[3] = {};
    Bm3Particle particles[6] = {};
    u32 drawn[6] = {0, 1, 4, 5, 0, 0};
    f32 keys[6] = {};
    u32 sorted[6] = {};
    Bm3StageFunc drawStages[1] = {};
    Bm3StageList drawList{};
    Bm3DrawRecord records[8] = {};
    Bm3DrawContext pass{};
};

TEST(ModelDrawLoops, PlainLoopListsCopiesInOrderAndFillsInstanceRecords)
{
    LoopState L(0);
    ASSERT_NE(L.m, nullptr);
    Bm3DrawModelParticlesOnRoot(&L.pass, &L.s);
    ASSERT_EQ(L.Appended(), 1u);
    const Bm3DrawRecord& r = L.records[0];
    EXPECT_EQ(r.uKind, u32{BM3_DRAW_MODEL});
    EXPECT_EQ(r.pObject, &L.m->drawRecords[0]);
    // The depth of the whole node is the node's sort key field, set to 3.5, and not a particle's
    // distance.
    EXPECT_EQ(r.fDepth, 3.5f);
    EXPECT_EQ(r.uVertexOffset, 0u);
    // For a model record the vertex count carries the number of listed particles.
    EXPECT_EQ(r.uVertexCount, 4u);
    const Bm3MeshDrawRecord& rec = L.m->drawRecords[0];
    EXPECT_EQ(rec.uListed, 4u);
    EXPECT_EQ(rec.puOrder, L.m->indexLists[1]);
    EXPECT_EQ(rec.pParticles, L.Instance(1, 0));
    // The stride is counted in floats, so multiplying by 4 gives the record size in bytes.
    EXPECT_EQ(rec.uParticleStride * 4, BM3_MODEL_INSTANCE_BYTES);
    EXPECT_EQ(rec.pMaterial, &L.m->material);
    EXPECT_EQ(rec.pDepth, &L.m->renderState);
    EXPECT_EQ(rec.pExtraConstants, L.m->nodeParams);
    EXPECT_EQ(rec.ppPrograms, L.m->meshStates);
    const u32 order[4] = {0, 1, 4, 5};
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(rec.puOrder[i], order[i]);
    // Record 4 at 164 x 4 bytes: axis rows, position row at bytes 48..59, 1.0 at 60.
    const u8* p = reinterpret_cast<const u8*>(L.m->instanceBuffers[1]) + 4 * BM3_MODEL_INSTANCE_BYTES;
    f32 v[40];
    std::memcpy(v, p, sizeof(v));
    // Particle 4: the basis is 4 + 1 = 5 on the diagonal, the position is (4, 14, 2) followed by
    // 1, and the colour is white with the stage's alpha of 0.5.
    const f32 expected[20] = {5, 0, 0, 0, 0, 5, 0, 0, 0, 0, 5, 0, 4, 14, 2, 1, 1, 1, 1, 0.5f};
    for (u32 i = 0; i < 20; ++i) EXPECT_EQ(v[i], expected[i]) << "float " << i;
    EXPECT_EQ(v[38], 0.25f);       // layer 1 colour blue
    EXPECT_EQ(v[39], 1.0f);
    // The other buffer set is left alone.
    EXPECT_EQ(L.Instance(0, 4)[15], 0.0f);
}

TEST(ModelDrawLoops, SortedLoopOrdersTheListAndKeepsRecordsInPlace)
{
    LoopState L(0, 1);
    Bm3DrawSortedModelParticlesOnRoot(&L.pass, &L.s);
    ASSERT_EQ(L.Appended(), 1u);
    const Bm3MeshDrawRecord& rec = L.m->drawRecords[0];
    ASSERT_EQ(rec.uListed, 4u);
    // The depths 0.5, 1, 2 and 3 belong to particles 5, 1, 4 and 0.
    const u32 order[4] = {5, 1, 4, 0};      // ascending depth (z)
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(rec.puOrder[i], order[i]) << i;
    // Only the index list is sorted. Each instance record stays at its particle's index, so x,
    // which was set to the index, still matches.
    for (u32 k : order) EXPECT_EQ(L.Instance(1, k)[12], static_cast<f32>(k)) << "record " << k;
    EXPECT_EQ(L.records[0].fDepth, 3.5f);
}

TEST(ModelDrawLoops, PerParticleLoopGivesEachParticleItsOwnRecord)
{
    LoopState L(1);
    // In this loop uValue names the single particle to draw, and each call appends one draw
    // record.
    L.pass.uValue = 1;
    Bm3DrawOneModelParticleOnRoot(&L.pass, &L.s);
    L.pass.uValue = 4;
    Bm3DrawOneModelParticleOnRoot(&L.pass, &L.s);
    ASSERT_EQ(L.Appended(), 2u);
    for (u32 i = 0; i < 2; ++i) {
        const u32 k = i == 0 ? 1 : 4;
        const Bm3DrawRecord& r = L.records[i];
        EXPECT_EQ(r.pObject, &L.m->drawRecords[k]);
        // The node's sort key of 3.5 is not used here; the record's depth stays 0.
        EXPECT_EQ(r.fDepth, 0.0f);
        EXPECT_EQ(r.uVertexCount, 1u);
        const Bm3MeshDrawRecord& rec = L.m->drawRecords[k];
        EXPECT_EQ(rec.uListed, 1u);
        // The order points at the particle's own entry in the set's index list, which holds its
        // index, so the mesh drawing code can treat one particle as a list of length 1.
        EXPECT_EQ(rec.puOrder, &L.m->indexLists[1][k]);
        EXPECT_EQ(*rec.puOrder, k);
        EXPECT_EQ(L.Instance(1, k)[13], 10.0f + static_cast<f32>(k));
    }
}

TEST(ModelDrawLoops, OutOfRangeIndicesDrawNothing)
{
    struct Case {
        const char* pszName;
        std::function<void(LoopState&)> damage;
        Bm3Runner loop;
    };
    // The damage is done after a complete set-up, so each case breaks one thing only. Two buffer
    // sets make set 2 the first bad one, and six particles make index 6 the first bad one. A full
    // buffer is imitated by putting its end at the cursor.
    const Case cases[] = {
        {"buffer set past the block", [](LoopState& L) { L.pass.uPassIndex = 2; }, Bm3DrawModelParticlesOnRoot},
        {"particle past the node", [](LoopState& L) { L.pass.uValue = 6; }, Bm3DrawOneModelParticleOnRoot},
        {"no model block", [](LoopState& L) { std::memset(L.s.kindData.auWords, 0, sizeof(L.s.kindData.auWords)); },
         Bm3DrawModelParticlesOnRoot},
        {"full record buffer", [](LoopState& L) { L.pass.pDrawEnd = L.pass.pDrawCursor; },
         Bm3DrawSortedModelParticlesOnRoot},
        {"no sort arrays", [](LoopState& L) { L.s.depthKeys = nullptr; }, Bm3DrawSortedModelParticlesOnRoot},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pszName);
        LoopState L(1);
        k.damage(L);
        k.loop(&L.pass, &L.s);
        // The loop has to give up before it advances the cursor, since a half-filled record in the
        // list would be drawn later.
        EXPECT_EQ(L.Appended(), 0u);
    }
    // A listed index past the node is passed over.
    LoopState L(0);
    // The drawn list becomes 0, 99, 4, 5. Index 99 is skipped and the other three are still
    // listed.
    L.drawn[1] = 99;
    Bm3DrawModelParticlesOnRoot(&L.pass, &L.s);
    ASSERT_EQ(L.Appended(), 1u);
    EXPECT_EQ(L.m->drawRecords[0].uListed, 3u);
}

TEST(ModelDrawLoops, SelectorFollowsOrderAndDepthSort)
{
    LoopState plain(0), sorted(0, 1);
    EXPECT_EQ(Bm3SelectModelDrawLoop(&plain.s, false, BM3_PLACE_ROOT), &Bm3DrawModelParticlesOnRoot);
    EXPECT_EQ(Bm3SelectModelDrawLoop(&plain.s, false, BM3_PLACE_GENERATOR), &Bm3DrawModelParticlesOnParticles);
    EXPECT_EQ(Bm3SelectModelDrawLoop(&sorted.s, false, BM3_PLACE_ROOT), &Bm3DrawSortedModelParticlesOnRoot);
    EXPECT_EQ(Bm3SelectModelDrawLoop(&sorted.s, false, BM3_PLACE_GENERATOR),
              &Bm3DrawSortedModelParticlesOnParticles);
    // Drawing per particle outranks depth sort: the sorted node also gets the single-particle
    // loop. The place then decides between the loop for the root and the one for copies that sit
    // on particles.
    EXPECT_EQ(Bm3SelectModelDrawLoop(&sorted.s, true, BM3_PLACE_ROOT), &Bm3DrawOneModelParticleOnRoot);
    EXPECT_EQ(Bm3SelectModelDrawLoop(&plain.s, true, BM3_PLACE_GENERATOR), &Bm3DrawOneModelParticleOnParticles);
}

}  // namespace
