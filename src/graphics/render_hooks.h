// The renderer as the program's start-up, frame loop and device code see it
// (system/program_hooks.h); the composition root registers it.
//
// What each hook does, in the order the program calls it:
//   start-up   InitGameShaderDefaults  game constants, the game shader control installed
//              InitRenderDefaults      render states, 18 declarations, standard constants
//              ClearRecoveryLists      the recovery manager's lists emptied (also last at shutdown)
//              InitSpriteState         the 2-D technique slots, constants and draw type 0
//              ResetAppRecovery        the application's recovery object cleared
//   boot       SetShaderSource         the container handed to the control, the bank built
//   draw pass  BeginShaderBank / EndShaderBank   the control's draw-pass begin and end ("DispThread")
//              ForgetRenderStateCache  a new target was bound: every cached state forgotten
//   compose    DrawComposeQuad         the off-screen picture through the 2-D vertex drawer
//   reset      ReleaseRecoverableResources, then (after the device's Reset)
//              RecreateRecoverableResources with the after-reset notices, ResetRenderStates
//   shutdown   ReleaseSpriteResources  the 2-D technique slots emptied
//              ReleaseShaders          the bank, the primitive slots, the declarations, the container
// The default shader constant is not kept by the renderer: that hook stays empty.
#pragma once

#include "system/program_hooks.h"

class CGameRenderHooks : public CRenderHooks {
public:
    void InitGameShaderDefaults() override;
    void InitRenderDefaults() override;
    void ClearRecoveryLists() override;
    void InitSpriteState() override;
    void ReleaseSpriteResources() override;
    void ResetAppRecovery() override;
    void ReleaseShaders() override;
    void ReleaseRecoverableResources() override;
    void RecreateRecoverableResources() override;
    void ResetRenderStates() override;
    void ForgetRenderStateCache() override;
    void BeginShaderBank() override;
    void EndShaderBank() override;
    // A negative size is taken as no container.
    void SetShaderSource(const void* pData, s32 iSize) override;
    // Picture at stage 0 (unless cached there), 2-D state 0, render mode 4
    // with the alternate blend set off, the quad drawn as a strip of four
    // 2-D vertices; then the blend set as it was and render mode 0. False
    // (the frame code draws it) when the picture is not the off-screen target.
    bool DrawComposeQuad(plat::Texture* pPicture, const ComposeVertex* pQuad) override;
};

CGameRenderHooks& GetGameRenderHooks();

