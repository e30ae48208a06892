#include "effect/stage/bm3_particle_pass.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

const f32 NO_ROTATION[4] = {0.0f, 0.0f, 0.0f, 0.0f};
const f32 ZERO_VECTOR[3] = {0.0f, 0.0f, 0.0f};
const f32 IDENTITY_BASIS[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

s32 ToTicks(f32 fTime)
{
    const f64 fTicks = static_cast<f64>(fTime) * BM3_TICKS_PER_UNIT;
    if (!(fTicks > std::numeric_limits<s32>::min())) {
        return fTicks != fTicks ? 0 : std::numeric_limits<s32>::min();
    }
    if (fTicks >= static_cast<f64>(std::numeric_limits<s32>::max())) {
        return std::numeric_limits<s32>::max();
    }
    return static_cast<s32>(fTicks);
}

s32 AddTicks(s32 iA, s32 iB)
{
    const s64 iSum = static_cast<s64>(iA) + iB;
    return static_cast<s32>(std::clamp<s64>(iSum, std::numeric_limits<s32>::min(), std::numeric_limits<s32>::max()));
}

// Whether a copy's owner is live this step, and the owner's time offset.
bool OwnerLive(const Bm3ParticleSet& set, const Bm3EmitterCopy& copy, f32* pfOffset)
{
    *pfOffset = 0.0f;
    if (set.eOwnerVariant == BM3_OWNER_TRANSFORM) {
        return copy.uOwnerLive != 0;
    }
    const Bm3OwnerRecord* pOwner = static_cast<const Bm3OwnerRecord*>(copy.pOwner);
    if (pOwner == nullptr || pOwner->uEnabled == 0 || pOwner->iAge <= 0) {
        return false;
    }
    if (pOwner->iAge > pOwner->iLifetime && pOwner->uHeld == 0 && pOwner->uLooping == 0) {
        return false;
    }
    *pfOffset = pOwner->fTimeOffset;
    return true;
}

const Bm3OwnerTransform* OwnerTransformOf(const Bm3ParticleSet& set, const Bm3EmitterCopy& copy)
{
    if (copy.pOwner == nullptr) {
        return nullptr;
    }
    if (set.eOwnerVariant == BM3_OWNER_TRANSFORM) {
        return static_cast<const Bm3OwnerTransform*>(copy.pOwner);
    }
    return &static_cast<const Bm3OwnerRecord*>(copy.pOwner)->transform;
}

}  // namespace

s32 Bm3DrawLifetime(u32 uDraw, s32 iBase, s32 iRange)
{
    const s64 iRange64 = iRange > 0 ? iRange : 0;
    const s64 iSpread = iRange64 > 0 ? static_cast<s64>(uDraw % static_cast<u64>(2 * iRange64)) : 0;
    s64 iUnits = iSpread + iBase - iRange64;
    if (iUnits <= 0) {
        iUnits = 1;
    }
    const s64 iTicks = iUnits * BM3_TICKS_PER_UNIT;
    return static_cast<s32>(std::min<s64>(iTicks, std::numeric_limits<s32>::max()));
}

void Bm3SpawnParticles(Bm3ParticleSet* pSet, Bm3EmitterCopy* pCopy, u32 n, const f32* pfBirthOffsets,
                       s32 iLifetimeBase, s32 iLifetimeRange, bool bLooping)
{
    if (pCopy->uEnd <= pCopy->uFirst || pCopy->uEnd > pSet->uParticleCapacity || n == 0) {
        return;
    }
    Bm3RandNext(&pSet->random);
    f32 afPos[3] = {0.0f, 0.0f, 0.0f};
    f32 afRot[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    f32 afScale[3] = {1.0f, 1.0f, 1.0f};
    if (pSet->ownerTransform != nullptr) {
        pSet->ownerTransform(pCopy, &pSet->random, afPos, afRot, afScale);
    }
    Bm3StageInitContext ctx{};
    ctx.pFile = pSet->pFile;
    ctx.pNode = pSet->pNode;
    ctx.uModule = Bm3FirstMotionModule(pSet->pFile, pSet->pNode);
    ctx.pRandom = &pSet->random;
    ctx.pfEmitterPos = afPos;
    ctx.pfEmitterRot = afRot;
    ctx.pfEmitterScale = afScale;
    ctx.afEmitDir[0] = ctx.afEmitDir[1] = ctx.afEmitDir[2] = 1.0f;
    ctx.pModel = pSet->pModel;
    ctx.ppTargetModels = pSet->ppTargetModels;
    const u32 uRange = pCopy->uEnd - pCopy->uFirst;
    for (u32 k = 0; k < n; ++k) {
        const u32 uIndex = pCopy->uEmitted % uRange + pCopy->uFirst;
        Bm3Particle& particle = pSet->pParticles[uIndex];
        particle.uHeld = 0;
        particle.uLooping = bLooping ? 1 : 0;
        particle.iLifetime = Bm3DrawLifetime(Bm3RandNext(&pSet->random), iLifetimeBase, iLifetimeRange);
        particle.iAge = pfBirthOffsets != nullptr ? -ToTicks(std::max(pfBirthOffsets[k], 0.0f)) : 0;
        ctx.uSerial = pCopy->uEmitted;
        ++pCopy->uEmitted;
        ctx.pData = particle.pData;
        ctx.uParticle = uIndex;
        Bm3RunStageList(pSet->pInitStages, &ctx);
        ctx.uTargetModelIndex = 0;
        pCopy->uNext = uIndex + 1;
    }
}

void Bm3UpdateParticles(Bm3ParticleSet* pSet, Bm3StepParams* pFrame)
{
    if (pSet->uEnded != 0 || pSet->pNode == nullptr) {
        return;
    }
    pSet->uLiveCount = 0;
    Bm3StageUpdateContext ctx{};
    ctx.pFile = pSet->pFile;
    ctx.pNode = pSet->pNode;
    ctx.uModule = Bm3FirstMotionModule(pSet->pFile, pSet->pNode);
    ctx.pRandom = &pSet->random;
    ctx.pFrame = pFrame;
    ctx.pfNoRotation = NO_ROTATION;
    for (u32 c = 0; c < 3; ++c) {
        ctx.afFrameScale[c] = pFrame->fGlobalScale;
        ctx.afFrameTarget[c] = pFrame->afTarget[c];
    }
    ctx.fAlpha = 1.0f;
    for (u32 uCopy = 0; uCopy < pSet->uCopyCount; ++uCopy) {
        Bm3EmitterCopy& copy = pSet->pCopies[uCopy];
        copy.uLiveCount = 0;
        f32 fOffset = 0.0f;
        if (!OwnerLive(*pSet, copy, &fOffset)) {
            continue;
        }
        f32 fStep = pFrame->fDt - fOffset;
        if (copy.iStartDelay < 0) {
            copy.iStartDelay = AddTicks(copy.iStartDelay, ToTicks(fStep));
            if (copy.iStartDelay < 0) {
                continue;
            }
            fStep = static_cast<f32>(copy.iStartDelay) / BM3_TICKS_PER_UNIT;
        }
        const s32 iStepTicks = ToTicks(fStep);

        const Bm3OwnerTransform* pOwner = OwnerTransformOf(*pSet, copy);
        f32 afBasis[9];
        std::memcpy(afBasis, IDENTITY_BASIS, sizeof(afBasis));
        if (pSet->ownerBasis != nullptr) {
            pSet->ownerBasis(&copy, pFrame->fGlobalScale, afBasis);
        }
        ctx.pfParentPos = pOwner != nullptr ? pOwner->afPosition : ZERO_VECTOR;
        ctx.pfParentRot = pOwner != nullptr ? pOwner->afRotation : NO_ROTATION;
        ctx.pfParentScale = pOwner != nullptr ? pOwner->afScale : ZERO_VECTOR;
        ctx.pfParentMatrix = afBasis;

        if (copy.uEnd <= copy.uFirst || copy.uEnd > pSet->uParticleCapacity) {
            continue;
        }
        const u32 uRange = copy.uEnd - copy.uFirst;
        const u32 uVisit = std::min(uRange, copy.uEmitted);
        // Oldest first: the uVisit records before `next`, around the ring.
        const u32 uNewest = (copy.uNext + uRange - copy.uFirst) % uRange;     // one past the newest
        for (u32 j = 0; j < uVisit; ++j) {
            const u32 uIndex = copy.uFirst + (uNewest + uRange - uVisit + j) % uRange;
            Bm3Particle& particle = pSet->pParticles[uIndex];
            const s32 iOldAge = particle.iAge;
            const bool bBorn = iOldAge <= 0;
            const bool bLives = particle.uHeld != 0 || particle.uLooping != 0;
            // A particle past its lifetime no longer ages: a dead one stays
            // dead and a held one stays at the end of its life.
            if (particle.iAge <= particle.iLifetime) {
                particle.iAge = AddTicks(particle.iAge, iStepTicks);
            }
            if (particle.uLooping != 0 && particle.iLifetime > 0 && particle.iAge > particle.iLifetime) {
                particle.iAge = (particle.iAge - 1) % particle.iLifetime + 1;
            }
            if (particle.iAge <= 0) {
                continue;   // born later in the step
            }
            if (particle.iAge > particle.iLifetime && !bLives) {
                continue;   // dead
            }
            ctx.pParticle = &particle;
            ctx.fDt = fStep + (bBorn ? static_cast<f32>(iOldAge) / BM3_TICKS_PER_UNIT : 0.0f);
            ctx.uFirstUpdate = bBorn ? 1 : 0;
            ctx.fAgeRatio = particle.iLifetime > 0 ? static_cast<f32>(particle.iAge) / static_cast<f32>(particle.iLifetime)
                                                   : 1.0f;
            for (u32 c = 0; c < 3; ++c) {
                ctx.afPosition[c] = ctx.pfParentPos[c];
                ctx.afVelocity[c] = 0.0f;
                ctx.afColor[c] = 1.0f;
            }
            ctx.pfVelocitySlot = nullptr;
            ctx.pfRotation = ZERO_VECTOR;
            ctx.pData = particle.pData;
            ctx.uParticle = uIndex;
            Bm3RunStageList(pSet->pUpdateStages, &ctx);
            std::memcpy(particle.afPosition, ctx.afPosition, sizeof(particle.afPosition));
            if (pSet->uLiveCount < pSet->uParticleCapacity) {
                pSet->puLiveIndices[pSet->uLiveCount++] = uIndex;
            }
            ++copy.uLiveCount;
        }
    }
    pFrame->uLiveTotal += pSet->uLiveCount;
}
