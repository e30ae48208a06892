#include "effect/stage/bm3_particle_pass.h"

#include <cstring>

#include "effect/runtime/bm3_root.h"

namespace {

// Shared by every pass; never written.
constexpr f32 BM3_PARTICLE_PASS_ZERO4[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr f32 BM3_PARTICLE_PASS_ZERO3[3] = {0.0f, 0.0f, 0.0f};

s32 Bm3ParticlePassAddTicks(s32 iA, s32 iB)
{
    const s64 v = static_cast<s64>(iA) + iB;
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < -0x7FFFFFFF - 1 ? -0x7FFFFFFF - 1 : static_cast<s32>(v));
}

// Ages one particle by a step; answers whether it is live after it (born
// within the step and not dead).
bool Bm3ParticlePassAgeParticle(Bm3Particle& particle, s32 iStep)
{
    const s32 L = Bm3LifeSpan(particle.iLifetime);
    s32& A = particle.iAge;
    const bool bLasts = particle.uHeld != 0 || particle.uLooping != 0;
    if (bLasts || A <= L) {
        // Past its lifetime a particle no longer ages: a held one stays at
        // the end of its life.
        if (A <= L) {
            A = Bm3ParticlePassAddTicks(A, iStep);
        }
        if (particle.uLooping != 0 && A > L) {
            A = (A - 1) % L + 1;
        }
    }
    return A > 0 && (A <= L || bLasts);
}

}  // namespace

bool Bm3SlotStep(Bm3EmitterSlot* pSlot, const Bm3ParentView& parent, Bm3Placement ePlace, f32 fFrameDt,
              bool bCountDown, f32* pfStep)
{
    f32 fStep = fFrameDt;
    if (ePlace == BM3_PLACE_GENERATOR) {
        fStep -= parent.fStartOffset;
    }
    if (pSlot->iStartDelay < 0) {
        const s64 iLeft = static_cast<s64>(pSlot->iStartDelay) + Bm3StepTicks(fStep);
        const s32 iDelay = iLeft > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<s32>(iLeft);
        if (bCountDown) {
            pSlot->iStartDelay = iDelay;
        }
        if (iLeft < 0) {
            return false;
        }
        fStep = static_cast<f32>(iDelay) * 0.0001f;
    }
    *pfStep = fStep;
    return true;
}

void Bm3SpawnParticles(Bm3EmitterState* s, Bm3EmitterSlot* pSlot, u32 uCount, f32 fBirthOffset)
{
    if (s == nullptr || pSlot == nullptr || s->node == nullptr) {
        return;
    }
    Bm3RandNext(&s->random);
    if (pSlot->uRingBase >= pSlot->uRingEnd || pSlot->uRingEnd > s->particleTotal) {
        return;     // no ring to write into
    }
    const u32 uRange = pSlot->uRingEnd - pSlot->uRingBase;
    f32 afPos[3], afRot[4], afScale[3];
    if (s->parentTransform != nullptr) {
        s->parentTransform(afPos, afRot, afScale, s, pSlot->pParent);
    } else {
        Bm3NeutralParentTransform(afPos, afRot, afScale);
    }
    Bm3StageInitContext ctx;
    Bm3BeginInitContext(&ctx, s->pFile, s->node, s->uFirstAffector, &s->random, afPos, afRot, afScale, s->model,
                        s->affectorModels);
    ctx.uTargetModelCount = s->affectorModels != nullptr ? s->uAffectorModelCount : 0;
    Bm3CurveCache curves;
    Bm3ResetCurveCache(&curves, s->pFile);
    ctx.pCurves = &curves;
    Bm3PassModules modules;
    Bm3FillPassModules(&modules, s->pFile, s->node);
    ctx.pModules = &modules;
    const s32 iAge = -Bm3StepTicks(fBirthOffset);
    // Particles past the ring's length would be overwritten within this
    // call: only the last ring's worth is made (the ring stays where the
    // whole count leaves it), so a huge key count costs no more than a ring.
    if (uCount > uRange) {
        pSlot->uEmittedCount += uCount - uRange;
        uCount = uRange;
    }
    for (u32 k = 0; k < uCount; ++k) {
        const u32 i = pSlot->uRingBase + pSlot->uEmittedCount % uRange;
        Bm3Particle& particle = s->particles[i];
        particle.uHeld = 0;
        particle.uLooping = s->settings.uParticleLoop;
        particle.iLifetime = Bm3DrawLifetimeTicks(&s->random, s->settings.iLifetime, s->settings.iLifetimeRange);
        particle.iAge = iAge;
        ctx.uSerial = pSlot->uEmittedCount;
        ++pSlot->uEmittedCount;
        ctx.pData = particle.pData;
        ctx.uParticle = i;
        Bm3RunStages(s->stageLists[0], &ctx);
        ctx.uModule = s->uFirstAffector;
        ctx.uTargetModelIndex = 0;
        pSlot->uRingHead = i + 1;
    }
}

void Bm3UpdateParticles(Bm3EmitterState* s, Bm3UpdateContext* c)
{
    s->drawnCount = 0;
    Bm3StepParams frame{};
    frame.fDt = c->fDt;
    frame.fGlobalScale = c->fUniformScale;
    std::memcpy(frame.afTarget, c->afHostVector, sizeof(frame.afTarget));
    Bm3StageUpdateContext ctx{};
    ctx.pFile = s->pFile;
    ctx.pNode = s->node;
    ctx.uModule = s->uFirstAffector;
    ctx.pRandom = &s->random;
    ctx.pFrame = &frame;
    ctx.pfNoRotation = BM3_PARTICLE_PASS_ZERO4;
    Bm3CurveCache curves;
    Bm3ResetCurveCache(&curves, s->pFile);
    ctx.pCurves = &curves;
    Bm3PassModules modules;
    Bm3FillPassModules(&modules, s->pFile, s->node);
    ctx.pModules = &modules;
    for (u32 k = 0; k < 3; ++k) {
        ctx.afFrameScale[k] = c->fUniformScale;
        ctx.afFrameTarget[k] = c->afHostVector[k];
    }
    ctx.fAlpha = 1.0f;
    f32 afMatrix[9];
    const f32 fFrameDt = c->fDt;
    for (u32 i = 0; i < s->activeSlots; ++i) {
        Bm3EmitterSlot* pSlot = Bm3EmitterSlotAt(s, i);
        if (pSlot == nullptr) {
            continue;
        }
        pSlot->uDrawnCount = 0;
        const Bm3ParentView parent = Bm3ViewParent(s, pSlot->pParent);
        f32 fStep = 0.0f;
        if (!parent.bLive || !Bm3SlotStep(pSlot, parent, s->ePlace, fFrameDt, true, &fStep)) {
            continue;
        }
        c->fDt = fStep;     // the kind's slot step sees the slot's own step
        ctx.pfParentPos = parent.pfPosition;
        ctx.pfParentRot = parent.pfRotation;
        ctx.pfParentScale = parent.pfScale;
        if (s->parentMatrixFn != nullptr) {
            s->parentMatrixFn(parent.pfScale, parent.pfRotation, c->fUniformScale, parent.pfBasis, afMatrix);
            ctx.pfParentMatrix = afMatrix;
        } else {
            ctx.pfParentMatrix = parent.pfBasis;
        }
        if (s->pKind != nullptr && s->pKind->pfnSlotStep != nullptr) {
            s->pKind->pfnSlotStep(pSlot, c, &ctx, s);
        }
        const s32 iStep = Bm3StepTicks(fStep);
        if (pSlot->uRingBase >= pSlot->uRingEnd || pSlot->uRingEnd > s->particleTotal ||
            pSlot->uRingHead < pSlot->uRingBase || pSlot->uRingHead > pSlot->uRingEnd) {
            c->fDt = fFrameDt;
            continue;
        }
        const u32 uRange = pSlot->uRingEnd - pSlot->uRingBase;
        const u32 uHead = pSlot->uRingHead - pSlot->uRingBase;     // one past the newest
        const u32 uLive = pSlot->uEmittedCount < uRange ? pSlot->uEmittedCount : uRange;
        // The node's arrays and counts in locals: no stage changes the node
        // state, so none of it is read again after each stage call (through
        // the pointers the compiler must assume it is); the counts are
        // stored back after the slot.
        Bm3Particle* const pParticles = s->particles;
        u32* const puDrawn = s->drawnIndices;
        const u32 uTotal = s->particleTotal;
        const u32 uFirstAffector = s->uFirstAffector;
        const Bm3StageList* const pList = s->stageLists[1];
        u32 uDrawnCount = s->drawnCount;
        u32 uSlotDrawn = pSlot->uDrawnCount;
        // Oldest first: the ring position walks on from (head - live) and wraps at the ring's end.
        u32 uPos = (uHead + uRange - uLive) % uRange;
        for (u32 j = 0; j < uLive; ++j, uPos = uPos + 1 == uRange ? 0 : uPos + 1) {
            const u32 uIndex = pSlot->uRingBase + uPos;
            Bm3Particle& particle = pParticles[uIndex];
            const s32 iOldAge = particle.iAge;
            const bool bNewborn = iOldAge <= 0;
            if (!Bm3ParticlePassAgeParticle(particle, iStep)) {
                continue;   // born later in the step, or over
            }
            ctx.fDt = fStep + (bNewborn ? static_cast<f32>(iOldAge) * 0.0001f : 0.0f);
            ctx.pParticle = &particle;
            ctx.fAgeRatio = static_cast<f32>(particle.iAge) / static_cast<f32>(Bm3LifeSpan(particle.iLifetime));
            ctx.uFirstUpdate = bNewborn ? 1 : 0;
            ctx.pData = particle.pData;
            ctx.uParticle = uIndex;
            ctx.pfRotation = BM3_PARTICLE_PASS_ZERO3;
            ctx.pfVelocitySlot = nullptr;
            for (u32 k = 0; k < 3; ++k) {
                ctx.afPosition[k] = parent.pfPosition[k];
                ctx.afVelocity[k] = 0.0f;
                ctx.afScale[k] = 0.0f;
                ctx.afColor[k] = 1.0f;
            }
            Bm3RunStages(pList, &ctx);
            ctx.uModule = uFirstAffector;
            // One float at a time: the stages have just stored them one by
            // one, and a wider load over those stores waits for them to retire.
            for (u32 k = 0; k < 3; ++k) {
                particle.afPosition[k] = ctx.afPosition[k];
            }
            if (uDrawnCount < uTotal) {
                puDrawn[uDrawnCount++] = uIndex;
            }
            ++uSlotDrawn;
        }
        s->drawnCount = uDrawnCount;
        pSlot->uDrawnCount = uSlotDrawn;
        c->fDt = fFrameDt;
    }
    c->uLiveTotal += s->drawnCount;
}
