// The effect runtime over a headless device, with a host that serves
// effect files, model data and textures from maps and counts every call.
// Each test starts from a fresh runtime (callbacks, renderer, bank) and
// ends with every instance destroyed, the runtime shut down and no block of
// the host's memory left allocated.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "frame_records.h"
#include "effect/runtime/bm3_binding.h"
#include "effect/runtime/bm3_global.h"
#include "effect/runtime/bm3_renderer.h"
#include "effect/runtime/bm3_runtime.h"
#include "platform/gfx_backend.h"
#include "platform/checked/checked_device.h"
#include "platform/checked/checked_config.h"
#include "tools/effect_file_writer.h"
#include "tools/effect_model_writer.h"
#include "tools/effect_shader_bank_writer.h"

struct RtHost {
    std::map<std::string, std::vector<u8>> files;
    std::map<std::string, std::vector<u8>> models;
    std::map<std::string, plat::Texture*> textures;
    std::map<void*, u32> live;                   // allocated blocks
    std::map<std::string, int> fileAsks, fileReleases, modelAsks, modelReleases, textureAsks;
    int iTextureReleases = 0;
    int iShutdowns = 0;
    const void* pShutdownAddress = nullptr;
    std::vector<u8> bank = WriteEffectShaderBank();
    bool bInitAnswers = true;
    plat::Texture* pOverride = nullptr;          // what the render-target callback answers
};

RtHost& Host();

class RuntimeTest : public ::testing::Test {
protected:
    // Its tests read the device's frame records: on for each test's devices.
    FrameRecordsOn m_frameRecords;

    void SetUp() override;
    void TearDown() override;
    // Changes the headless set-up before the test device is made.
    virtual void AdjustConfig(plat::CheckedConfig*) {}

    // The full callback table of the test host.
    static Bm3HostCallbacks HostCallbacks();
    // Bm3Init over the test device.
    bool Init();
    Bm3Instance* Create(const char* pszName);
    plat::Texture* MakeTexture();
    void AddFile(const std::string& sName, const Bm3FileDesc& desc) { Host().files[sName] = WriteBm3File(desc); }
    static Bm3Renderer* Renderer() { return Bm3Global().pRenderer; }
    plat::FrameRecord Frame() { return m_pChecked->GetCurrentFrame(); }

    plat::Device* m_pDevice = nullptr;
    plat::CheckedDevice* m_pChecked = nullptr;
    std::vector<Bm3Instance*> m_instances;       // destroyed at the end unless a test did
    std::vector<plat::Texture*> m_textures;
    int m_graphics = 0;
};

// A file description with 8-bit names, the given name tables and a root
// whose only child is a motion module (the instance builds, empty).
Bm3FileDesc FileWith(std::vector<std::string> textures, std::vector<std::string> models = {},
                     std::vector<std::string> effects = {});
// One-triangle model data; meshes > 1 repeats the mesh.
std::vector<u8> SmallModel(u32 uMeshes = 1, const char* pszTexture = nullptr);
