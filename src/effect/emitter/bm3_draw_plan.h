// What a drawn kind's draw list does, read once per draw call, for the
// kinds' own per-particle draw steps: a list whose stages only copy values
// of the particle's stage-data block (or of the slot's owner) into the draw
// context, or skip slots, says no more than which values come from where in
// the block. A kind's step then takes them from the block directly and does
// the writer's work on them without running the list or storing into the
// context, by the same operations in the same order as the stages, so the
// vertices are the same bytes.
//
// The stages read: the scale and size stages, the rotation stages, the
// sprite's grid-cell stages and plain UV frames (no translation, rotation
// or scale), the alpha stages, the alpha and colour inheritance stages, the
// colour stage, the slot skips and the motion modules' draw stages (which
// only skip their slots). A list holding any other stage, one kind of value
// set twice, or a value set before one it reads, is not read: it runs as it
// stands.
#pragma once

#include <cstring>

#include "effect/stage/bm3_stage.h"
#include "effect/stage/bm3_stage_texture.h"

enum Bm3PlanSize : u8 {
    BM3_PLAN_SIZE_NONE,         // no scale or size stage: the size stays 0
    BM3_PLAN_SIZE_ONES,         // size 1
    BM3_PLAN_SIZE_SLOT,         // the slot's three factors
    BM3_PLAN_SIZE_SLOT_UNIFORM, // the slot's first factor for all three
};
enum Bm3PlanAlpha : u8 { BM3_PLAN_ALPHA_NONE, BM3_PLAN_ALPHA_SLOT, BM3_PLAN_ALPHA_ZERO };
enum Bm3PlanAlphaInherit : u8 { BM3_PLAN_ALPHA_KEEP, BM3_PLAN_ALPHA_BLEND, BM3_PLAN_ALPHA_MUL };
// Bits of the colour treatment: the owner's colour blended in; premultiplied
// by alpha (before the blend when both).
enum Bm3PlanColorBits : u8 { BM3_PLAN_COLOR_INHERIT = 1, BM3_PLAN_COLOR_PREMUL = 2 };

struct Bm3DrawPlan {
    Bm3PlanSize eSize = BM3_PLAN_SIZE_NONE;
    bool bParentScale = false;      // the scale stages: the owner's scale into the context's scale
    bool bUniformParent = false;    // its first factor for all three
    bool bRotation = false;
    bool abGrid[2] = {};
    bool abUvFrame[2] = {};
    bool bColor = false;
    Bm3PlanAlpha eAlpha = BM3_PLAN_ALPHA_NONE;
    Bm3PlanAlphaInherit eAlphaInherit = BM3_PLAN_ALPHA_KEEP;
    u8 uColorBits = 0;
    Bm3Grid aeGrid[2] = {};
    // Byte offsets of the slots in the stage-data block.
    u32 uSizeAt = 0;
    u32 uRotationAt = 0;
    u32 auGridAt[2] = {};
    u32 uAlphaAt = 0;
    u32 uColorAt = 0;
};

// Reads a draw list into a plan; false for a null list and for one that has
// to run as it stands. The grid and UV-frame stages are the sprite's.
bool Bm3PlanDrawList(const Bm3StageList* pList, Bm3DrawPlan* pPlan);

// A float of a stage-data block.
inline f32 Bm3BlockFloat(const u8* pBlock, u32 uAt)
{
    f32 f;
    std::memcpy(&f, pBlock + uAt, sizeof(f));
    return f;
}

// The particle's own size factors (x, y) as the plan's size stage leaves them.
inline void Bm3PlanSizeOf(const Bm3DrawPlan& P, const u8* pBlock, f32 afSize[2])
{
    afSize[0] = afSize[1] = 0.0f;
    if (P.eSize == BM3_PLAN_SIZE_ONES) {
        afSize[0] = afSize[1] = 1.0f;
    } else if (P.eSize == BM3_PLAN_SIZE_SLOT) {
        afSize[0] = Bm3BlockFloat(pBlock, P.uSizeAt);
        afSize[1] = Bm3BlockFloat(pBlock, P.uSizeAt + 4);
    } else if (P.eSize == BM3_PLAN_SIZE_SLOT_UNIFORM) {
        afSize[0] = afSize[1] = Bm3BlockFloat(pBlock, P.uSizeAt);
    }
}

// The alpha and the first corner's colour a particle's list leaves: alpha
// from 1, the colour from what the particle before left (afColor, kept
// between particles as the context keeps it). fAlphaScale, fAlphaBias and
// afInherit (1 - t, then the owner's colour x t) are the slot owner's.
inline f32 Bm3PlanColorOf(const Bm3DrawPlan& P, const u8* pBlock, f32 fAlphaScale, f32 fAlphaBias,
                          const f32 afInherit[4], f32 afColor[3])
{
    f32 fAlpha = 1.0f;
    if (P.eAlpha == BM3_PLAN_ALPHA_SLOT) {
        fAlpha = Bm3BlockFloat(pBlock, P.uAlphaAt);
    } else if (P.eAlpha == BM3_PLAN_ALPHA_ZERO) {
        fAlpha = 0.0f;
    }
    if (P.eAlphaInherit == BM3_PLAN_ALPHA_BLEND) {
        fAlpha = fAlpha * fAlphaScale + fAlphaBias;
    } else if (P.eAlphaInherit == BM3_PLAN_ALPHA_MUL) {
        fAlpha *= fAlphaScale;
    }
    if (P.bColor) {
        for (u32 i = 0; i < 3; ++i) {
            afColor[i] = Bm3BlockFloat(pBlock, P.uColorAt + 4 * i);
        }
    }
    if ((P.uColorBits & BM3_PLAN_COLOR_PREMUL) != 0) {
        for (u32 i = 0; i < 3; ++i) {
            afColor[i] *= fAlpha;
        }
    }
    if ((P.uColorBits & BM3_PLAN_COLOR_INHERIT) != 0) {
        for (u32 i = 0; i < 3; ++i) {
            afColor[i] = afColor[i] * afInherit[0] + afInherit[1 + i];
        }
    }
    return fAlpha;
}

// What a plan's step takes of a slot's owner once for the slot.
struct Bm3PlanOwner {
    f32 afScale[2] = {0.0f, 0.0f};  // the context's scale after the scale stage (0 without one)
    f32 fAlphaScale = 0.0f;
    f32 fAlphaBias = 0.0f;
    f32 afInherit[4] = {};

    void Take(const Bm3DrawPlan& P, const Bm3StageDrawContext& c)
    {
        if (P.bParentScale) {
            for (u32 i = 0; i < 2; ++i) {
                afScale[i] = c.pfParentScale != nullptr ? c.pfParentScale[P.bUniformParent ? 0 : i] : 1.0f;
            }
        }
        fAlphaScale = c.fAlphaScale;
        fAlphaBias = c.fAlphaBias;
        for (u32 i = 0; i < 4; ++i) {
            afInherit[i] = c.afInheritColor[i];
        }
    }
};
