// The generator node's frame operations: its spawn callback, Spawn,
// Update, the finished test, the draw pass-through, reset and the subtree
// walks (resume, release, the counts).
#include <cstring>

#include "effect/emitter/bm3_module_table.h"
#include "effect/runtime/bm3_generator.h"
#include "effect/runtime/bm3_root.h"

namespace {

// Runs a built generator each frame. Spawn steps the emission timers of the active slots, ages the
// particles and decides which are alive; Update then runs the update stages to give each particle
// of a running slot its transform and colour. Both handle the node's own particles before passing
// the call to the children, which read those particles as their parents. Spawn only reads a slot's
// start delay and Update advances it, so the two belong in that order with the same step. Update
// ends by setting the finished flag, which halts the frame work until an attach or a resume clears
// it.
constexpr f32 BM3_GENERATOR_FRAME_ZERO4[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr f32 BM3_GENERATOR_FRAME_ZERO3[3] = {0.0f, 0.0f, 0.0f};
constexpr f32 WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr f32 BM3_GENERATOR_FRAME_IDENTITY3[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

// ---- The parent a slot follows ----

struct ParentFrame {
    const f32* pfScale;
    const f32* pfRotation;
    const f32* pfPosition;
    const f32* pfMatrix;
    const f32* pfColor;
    // Part of the step, in the unit of fDt, that the slot leaves out because its parent was not
    // yet running.
    f32 fOffset;
    bool bRunning;
    // Below a generator: what the slot's particles become when it does not run.
    bool bDead;
};

// A duration of 0 never ends. The comparison is strict, so the root still runs at the exact tick
// of its duration.
bool RootEnded(const Bm3Root* r)
{
    return r->iDuration != 0 && r->iDuration < r->iTime;
}

ParentFrame ViewParent(const Bm3GeneratorState* s, const void* pParent)
{
    // View for a slot without a parent: neutral transform, not running, and its particles die.
    ParentFrame v{BM3_GENERATOR_FRAME_ZERO3, BM3_GENERATOR_FRAME_ZERO4, BM3_GENERATOR_FRAME_ZERO3, BM3_GENERATOR_FRAME_IDENTITY3, WHITE, 0.0f, false, true};
    if (pParent == nullptr) {
        return v;
    }
    if (s->placement != 0) {
        const auto* p = static_cast<const Bm3GeneratorParticle*>(pParent);
        const Bm3OwnerRecord& r = p->record;
        const bool bAgeOk = r.uHeld != 0 || r.uLooping != 0 || r.iAge <= r.iLifetime;
        v = ParentFrame{r.transform.afScale, r.transform.afRotation, r.transform.afPosition, r.transform.afMatrix,
                        r.afColor, r.fTimeOffset, false, false};
        // Running and dead are not opposites. A parent particle of age 0 is neither, so slots
        // below it wait with their particles kept.
        v.bRunning = p->dead == 0 && bAgeOk && r.uEnabled != 0 && r.iAge > 0;
        v.bDead = p->dead != 0 || (r.uHeld == 0 && r.uLooping == 0 && r.iLifetime < r.iAge);
        return v;
    }
    const auto* r = static_cast<const Bm3Root*>(pParent);
    v = ParentFrame{r->afScale, r->afRotation, r->afPosition, r->afBasis, WHITE, 0.0f, !RootEnded(r), true};
    return v;
}

void CopyRootTransform(Bm3OwnerTransform* pOut, const Bm3Root* r)
{
    std::memcpy(pOut->afScale, r->afScale, sizeof(pOut->afScale));
    std::memcpy(pOut->afRotation, r->afRotation, sizeof(pOut->afRotation));
    std::memcpy(pOut->afPosition, r->afPosition, sizeof(pOut->afPosition));
    std::memcpy(pOut->afMatrix, r->afBasis, sizeof(pOut->afMatrix));
}

// ---- The live window of a slot ----

template <class F>
void ForLiveWindow(Bm3GeneratorState* s, const Bm3EmitterSlot* pSlot, F f)
{
    // Besides rejecting a damaged slot, this keeps the subtractions below from wrapping and the
    // modulo from dividing by zero. The head may equal the end, because the spawn stores one past
    // the last particle.
    if (pSlot->uRingBase >= pSlot->uRingEnd || pSlot->uRingEnd > s->particleTotal ||
        pSlot->uRingHead < pSlot->uRingBase || pSlot->uRingHead > pSlot->uRingEnd) {
        return;
    }
    const u32 uRange = pSlot->uRingEnd - pSlot->uRingBase;
    const u32 uHead = pSlot->uRingHead - pSlot->uRingBase;
    const u32 uLive = pSlot->uEmittedCount < uRange ? pSlot->uEmittedCount : uRange;
    for (u32 j = 0; j < uLive; ++j) {
        // Walks from oldest to newest. For ring 8 to 12 with six emitted, the head is 10 and the
        // order is 10, 11, 8, 9. Adding uRange first keeps the unsigned difference from going
        // below zero.
        const u32 i = pSlot->uRingBase + (uHead + uRange - uLive + j) % uRange;
        f(s->particles[i], i);
    }
}

bool Ends(const Bm3OwnerRecord& q)
{
    return q.uHeld == 0 && q.uLooping == 0 && q.iLifetime < q.iAge;
}

// An age equal to the lifetime is still in life. At age 0 a particle is neither in life nor ended.
bool InLife(const Bm3OwnerRecord& q)
{
    return q.iAge > 0 && (q.iAge <= q.iLifetime || q.uHeld != 0 || q.uLooping != 0);
}

s32 AddTicks(s32 a, s32 b)
{
    const s64 v = static_cast<s64>(a) + b;
    // Saturates instead of overflowing, so a very long run or step cannot flip the sign of an age
    // or a delay.
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < -0x7FFFFFFF - 1 ? -0x7FFFFFFF - 1 : static_cast<s32>(v));
}

// Ages one particle of a running slot by the slot's part of the step.
void AgeParticle(Bm3GeneratorParticle& p, s32 iStep)
{
    Bm3OwnerRecord& q = p.record;
    if (q.uHeld != 0 || q.uLooping != 0 || q.iLifetime >= q.iAge) {
        // Ageing stops once the age has passed the lifetime, for held particles too, so an age
        // does not grow without end.
        if (q.iLifetime >= q.iAge) {
            q.iAge = AddTicks(q.iAge, iStep);
        }
        // A lifetime of no length has nothing to wrap within: the particle ends.
        if (q.uLooping != 0 && q.iAge > q.iLifetime && q.iLifetime > 0) {
            // Wraps into 1 to iLifetime and never to 0, which InLife would reject. With a lifetime
            // of 100, age 101 becomes 1, 200 becomes 100 and 250 becomes 50.
            q.iAge = (q.iAge - 1) % q.iLifetime + 1;
        }
    }
}

}  // namespace

// ---- Spawn transforms of the two placements ----

void Bm3GeneratorSpawnFromRoot(f32 afPosition[3], f32 afRotation[4], f32 afScale[3], Bm3GeneratorState* s,
                               const void* pParent)
{
    // Written first, so the early return below still leaves usable values in all three outputs.
    Bm3NeutralParentTransform(afPosition, afRotation, afScale);
    if (s->pfnParentCopy == nullptr || pParent == nullptr) {
        return;
    }
    // Goes through the state's own copy because the children's evaluation record points at the
    // same field.
    CopyRootTransform(&s->rootTransform, static_cast<const Bm3Root*>(pParent));
    s->pfnParentCopy(afPosition, afRotation, afScale, &s->rootTransform);
}

void Bm3GeneratorSpawnFromGenerator(f32 afPosition[3], f32 afRotation[4], f32 afScale[3], Bm3GeneratorState* s,
                                    const void* pParent)
{
    Bm3SpawnUnderParticle(afPosition, afRotation, afScale, s->pfnParentEval, s->pParentEval, pParent);
}

void SpawnGeneratorParticles(void* pState, void* pSlotArg, Bm3UpdateContext*, u32 uCount)
{
    auto* s = static_cast<Bm3GeneratorState*>(pState);
    auto* pSlot = static_cast<Bm3EmitterSlot*>(pSlotArg);
    if (s == nullptr || pSlot == nullptr || s->empty != 0) {
        return;
    }
    // The drawn number is discarded, but the draw moves the sequence on. Removing it would change
    // every later random value under a fixed seed.
    Bm3RandNext(&s->random);
    if (pSlot->uRingBase >= pSlot->uRingEnd || pSlot->uRingEnd > s->particleTotal) {
        return;
    }
    const u32 uRange = pSlot->uRingEnd - pSlot->uRingBase;
    f32 afPos[3], afRot[4], afScale[3];
    Bm3NeutralParentTransform(afPos, afRot, afScale);
    // Evaluated once per call, so all particles born together share one spawn transform.
    if (s->parentTransform != nullptr) {
        s->parentTransform(afPos, afRot, afScale, s, pSlot->pParent);
    }
    Bm3StageInitContext ctx;
    Bm3BeginInitContext(&ctx, s->pFile, s->node, s->uFirstAffector, &s->random, afPos, afRot, afScale, s->model,
                        s->affectorModels);
    ctx.uTargetModelCount = s->affectorModels != nullptr ? s->uAffectorModelCount : 0;
    // Particles past the ring's length would be overwritten within this
    // call: only the last ring's worth is made.
    if (uCount > uRange) {
        // Skipped particles still count as emitted, which keeps serial numbers and ring positions
        // right. A ring of 4 asked for 10 adds 6 here and makes the last 4.
        pSlot->uEmittedCount += uCount - uRange;
        uCount = uRange;
    }
    // In these cases the particles are held: their age no longer ends them.
    const u8 uHold = (s->uLifetimeMode == 1 || s->settings.uEmitForever != 0 || s->settings.uKeysLoop != 0) ? 1 : 0;
    // The cast works because the owner record is the first member of a generator particle. Below
    // the root there is no such record, hence null.
    const Bm3OwnerRecord* pUp =
        s->placement != 0 ? static_cast<const Bm3OwnerRecord*>(pSlot->pParent) : nullptr;
    for (u32 k = 0; k < uCount; ++k) {
        // The ring position follows from the emitted count alone, so once the ring is full each
        // new particle overwrites the oldest.
        const u32 i = pSlot->uRingBase + pSlot->uEmittedCount % uRange;
        Bm3GeneratorParticle& p = s->particles[i];
        Bm3OwnerRecord& q = p.record;
        q.uLooping = s->settings.uParticleLoop;
        q.iLifetime = Bm3DrawLifetimeTicks(&s->random, s->settings.iLifetime, s->settings.iLifetimeRange);
        q.iAge = 0;
        q.uHeld = uHold;
        // Stays off until the ageing pass in Bm3GeneratorSpawn finds the particle in life.
        q.uEnabled = 0;
        q.fTimeOffset = 0.0f;
        q.pOwnerParent = pUp;
        // Until its first update the particle stands where it was spawned.
        std::memcpy(q.transform.afPosition, afPos, sizeof(afPos));
        std::memcpy(q.transform.afRotation, afRot, sizeof(afRot));
        std::memcpy(q.transform.afScale, afScale, sizeof(afScale));
        Bm3QuatScaleRows(afRot, afScale, q.transform.afMatrix);
        std::memcpy(q.afColor, WHITE, sizeof(WHITE));
        p.owner = s;
        p.dead = 0;
        p.born = 0;
        p.parent = pSlot->pParent;
        // Starts a slot in the children with this particle as parent. They keep its address, which
        // is why the transform and flags are set before this.
        Bm3NodeListAttach(s->children, &p);
        // Read before the increment, so serials count from 0 for each attached slot.
        ctx.uSerial = pSlot->uEmittedCount;
        ++pSlot->uEmittedCount;
        ctx.pData = q.pData;
        ctx.uParticle = i;
        Bm3RunStageList(s->stageLists[BM3_PHASE_INIT], &ctx);
        // The context is shared by the whole loop, so the module and model positions are put back
        // for the next particle.
        ctx.uModule = s->uFirstAffector;
        ctx.uTargetModelIndex = 0;
        pSlot->uRingHead = i + 1;
    }
}

// ---- Frame operations ----

void Bm3GeneratorSpawn(Bm3GeneratorState* s, Bm3UpdateContext* c)
{
    // A pause stops only this operation, for the children as well; Update does not test it.
    if (s->finished != 0 || s->empty != 0 || c->bPaused != 0) {
        return;
    }
    // Counted anew in each Spawn. The finished test relies on the value left here.
    s->liveCount = 0;
    // What the children's parent evaluations see during their own Spawn.
    s->eval.fDt = c->fDt;
    s->eval.fUniformScale = c->fUniformScale;
    // Copied into the state so that the pointer in the evaluation record does not depend on the
    // context's lifetime.
    std::memcpy(s->afCamera, c->afInverseView, sizeof(s->afCamera));
    s->eval.pfCameraMatrix = s->afCamera;
    for (u32 i = 0; i < s->activeSlots; ++i) {
        Bm3EmitterSlot* pSlot = &s->slots[i];
        // A stop request ends emission only; particles already born live out their time.
        if (c->bStopRequested != 0) {
            Bm3SetTimerDone(&pSlot->timer, s->settings, 1);
        }
        // Refreshed each step so that the children's evaluations follow a moving root.
        if (s->placement == 0 && pSlot->pParent != nullptr) {
            CopyRootTransform(&s->rootTransform, static_cast<const Bm3Root*>(pSlot->pParent));
        }
        const ParentFrame parent = ViewParent(s, pSlot->pParent);
        if (!parent.bRunning) {
            // A parent that ended takes the slot's particles with it; one
            // that is only not alive holds them as they are (none revives).
            ForLiveWindow(s, pSlot, [&](Bm3GeneratorParticle& q, u32) {
                q.dead = parent.bDead ? 1 : q.dead;
                q.record.uEnabled = 0;
            });
            continue;
        }
        f32 o = parent.fOffset;
        if (pSlot->iStartDelay < 0) {
            // One tick is 0.0001 s: a delay of -500 adds 0.05 s. Negated in 64 bits because the
            // lowest 32-bit value has no positive counterpart.
            o += static_cast<f32>(-static_cast<s64>(pSlot->iStartDelay)) * 0.0001f;
            // The delay outlasts this step, so nothing is emitted. The field is left alone here;
            // Update advances it.
            if (c->fDt <= o) {
                continue;
            }
        }
        const f32 fSaved = c->fDt;
        // The timer and the ageing see only the slot's share of the step. The context is shared,
        // so the full step has to be put back before the next slot and the children.
        c->fDt = fSaved - o;
        Bm3StepTimer(c, s->settings, &s->random, &pSlot->timer, SpawnGeneratorParticles, s, pSlot,
                     Bm3SlotRingLength(*pSlot));
        const s32 iStep = Bm3StepTicks(c->fDt);
        ForLiveWindow(s, pSlot, [&](Bm3GeneratorParticle& p, u32) {
            Bm3OwnerRecord& q = p.record;
            const bool bWasUnborn = q.iAge < 0;
            // Particles emitted by the timer just above are in the window already, so they age by
            // this step too.
            AgeParticle(p, iStep);
            p.born = InLife(q) && bWasUnborn ? 1 : 0;
            if (InLife(q)) {
                q.uEnabled = 1;
                // Passed on so that slots below this particle leave out the same part of the step.
                q.fTimeOffset = o;
                ++c->uLiveTotal;
                ++s->liveCount;
            } else {
                if (s->uLifetimeMode == 0) {
                    p.dead = Ends(q) ? 1 : 0;
                }
                q.uEnabled = 0;
            }
        });
        c->fDt = fSaved;
    }
    // Comes last because the children decide whether to run from the ages and alive flags set
    // above.
    Bm3NodeListSpawn(s->children, c);
}

void Bm3GeneratorUpdate(Bm3GeneratorState* s, Bm3UpdateContext* c)
{
    if (s->finished != 0 || s->empty != 0) {
        return;
    }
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
    ctx.pfNoRotation = BM3_GENERATOR_FRAME_ZERO4;
    ctx.pfCameraMatrix = c->afInverseView;
    const f32 W = s->fColorWeight;
    const f32 A = s->fAlphaWeight;
    f32 afMatrix[9];
    for (u32 i = 0; i < s->activeSlots; ++i) {
        Bm3EmitterSlot* pSlot = &s->slots[i];
        const ParentFrame parent = ViewParent(s, pSlot->pParent);
        if (!parent.bRunning) {
            continue;
        }
        // The slot's step: less the parent's offset, and in the step in which
        // its start delay runs out only the part after the delay (as Spawn).
        f32 fStep = c->fDt - parent.fOffset;
        if (pSlot->iStartDelay < 0) {
            // A delay of -500 with a step of 667 ticks becomes 167, so the slot is updated with
            // 0.0167 s, matching Spawn. The value is no longer negative then, and later steps skip
            // this branch.
            pSlot->iStartDelay = AddTicks(pSlot->iStartDelay, Bm3StepTicks(fStep));
            if (pSlot->iStartDelay < 0) {
                continue;
            }
            fStep = static_cast<f32>(pSlot->iStartDelay) * 0.0001f;
        }
        if (s->parentMatrixFn != nullptr) {
            s->parentMatrixFn(parent.pfScale, parent.pfRotation, c->fUniformScale, parent.pfMatrix, afMatrix);
        } else {
            std::memcpy(afMatrix, parent.pfMatrix, sizeof(afMatrix));
        }
        ctx.pfParentPos = parent.pfPosition;
        ctx.pfParentRot = parent.pfRotation;
        ctx.pfParentScale = parent.pfScale;
        ctx.pfParentMatrix = afMatrix;
        ForLiveWindow(s, pSlot, [&](Bm3GeneratorParticle& p, u32 uIndex) {
            Bm3OwnerRecord& q = p.record;
            // The stages get a temporary copy. Changes they make to it are not carried back; the
            // results are taken from the context instead.
            Bm3Particle view{};
            view.iLifetime = q.iLifetime;
            view.iAge = q.iAge;
            view.uHeld = q.uHeld;
            view.uLooping = q.uLooping;
            std::memcpy(view.afPosition, q.transform.afPosition, sizeof(view.afPosition));
            view.pData = q.pData;
            ctx.pData = q.pData;
            ctx.uParticle = uIndex;
            ctx.fDt = fStep;
            ctx.pParticle = &view;
            ctx.fAgeRatio = static_cast<f32>(q.iAge) / static_cast<f32>(Bm3LifeSpan(q.iLifetime));
            ctx.uFirstUpdate = p.born;
            ctx.pfRotation = BM3_GENERATOR_FRAME_ZERO3;
            ctx.pfVelocitySlot = nullptr;
            // All outputs start from neutral values and the parent's position for each particle,
            // so nothing leaks over from the particle before.
            for (u32 k = 0; k < 3; ++k) {
                ctx.afVelocity[k] = 0.0f;
                ctx.afScale[k] = c->fUniformScale;
                ctx.afPosition[k] = parent.pfPosition[k];
                ctx.afColor[k] = 1.0f;
                ctx.afFrameScale[k] = c->fUniformScale;
                ctx.afFrameTarget[k] = c->afHostVector[k];
                ctx.afWorldScale[k] = 1.0f;
            }
            ctx.fAlpha = 1.0f;
            std::memcpy(ctx.afWorldMatrix, BM3_GENERATOR_FRAME_IDENTITY3, sizeof(BM3_GENERATOR_FRAME_IDENTITY3));
            ctx.afWorldRotation[0] = ctx.afWorldRotation[1] = ctx.afWorldRotation[2] = 0.0f;
            ctx.afWorldRotation[3] = 1.0f;
            Bm3RunStageList(s->stageLists[BM3_PHASE_UPDATE], &ctx);
            ctx.uModule = s->uFirstAffector;
            // The record is what child slots read as their parent, so the results have to be
            // stored before the children are updated.
            std::memcpy(q.transform.afScale, ctx.afWorldScale, sizeof(q.transform.afScale));
            std::memcpy(q.transform.afRotation, ctx.afWorldRotation, sizeof(q.transform.afRotation));
            std::memcpy(q.transform.afPosition, ctx.afPosition, sizeof(q.transform.afPosition));
            std::memcpy(q.transform.afMatrix, ctx.afWorldMatrix, sizeof(q.transform.afMatrix));
            for (u32 k = 0; k < 3; ++k) {
                // A weight of 0 keeps the particle's own colour and 1 takes the parent's. At 0.25,
                // own 0.8 and parent 0.4 give 0.7.
                q.afColor[k] = ctx.afColor[k] * (1.0f - W) + parent.pfColor[k] * W;
            }
            q.afColor[3] = ctx.fAlpha * (1.0f - A) + parent.pfColor[3] * A;
        });
    }
    // Runs after the loop so that the children see this step's transforms; the finished test then
    // sees the children's latest state.
    Bm3NodeListUpdate(s->children, c);
    s->finished = Bm3GeneratorIsFinished(s) ? 1 : 0;
}

bool Bm3GeneratorIsFinished(const Bm3GeneratorState* s)
{
    if (s->finished != 0 || s->empty != 0) {
        return true;
    }
    // The window walk takes a mutable state, but the callback used here only reads.
    auto* m = const_cast<Bm3GeneratorState*>(s);
    // In these modes particles are not examined: the node is finished when every active timer is
    // and the children are too.
    if (s->uLifetimeMode != 0) {
        for (u32 i = 0; i < s->activeSlots; ++i) {
            if (!Bm3TimerFinished(s->slots[i].timer, s->settings)) {
                return false;
            }
        }
        return Bm3NodeListIsFinished(s->children);
    }
    // Slot 0 stands in for the others in this shortcut. It exists even before the first attach,
    // because a node that was not built empty has at least one slot.
    const Bm3EmissionTimer& t0 = s->slots[0].timer;
    const u8 uDone0 = s->settings.uKeyedMode != 0 ? t0.key.uDone : t0.interval.uDone;
    if (uDone0 != 0) {
        if (s->liveCount == 0) {
            return true;
        }
        const Bm3OwnerRecord& q0 = s->particles[0].record;
        // Held or looping particles do not end by age, so the children decide.
        if (q0.uHeld != 0 || q0.uLooping != 0) {
            return Bm3NodeListIsFinished(s->children);
        }
    }
    u64 uSum = 0;
    bool bLive = false;
    for (u32 i = 0; i < s->activeSlots && !bLive; ++i) {
        uSum += s->slots[i].uEmittedCount;
        ForLiveWindow(m, &s->slots[i], [&](Bm3GeneratorParticle& p, u32) {
            const Bm3OwnerRecord& q = p.record;
            if (p.dead == 0 && (q.uHeld != 0 || q.uLooping != 0 || q.iAge <= q.iLifetime)) {
                bLive = true;
            }
        });
    }
    // With nothing emitted yet the node is waiting, not finished.
    if (bLive || uSum == 0) {
        return false;
    }
    return s->liveCount == 0;
}

void Bm3GeneratorDraw(Bm3GeneratorState* s, Bm3DrawContext* d)
{
    if (s->finished == 0 && s->empty == 0) {
        Bm3NodeListDraw(s->children, d);
    }
}

void Bm3GeneratorDrawDeferred(Bm3GeneratorState* s, Bm3DrawContext* d)
{
    if (s->finished == 0 && s->empty == 0) {
        Bm3NodeListDrawDeferred(s->children, d);
    }
}

void Bm3GeneratorReset(Bm3GeneratorState* s)
{
    if (s->empty != 0) {
        return;
    }
    // Leaves the finished flag as it was; the next attach clears it.
    Bm3GeneratorSeed(s);
    Bm3NodeListReset(s->children);
}

// ---- Subtree walks ----

void Bm3GeneratorResume(Bm3GeneratorState* s)
{
    if (s->empty != 0) {
        return;
    }
    for (u32 i = 0; i < s->slotCount; ++i) {
        // Covers every slot, not only the active ones.
        Bm3SetTimerDone(&s->slots[i].timer, s->settings, 0);
    }
    Bm3NodeListResume(s->children);
    // Cleared first because the finished test returns true at once while the flag is set. The
    // children are resumed before it, as the test may ask them.
    s->finished = 0;
    s->finished = Bm3GeneratorIsFinished(s) ? 1 : 0;
}

void Bm3GeneratorRelease(Bm3GeneratorState* s)
{
    // Only the children are walked; the node's own pieces lie in the instance block and are not
    // freed one by one.
    Bm3NodeListRelease(s->children);
}

u32 Bm3GeneratorCountCapacity(const Bm3GeneratorState* s)
{
    // Generator particles are not included, only what the children report.
    return Bm3NodeListCountCapacity(s->children);
}

u32 Bm3GeneratorCountLive(const Bm3GeneratorState* s)
{
    // A finished generator reports 0 without asking its children.
    return s->finished != 0 ? 0 : Bm3NodeListCountLive(s->children);
}
