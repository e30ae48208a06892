// A stand-in for the effect runtime's interface, for the tests of the
// instance layer and the bank: instances are plain records that count
// their updates and draws, and a test decides when one is done. The real
// runtime is tested in tests/effect; this binary links the stand-in's
// definitions ahead of the library, so the library's runtime is not pulled in.
#pragma once

#include <string>
#include <vector>

#include "effect/runtime/bm3_runtime.h"

struct StubInstance {
    Bm3Instance host;
    std::string name;
    const void* pImage = nullptr;  // what the effect-file callback answered
    int iUpdates = 0;
    int iDraws = 0;
    int iRestarts = 0;
    float fLastStep = -1.0f;
    bool bUsedMatrix = false;
    float afLastMatrix[16] = {};
    bool bDone = false;
    bool bAlive = true;
};

struct StubRuntime {
    bool bInitResult = true;
    bool bInitCalled = false;
    bool bShutdown = false;
    bool bFailCreate = false;  // Bm3CreateInstance answers null
    int iBeginFrames = 0;
    int iEndFrames = 0;
    std::vector<StubInstance*> instances;  // every instance ever created
    std::vector<StubInstance*> drawOrder;  // draws since the last reset
    Bm3SceneParams scene;
    Bm3AllocFunc pAlloc = nullptr;
    Bm3FreeFunc pFree = nullptr;
    Bm3FileFunc pEffectFile = nullptr;
    Bm3TextureFunc pTexture = nullptr;
    Bm3RenderTargetFunc pRenderTarget = nullptr;
    Bm3InitFunc pInit = nullptr;
};

// The stand-in's state; StubReset clears it and frees every instance.
StubRuntime& Stub();
void StubReset();
StubInstance* StubOf(Bm3Instance* pInstance);
