/*
 * Translates a draw list into a Bm3DrawPlan by comparing its stage pointers with the known draw
 * stages. Bm3PlanDrawList passes the stages in list order to one PlanReader, which records what
 * each sets and adds up slot sizes to learn where in the stage-data block the value lies. The
 * first stage it can't express ends the reading with false, and the caller then has to run the
 * list itself.
 */
#include "effect/emitter/bm3_draw_plan.h"

#include "effect/emitter/bm3_module_table.h"
#include "effect/emitter/bm3_sprite_kind.h"
#include "effect/stage/bm3_motion_module.h"
#include "effect/stage/bm3_stage_color.h"
#include "effect/stage/bm3_stage_layer.h"
#include "effect/stage/bm3_stage_motion.h"

namespace {

// The plan's reading of one draw stage: what it sets (its rank: a stage
// that reads what another set must come after it) and its slot bytes.
struct PlanReader {
    Bm3DrawPlan* P;
    // Offset of the next stage's slot. Each stage read adds its slot's bytes, used or not; one
    // wrong size would shift the offsets of all later values.
    u32 uAt = 0;
    // Highest rank taken so far. The ranks are 0 size and rotation, 1 grid cell, 2 UV frame, 3
    // alpha, 4 alpha inheritance, 5 colour, 6 colour inheritance and premultiplication.
    u32 uRank = 0;
    u32 uSeen = 0;      // bit per value set: each once

    // Equal ranks pass, so both layers' grid stages (rank 1, bits 2 and 3) can follow each other.
    // An alpha stage after a colour stage is refused, 3 being below 5, and so is a second alpha
    // stage, by its bit. A refusal leaves rank and bits as they were.
    bool Take(u32 uRank_, u32 uBit)
    {
        if (uRank_ < uRank || (uSeen & uBit) != 0) {
            return false;
        }
        uRank = uRank_;
        uSeen |= uBit;
        return true;
    }

    // A scale stage (the owner's scale taken, each factor or the first for
    // all) or a size stage (the particle's factors alone).
    bool Size(Bm3PlanSize e, bool bParent, bool bUniform, u32 uSlot)
    {
        // Scale and size stages share bit 0, so a list that holds both is refused.
        if (!Take(0, 1u << 0)) {
            return false;
        }
        P->eSize = e;
        P->bParentScale = bParent;
        P->bUniformParent = bUniform;
        P->uSizeAt = uAt;
        uAt += uSlot;
        return true;
    }

    bool Read(Bm3StageFunc fn)
    {
        // Skips touch neither rank nor bits and may stand anywhere. A Bm3StageSkip12 at the start
        // followed by Bm3StageApplyAlpha gives uAlphaAt 12 and leaves uAt at 16.
        static constexpr struct {
            Bm3StageFunc fn;
            u32 uBytes;
        } SKIPS[] = {
            {Bm3StageSkip4, 4},
            {Bm3StageSkip12, 12},
            {Bm3StageSkip24, 24},
            {Bm3StageSkip36, 36},
            {Bm3StageSkip48, 48},
            {Bm3StageSkipGravity, BM3_GRAVITY_SLOT},
            {Bm3StageSkipWind, BM3_WIND_SLOT},
            {Bm3StageSkipVortex, BM3_VORTEX_SLOT},
            {Bm3StageSkipPointForce, BM3_POINT_FORCE_SLOT},
            {Bm3StageSkipDrag, BM3_DRAG_SLOT},
            {Bm3StageSkipCollision, BM3_COLLISION_SLOT},
            {Bm3StageSkipTarget, BM3_TARGET_SLOT},
        };
        for (const auto& k : SKIPS) {
            if (fn == k.fn) {
                uAt += k.uBytes;
                return true;
            }
        }
        // A disabled motion module only moves the module cursor, which no
        // stage of a plan reads.
        if (fn == Bm3StageSkipMotionModule) {
            return true;
        }
        // The 8 to 36 byte slots of the Vel and VelAcc stages begin with the current factors,
        // which is all the plan reads; the remaining bytes only count for the cursor. The Const
        // stages have no slot and stand for factors of 1.
        static constexpr struct {
            Bm3StageFunc fn;
            Bm3PlanSize eSize;
            bool bParent;
            bool bUniform;
            u32 uBytes;
        } SIZES[] = {
            {Bm3StageApplyScaleConst, BM3_PLAN_SIZE_ONES, true, false, 0},
            {Bm3StageApplyScaleUniformConst, BM3_PLAN_SIZE_ONES, true, true, 0},
            {Bm3StageApplyScale, BM3_PLAN_SIZE_SLOT, true, false, 12},
            {Bm3StageApplyScaleVel, BM3_PLAN_SIZE_SLOT, true, false, 24},
            {Bm3StageApplyScaleVelAcc, BM3_PLAN_SIZE_SLOT, true, false, 36},
            {Bm3StageApplyScaleUniform, BM3_PLAN_SIZE_SLOT_UNIFORM, true, true, 4},
            {Bm3StageApplyScaleUniformVel, BM3_PLAN_SIZE_SLOT_UNIFORM, true, true, 8},
            {Bm3StageApplyScaleUniformVelAcc, BM3_PLAN_SIZE_SLOT_UNIFORM, true, true, 12},
            {Bm3StageApplySizeConst, BM3_PLAN_SIZE_ONES, false, false, 0},
            {Bm3StageApplySize, BM3_PLAN_SIZE_SLOT_UNIFORM, false, false, 4},
            {Bm3StageApplySizeVel, BM3_PLAN_SIZE_SLOT_UNIFORM, false, false, 8},
            {Bm3StageApplySizeVelAcc, BM3_PLAN_SIZE_SLOT_UNIFORM, false, false, 12},
        };
        for (const auto& k : SIZES) {
            if (fn == k.fn) {
                return Size(k.eSize, k.bParent, k.bUniform, k.uBytes);
            }
        }
        // The index gives the slot size: 12, 24 or 36 bytes. Rotation has its own bit at rank 0,
        // so it may come before or after the size.
        const Bm3StageFunc ROTATIONS[3] = {Bm3StageApplyRot, Bm3StageApplyRotVel, Bm3StageApplyRotVelAcc};
        for (u32 i = 0; i < 3; ++i) {
            if (fn == ROTATIONS[i]) {
                if (!Take(0, 1u << 1)) {
                    return false;
                }
                P->bRotation = true;
                P->uRotationAt = uAt;
                uAt += 12 * (i + 1);
                return true;
            }
        }
        // Bm3SpriteLayerGridStage both recognises the stage and reports its grid, so eGrid counts
        // only when it returns true.
        for (u32 l = 0; l < 2; ++l) {
            Bm3Grid eGrid = BM3_GRID_2X1;
            if (Bm3SpriteLayerGridStage(l, fn, &eGrid)) {
                if (!Take(1, 1u << (2 + l))) {
                    return false;
                }
                P->abGrid[l] = true;
                P->aeGrid[l] = eGrid;
                P->auGridAt[l] = uAt;
                uAt += 8;
                return true;
            }
        }
        // The UV frame with no translation, rotation or scale: the layer's
        // rectangle as it stands.
        const Bm3StageFunc FRAMES[2] = {BM3_UV_APPLY_STAGES<0, BM3_SPRITE_UV_PIVOT_1>[8],
                                        BM3_UV_APPLY_STAGES<1, BM3_SPRITE_UV_PIVOT_2>[8]};
        for (u32 l = 0; l < 2; ++l) {
            if (fn == FRAMES[l]) {
                // Ranked after the grid cells, so a grid stage that follows a UV frame, even the
                // other layer's, makes the list unreadable. The frame has no slot and uAt stays
                // put.
                if (!Take(2, 1u << (4 + l))) {
                    return false;
                }
                P->abUvFrame[l] = true;
                return true;
            }
        }
        // The three alpha stages share one bit. The plan takes the first float of the slot, also
        // from the 8-byte phase slot; the zero stage has no slot, and its recorded offset is not
        // used.
        if (fn == Bm3StageApplyAlpha || fn == Bm3StageApplyAlphaPhase || fn == Bm3StageApplyAlphaZero) {
            if (!Take(3, 1u << 6)) {
                return false;
            }
            P->eAlpha = fn == Bm3StageApplyAlphaZero ? BM3_PLAN_ALPHA_ZERO : BM3_PLAN_ALPHA_SLOT;
            P->uAlphaAt = uAt;
            uAt += fn == Bm3StageApplyAlpha ? 4 : (fn == Bm3StageApplyAlphaPhase ? 8 : 0);
            return true;
        }
        // Comes after the alpha it modifies and before premultiplication, which needs the final
        // alpha. Without an alpha stage it works on the starting value of 1.
        if (fn == Bm3StageApplyAlphaInherit || fn == Bm3StageApplyAlphaInheritMul) {
            if (!Take(4, 1u << 7)) {
                return false;
            }
            P->eAlphaInherit = fn == Bm3StageApplyAlphaInherit ? BM3_PLAN_ALPHA_BLEND : BM3_PLAN_ALPHA_MUL;
            return true;
        }
        if (fn == Bm3StageApplyColor) {
            if (!Take(5, 1u << 8)) {
                return false;
            }
            P->bColor = true;
            P->uColorAt = uAt;
            uAt += 12;
            return true;
        }
        // One bit covers all three, so separate inherit and premultiply stages in one list are
        // refused; only the combined stage sets both bits, 1 | 2 = 3.
        if (fn == Bm3StageApplyColorInherit || fn == Bm3StageApplyColorPremul ||
            fn == Bm3StageApplyColorInheritPremul) {
            if (!Take(6, 1u << 9)) {
                return false;
            }
            P->uColorBits = fn == Bm3StageApplyColorInherit ? BM3_PLAN_COLOR_INHERIT
                            : fn == Bm3StageApplyColorPremul ? BM3_PLAN_COLOR_PREMUL
                                                             : BM3_PLAN_COLOR_INHERIT | BM3_PLAN_COLOR_PREMUL;
            return true;
        }
        // Any stage not matched above may do something the plan has no field for, so the whole
        // list is given up.
        return false;
    }
};

}  // namespace

bool Bm3PlanDrawList(const Bm3StageList* pList, Bm3DrawPlan* pPlan)
{
    // A null list leaves the caller's plan untouched.
    if (pList == nullptr) {
        return false;
    }
    *pPlan = Bm3DrawPlan{};
    // The plan starts from its defaults, so nothing of an earlier list survives in it.
    PlanReader reader{pPlan};
    for (u32 i = 0; i < pList->uCount; ++i) {
        // Null entries are passed over without moving the cursor. On failure the plan is left half
        // filled and must not be used.
        if (pList->pStages[i] != nullptr && !reader.Read(pList->pStages[i])) {
            return false;
        }
    }
    return true;
}
