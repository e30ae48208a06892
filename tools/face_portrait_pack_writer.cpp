#include "tools/face_portrait_pack_writer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "portrait/face_motion.h"
#include "system/cat_format.h"
#include "tools/ccatwriter.h"
#include "tools/face_bmam_writer.h"
#include "tools/image_writer.h"

namespace {

void PutU32(std::vector<u8>& out, size_t uAt, u32 u)
{
    out[uAt] = static_cast<u8>(u);
    out[uAt + 1] = static_cast<u8>(u >> 8);
    out[uAt + 2] = static_cast<u8>(u >> 16);
    out[uAt + 3] = static_cast<u8>(u >> 24);
}

u32 FloatBits(f32 f)
{
    u32 u = 0;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

constexpr s32 kDemoChannels = 8;

std::vector<u8> DemoMotion(f32 fDx, f32 fScale)
{
    FaceBmamDesc d;
    d.fFps = 30.0f;
    d.nChannelCount = kDemoChannels;
    d.nLayerValueCount = 3;
    for (s32 i = 0; i < 6; ++i) {
        FaceBmamFrameDesc f;
        f.afFirst[0] = static_cast<f32>(i);
        f.channels.assign(kDemoChannels, 0.0f);
        f.channels[3] = 0.5f;
        f.layers = {1.0f, 1.0f, 1.0f};
        f.afPlacement = {fDx, 0.0f, fScale, 0.0f};
        d.frames.push_back(f);
    }
    return WriteFaceBmam(d);
}

}  // namespace

std::vector<u8> WriteFaceTexBlock(const std::vector<std::vector<u8>>& images, FaceTexBlockHeader* pHeader)
{
    const size_t uTable = FACE_TEX_OFFSETS_AT + 4 * images.size();
    const size_t uArea = (uTable + 15) & ~static_cast<size_t>(15);
    std::vector<u8> out(uArea, 0);
    FaceTexBlockHeader h{};
    h.uImageArea = static_cast<u32>(uArea);
    h.uImageCount = static_cast<u32>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        PutU32(out, FACE_TEX_OFFSETS_AT + 4 * i, static_cast<u32>(out.size() - uArea));
        out.insert(out.end(), images[i].begin(), images[i].end());
    }
    h.uAreaEnd = static_cast<u32>(out.size() - uArea);
    PutU32(out, offsetof(FaceTexBlockHeader, uImageArea), h.uImageArea);
    PutU32(out, offsetof(FaceTexBlockHeader, uImageCount), h.uImageCount);
    PutU32(out, offsetof(FaceTexBlockHeader, uAreaEnd), h.uAreaEnd);
    if (pHeader != nullptr) {
        *pHeader = h;
    }
    return out;
}

std::vector<u8> WriteFacePortraitPack(const FacePortraitPackDesc& desc)
{
    CCatWriter w;
    w.Section(CAT_SECTION_DATA);
    w.File(CAT_SECTION_DATA, "MODEL", desc.model);
    w.File(CAT_SECTION_DATA, "TEX", desc.tex);
    for (const std::vector<u8>& anim : desc.anims) {
        w.File(CAT_SECTION_DATA, "ANIM", anim);
    }
    w.NameTable();  // items are looked up by name
    return w.Build();
}

FaceMotionDesc DemoPortraitMotion()
{
    FaceMotionDesc d;
    d.nVersion = 39;
    d.nModelType = 0;
    d.nImageWidth = 64;
    d.nImageHeight = 64;
    d.channels.resize(kDemoChannels);
    d.attachments.resize(kDemoChannels);
    for (s32 c = 0; c < kDemoChannels; ++c) {
        d.channels[static_cast<size_t>(c)].bEnabled = 1;
    }
    const s32 anIds[3] = {0, 1, 2};
    for (s32 l = 0; l < 3; ++l) {
        FaceLayerRecord r = {};
        r.bVisible = 1;
        r.nLayerId = anIds[l];
        r.fOpacity = 1.0f;
        r.afRectCentre[0] = 0.5f;
        r.afRectCentre[1] = 0.5f;
        r.afRectSize[0] = 1.0f;
        r.afRectSize[1] = 1.0f;
        d.layers.push_back(r);
    }
    d.sAutoSettings = FaceDefaultAutoSettings();
    // One talk expression: channel 5 opens the mouth while talking.
    FaceExpressionDesc e;
    e.auWord = {0, 100, 200, FloatBits(0.5f), 100, FloatBits(0.25f), 50, FloatBits(0.75f), 60};
    e.channelsA = {5};
    e.restA = {0.0f};
    e.talkA = {0.75f};
    d.expressions = {e};
    return d;
}

FacePortraitPackDesc DemoPortraitPack()
{
    FacePortraitPackDesc p;
    p.model = WriteFaceMotion(DemoPortraitMotion());
    std::vector<u8> rgba(64 * 64 * 4);
    for (size_t i = 0; i < 64 * 64; ++i) {
        rgba[i * 4 + 0] = static_cast<u8>(200 + i % 40);
        rgba[i * 4 + 1] = static_cast<u8>(150 + i % 60);
        rgba[i * 4 + 2] = static_cast<u8>(120 + i % 80);
        rgba[i * 4 + 3] = 255;
    }
    p.tex = WriteFaceTexBlock({WritePng(64, 64, 4, rgba)});
    p.anims = {DemoMotion(0.125f, 1.0f), DemoMotion(-0.125f, 1.25f)};
    return p;
}

std::string DemoPortraitPackPath()
{
    return "adv/mp00_pose00.cat";
}

void AddAdvPortraitEntry(CFnameListWriter* pList, s32 nModel, s32 nPose, const std::string& sPath)
{
    char szModel[32];
    char szPose[32];
    std::snprintf(szModel, sizeof(szModel), "MP%02d", nModel);
    std::snprintf(szPose, sizeof(szPose), "POSE%02d", nPose);
    pList->Group("ADV").Entry({szModel, szPose}, sPath);
}

bool WriteDemoPortraitPack(const std::string& sFolder)
{
    std::error_code ec;
    std::filesystem::create_directories(sFolder + "/adv", ec);
    std::filesystem::create_directories(sFolder + "/Fnames", ec);
    const std::vector<u8> pack = WriteFacePortraitPack(DemoPortraitPack());
    std::ofstream out(sFolder + "/" + DemoPortraitPackPath(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
    CFnameListWriter list;
    AddAdvPortraitEntry(&list, 0, 0, DemoPortraitPackPath());
    const std::vector<u8> bytes = list.Build();
    std::ofstream fnm(sFolder + "/Fnames/advchara.fnm", std::ios::binary);
    fnm.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return static_cast<bool>(out) && static_cast<bool>(fnm);
}
