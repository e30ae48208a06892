#include "tools/face_portrait_pack_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "portrait/face_motion.h"
#include "system/cat_format.h"
#include "tools/ccatwriter.h"
#include "tools/face_bmam_writer.h"
#include "tools/image_writer.h"
#include "tools/story_art.h"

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
constexpr u32 kDemoAtlasSize = 256;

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

// A part record placing an atlas rectangle (u0, v0)..(u1, v1), top-left
// origin, over the portrait-space box (x0, y0)..(x1, y1).
FacePartRecord AtlasPart(u16 nPartId, const std::array<f32, 4>& afBox, const std::array<f32, 4>& afUv)
{
    FacePartRecord r = {};
    r.nPartId = nPartId;
    std::copy(afBox.begin(), afBox.end(), r.afPosRect);
    std::copy(afUv.begin(), afUv.end(), r.afTexRect);
    std::copy(afUv.begin(), afUv.end(), r.afTexRect2);
    return r;
}

// The demo face's features: the reference frame (curve 10), the eye
// centres (curves 1 and 2), the brow line (curve 3), both eye outlines and
// the shape values (eye anchors, mouth box, teeth scale).
void AddDemoFeatures(FaceMotionDesc& d)
{
    FaceCurve& frame = d.aCurve[10];
    frame.nPointCount = 6;
    const f32 afFrame[6][2] = {{0.4f, 0.53f}, {0.6f, 0.53f}, {0, 0}, {0, 0}, {0.42f, 0.31f}, {0.58f, 0.31f}};
    std::memcpy(frame.afPoint, afFrame, sizeof(afFrame));
    d.aCurve[1].nPointCount = d.aCurve[2].nPointCount = 6;
    for (s32 i = 0; i < 6; ++i) {
        d.aCurve[1].afPoint[i][0] = 0.6f;
        d.aCurve[1].afPoint[i][1] = 0.53f;
        d.aCurve[2].afPoint[i][0] = 0.4f;
        d.aCurve[2].afPoint[i][1] = 0.53f;
    }
    d.aCurve[3].nPointCount = 5;
    for (s32 i = 0; i < 5; ++i) {
        d.aCurve[3].afPoint[i][0] = 0.42f + 0.04f * static_cast<f32>(i);
        d.aCurve[3].afPoint[i][1] = 0.31f;
    }
    for (s32 e = 0; e < 2; ++e) {
        FaceLineCurve& l = d.aLineCurve[static_cast<size_t>(e)];
        l.nPointCount = 10;
        for (s32 i = 0; i < 5; ++i) {
            const f32 x = (e == 0 ? 0.55f : 0.35f) + 0.025f * static_cast<f32>(i);
            l.afPoint[i][0] = l.afPoint[5 + i][0] = x;
            l.afPoint[i][1] = 0.56f;
            l.afPoint[5 + i][1] = 0.5f;
        }
        l.afParam[0] = 0.1f;
        l.afParam[1] = 0.2f;
    }
    const f32 afShape[16] = {0.6f, 0.6f, 0.4f, 0.6f, 0.5f, 0.3f, 0.4f, 0.35f, 0.6f, 0.25f, 35, 35, 0.01f, 0.01f, 1, 1};
    std::copy(afShape, afShape + 16, d.afShape.begin());
}

// The 64 × 64 atlas: the face on the left half, the hair top right, the
// features in 8-pixel cells of the bottom-right quarter. Every fixed part
// of the flat model and the brow layer get a rectangle.
std::vector<FacePartRecord> DemoParts()
{
    const f32 c = 0.125f;   // one cell
    auto cell = [c](s32 n) {
        const f32 u = 0.5f + c * static_cast<f32>(n % 4), v = 0.5f + c * static_cast<f32>(n / 4);
        return std::array<f32, 4>{u, v, u + c, v + c};
    };
    const std::array<f32, 4> whole = {0.0f, 0.0f, 1.0f, 1.0f};
    const std::array<f32, 4> eyeR = {0.55f, 0.5f, 0.65f, 0.56f}, eyeL = {0.35f, 0.5f, 0.45f, 0.56f};
    const std::array<f32, 4> mouth = {0.4f, 0.25f, 0.6f, 0.35f};
    return {
        AtlasPart(0, whole, {0.0f, 0.0f, 0.5f, 1.0f}),   // face
        AtlasPart(1, mouth, cell(0)),                      // lips and lashes
        AtlasPart(2, whole, cell(1)),                      // shadows
        AtlasPart(3, mouth, cell(2)),                      // lower teeth
        AtlasPart(4, mouth, cell(3)),                      // upper teeth
        AtlasPart(5, whole, {0.5f, 0.0f, 1.0f, 0.5f}),   // hair
        AtlasPart(6, eyeR, cell(4)),                       // eyes
        AtlasPart(7, eyeL, cell(5)),
        AtlasPart(8, eyeR, cell(6)),                       // eye shadows
        AtlasPart(9, eyeL, cell(7)),
        AtlasPart(10, eyeR, cell(8)),                      // eye reflections
        AtlasPart(11, eyeL, cell(9)),
        AtlasPart(14, {0.55f, 0.6f, 0.65f, 0.64f}, cell(10)),   // brows
        AtlasPart(15, {0.35f, 0.6f, 0.45f, 0.64f}, cell(11)),
    };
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
        // The hair stays off the eyes and the lashes lie over it.
        r.bMask = r.bLashesOver = anIds[l] == 2 ? 1 : 0;
        d.layers.push_back(r);
    }
    AddDemoFeatures(d);
    d.parts = DemoParts();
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
    p.tex = WriteFaceTexBlock({WritePng(kDemoAtlasSize, kDemoAtlasSize, 4, StoryFaceAtlasRgba(kDemoAtlasSize))});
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
