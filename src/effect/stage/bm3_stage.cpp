/*
 * Clears, fills and runs stage lists, and answers the lookups that stages share: the next motion
 * module of a node and the curve views of a pass. A list is set up first, then appended to through
 * an index the caller keeps, then run over one context at a time. Entries never filled stay null
 * and are skipped. Module and curve lookups go to the file index, with per-pass tables in front of
 * it that give up when full instead of growing.
 */
#include "effect/stage/bm3_stage.h"

#include <cassert>

void Bm3InitStageList(Bm3StageList* pList, Bm3StageFunc* pArray, u32 uCount)
{
    pList->pStages = pArray;
    pList->uCount = pArray != nullptr ? uCount : 0;
    for (u32 i = 0; i < pList->uCount; ++i) {
        pArray[i] = nullptr;
    }
}

bool Bm3AppendStage(Bm3StageList* pList, u32* puIndex, Bm3StageFunc stage)
{
    // A refused stage leaves the index where it was. With a count of 3, indices 0 to 2 are
    // accepted and 3 is refused.
    if (pList == nullptr || *puIndex >= pList->uCount) {
        assert(!"stage appended past its list's count");
        return false;
    }
    pList->pStages[(*puIndex)++] = stage;
    return true;
}

// The whole context is reset first, so pData, uParticle, pCurves, pModules, uTargetModelCount and
// uSerial must be set after this call.
void Bm3BeginInitContext(Bm3StageInitContext* c, const CBm3File* pFile, const Bm3FileNode* pNode, u32 uFirstModule,
                         Bm3Rand* pRandom, const f32* pfPos, const f32* pfRot, const f32* pfScale, const void* pModel,
                         const void* const* ppTargetModels)
{
    *c = Bm3StageInitContext{};
    c->pFile = pFile;
    c->pNode = pNode;
    c->uModule = uFirstModule;
    c->pRandom = pRandom;
    c->pfEmitterPos = pfPos;
    c->pfEmitterRot = pfRot;
    c->pfEmitterScale = pfScale;
    c->afEmitDir[0] = c->afEmitDir[1] = c->afEmitDir[2] = 1.0f;
    c->pModel = pModel;
    c->ppTargetModels = ppTargetModels;
}

void Bm3RunStageList(const Bm3StageList* pList, Bm3StageContext* pContext)
{
    pContext->uCursor = 0;
    if (pList != nullptr) {
        for (u32 i = 0; i < pList->uCount; ++i) {
            if (pList->pStages[i] != nullptr) {
                pList->pStages[i](pContext);
            }
        }
    }
    // Done even for a null list, since motion-module stages leave uModule further along and the
    // next particle has to start from the first one.
    pContext->uModule = Bm3FirstMotionModule(pContext->pFile, pContext->pNode);
}

void Bm3StageSkip4(Bm3StageContext* pContext) { pContext->uCursor += 4; }
void Bm3StageSkip12(Bm3StageContext* pContext) { pContext->uCursor += 12; }
void Bm3StageSkip24(Bm3StageContext* pContext) { pContext->uCursor += 24; }
void Bm3StageSkip36(Bm3StageContext* pContext) { pContext->uCursor += 36; }
void Bm3StageSkip48(Bm3StageContext* pContext) { pContext->uCursor += 48; }

bool Bm3IsMotionModuleType(u32 uType)
{
    return uType >= BM3_NODE_GRAVITY && uType <= BM3_NODE_TARGET;
}

u32 Bm3NextMotionModuleFrom(const CBm3File* pFile, const Bm3FileNode* pNode, u32 uFrom)
{
    if (pFile == nullptr || pNode == nullptr) {
        return 0;
    }
    u32 i = uFrom;
    // A child the index cannot give is no motion module.
    while (i < pNode->uChildCount) {
        const Bm3FileNode* pChild = pFile->GetChild(pNode, i);
        if (pChild != nullptr && Bm3IsMotionModuleType(pChild->uType)) {
            break;
        }
        ++i;
    }
    // A stage that steps on from "none" asks from child count + 1, and this brings it back to the
    // child count. With 5 children and modules at 1 and 3, from 2 gives 3 and from 4 gives 5.
    return i < pNode->uChildCount ? i : pNode->uChildCount;
}

u32 Bm3FirstMotionModule(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    return Bm3NextMotionModuleFrom(pFile, pNode, 0);
}

void Bm3FillPassModules(Bm3PassModules* t, const CBm3File* pFile, const Bm3FileNode* pNode)
{
    t->pFile = pFile;
    t->pNode = pNode;
    t->uCount = 0;
    if (pFile == nullptr || pNode == nullptr) {
        return;
    }
    // With 40 children the table holds 0 to 31, yet auNext[31] may name child 32 or later, which
    // Bm3StepMotionModule then looks up itself.
    const u32 n = pNode->uChildCount < Bm3PassModules::CAPACITY ? pNode->uChildCount : Bm3PassModules::CAPACITY;
    for (u32 i = 0; i < n; ++i) {
        t->apChild[i] = pFile->GetChild(pNode, i);
        t->auNext[i] = Bm3NextMotionModuleFrom(pFile, pNode, i + 1);
    }
    t->uCount = n;
}

Bm3CurveCache::Entry* bm3_stage_detail::FindCurveEntry(const Bm3StageContext* p, u32 uOffset, u32 uThree)
{
    Bm3CurveCache* pCache = p->pCurves;
    if (pCache == nullptr || pCache->pFile != p->pFile) {
        return nullptr;
    }
    for (u32 i = 0; i < pCache->uCount; ++i) {
        Bm3CurveCache::Entry& e = pCache->aEntries[i];
        if (e.pNode == p->pNode && e.uOffset == uOffset && e.uThree == uThree) {
            pCache->uNext = i + 1 == pCache->uCount ? 0 : i + 1;
            return &e;
        }
    }
    // Null sends the caller to the file index directly, and the entries already held stay valid.
    if (pCache->uCount == Bm3CurveCache::CAPACITY) {
        return nullptr;
    }
    Bm3CurveCache::Entry& e = pCache->aEntries[pCache->uCount++];
    pCache->uNext = 0;
    e.pNode = p->pNode;
    e.uOffset = uOffset;
    e.uThree = uThree;
    // Bm3ResetCurveCache only zeroes the count, so a reused entry still holds old views. The one
    // not asked for is cleared here.
    if (uThree != 0) {
        e.curve = CBm3Curve();
        e.curve3 = p->pFile->GetCurve3(p->pNode, uOffset);
    } else {
        e.curve = p->pFile->GetCurve(p->pNode, uOffset);
        e.curve3 = CBm3Curve3();
    }
    return &e;
}
