#include "tools/face_portrait_pack_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "portrait/face_create.h"
#include "portrait/face_instance.h"
#include "portrait/face_layer_mesh.h"
#include "portrait/face_layers.h"
#include "portrait/face_motion.h"
#include "portrait/face_runtime.h"
#include "portrait/face_shared.h"
#include "portrait/face_slots.h"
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

// The eye anchors of the demo face (shape values 0..3): right, then left.
constexpr f32 kAnchorRX = 0.6f, kAnchorLX = 0.4f, kAnchorY = 0.6f;

// A brow's picture is laid over the region around its eye anchor (x from
// anchor x - 0.125, y from anchor y - 0.0625, a quarter of the portrait
// each way), and its part rectangle is read in that region's own units (0..1
// across it). This turns a box in portrait space into them.
std::array<f32, 4> BrowRegionBox(const std::array<f32, 4>& afBox, f32 fAnchorX)
{
    const f32 x0 = fAnchorX - 0.125f, y0 = kAnchorY - 0.0625f;
    return {(afBox[0] - x0) * 4.0f, (afBox[1] - y0) * 4.0f, (afBox[2] - x0) * 4.0f, (afBox[3] - y0) * 4.0f};
}

// Where the brows sit, in portrait space: just above the eyes (whose top is
// at 0.56) and under the fringe of the hair.
constexpr std::array<f32, 4> kBrowR = {0.55f, 0.58f, 0.65f, 0.605f}, kBrowL = {0.35f, 0.58f, 0.45f, 0.605f};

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
    // The outlines: 12 points along the upper lid (y 0.56), then 12 along
    // the lower (y 0.5). The lid rings fade out over their end cells, so the
    // outline reaches past the painted eye and lid line (0.05 each side of
    // the eye's centre) by a little more than one cell: a blink then carries
    // the whole lid line down and leaves no piece of it behind.
    constexpr s32 kHalf = 12;
    constexpr f32 kReach = 0.065f;
    for (s32 e = 0; e < 2; ++e) {
        FaceLineCurve& l = d.aLineCurve[static_cast<size_t>(e)];
        l.nPointCount = 2 * kHalf;
        const f32 fCentre = e == 0 ? kAnchorRX : kAnchorLX;
        for (s32 i = 0; i < kHalf; ++i) {
            const f32 x = fCentre - kReach + 2.0f * kReach * static_cast<f32>(i) / static_cast<f32>(kHalf - 1);
            l.afPoint[i][0] = l.afPoint[kHalf + i][0] = x;
            l.afPoint[i][1] = 0.56f;
            l.afPoint[kHalf + i][1] = 0.5f;
        }
        l.afParam[0] = 0.1f;
        l.afParam[1] = 0.2f;
    }
    const f32 afShape[16] = {kAnchorRX, kAnchorY, kAnchorLX, kAnchorY, 0.5f, 0.3f, 0.4f, 0.35f, 0.6f, 0.25f, 35, 35, 0.01f, 0.01f, 1, 1};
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
        AtlasPart(14, BrowRegionBox(kBrowR, kAnchorRX), cell(10)),   // brows
        AtlasPart(15, BrowRegionBox(kBrowL, kAnchorLX), cell(11)),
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

// ---------------------------------------------------------------- the story character's portraits

namespace {

constexpr s32 kStoryChannels = 16;

// The story face's atlas is twice as wide as the demo face's: the demo
// atlas squeezed into its left half, the cells of StoryFaceAtlasWideRgba in
// the right half.
std::array<f32, 4> Squeezed(const std::array<f32, 4>& a)
{
    return {a[0] * 0.5f, a[1], a[2] * 0.5f, a[3]};
}

std::array<f32, 4> WideCell(s32 n)
{
    const f32 u = 0.5f + 0.125f * static_cast<f32>(n % 4), v = 0.25f * static_cast<f32>(n / 4);
    return {u, v, u + 0.125f, v + 0.25f};
}

// A feature cell of the demo atlas, in the wide atlas.
std::array<f32, 4> FeatureCell(s32 n)
{
    const f32 c = 0.125f;
    const f32 u = 0.5f + c * static_cast<f32>(n % 4), v = 0.5f + c * static_cast<f32>(n / 4);
    return Squeezed({u, v, u + c, v + c});
}

enum : s32 { kCellBlush = 0, kCellTear = 1, kCellAnger = 2, kCellGloom = 3, kCellFrownR = 4, kCellFrownL = 5,
              kCellDroopR = 6, kCellDroopL = 7, kCellEyeWhite = 8, kCellPupil = 9, kCellIris = 10, kCellGlint = 11,
              kCellLidShade = 12, kCellRibbon = 13, kCellFlush = 14 };

struct StoryLayer {
    s32 nId;
    s32 nCell;
    std::array<f32, 4> afBox;   // portrait space, y up
};

// The layers the expressions of model 0 show: base face 2 (ids 4 to 6, a
// happy blush), base face 3 (7 to 9, tears and a mark), and the
// expressions' own (19 a flush over both cheeks and the nose, 21, 28 and 33 an angry face,
// 23 gloom over the brow, 27 a drop at the temple).
const StoryLayer kStoryLayers[] = {
    {4, kCellBlush, {0.56f, 0.4f, 0.68f, 0.46f}},
    {5, kCellBlush, {0.32f, 0.4f, 0.44f, 0.46f}},
    {6, kCellBlush, {0.46f, 0.3f, 0.54f, 0.33f}},
    {7, kCellTear, {0.59f, 0.42f, 0.63f, 0.5f}},
    {8, kCellTear, {0.37f, 0.42f, 0.41f, 0.5f}},
    {9, kCellAnger, {0.62f, 0.7f, 0.7f, 0.78f}},
    {19, kCellFlush, {0.31f, 0.37f, 0.69f, 0.47f}},
    {21, kCellAnger, {0.3f, 0.72f, 0.38f, 0.8f}},
    {23, kCellGloom, {0.36f, 0.58f, 0.64f, 0.76f}},
    {27, kCellTear, {0.68f, 0.6f, 0.72f, 0.68f}},
    {28, kCellTear, {0.28f, 0.6f, 0.32f, 0.68f}},
    {33, kCellAnger, {0.56f, 0.82f, 0.7f, 0.94f}},
};

constexpr std::array<f32, 4> kWholePortrait = {0.0f, 0.0f, 1.0f, 1.0f};

// The layers that the standing pose's side files give pictures of their
// own: the blushes (colour) and the tears (a gray cover). Every pose's
// records say the same of them (a record's own-picture rectangle is read
// only when a picture of its own is given), so the poses carry one face.
constexpr s32 kOwnStoryPictures[] = {4, 5, 7, 8};

bool HasOwnStoryPicture(s32 nLayerId)
{
    return std::find(std::begin(kOwnStoryPictures), std::end(kOwnStoryPictures), nLayerId) !=
           std::end(kOwnStoryPictures);
}

const StoryLayer* FindStoryLayer(s32 nLayerId)
{
    for (const StoryLayer& l : kStoryLayers) {
        if (l.nId == nLayerId) {
            return &l;
        }
    }
    return nullptr;
}

// The brow variants: 1 raised high, 2 raised, 7 frowning, 8 drooping (boxes
// around the demo face's brows, kBrowR and kBrowL).

std::array<f32, 4> Raised(const std::array<f32, 4>& a, f32 d)
{
    return {a[0], a[1] + d, a[2], a[3] + d};
}

std::vector<FacePartRecord> StoryParts()
{
    std::vector<FacePartRecord> parts = DemoParts();
    for (FacePartRecord& r : parts) {
        r.afTexRect[0] *= 0.5f;
        r.afTexRect[2] *= 0.5f;
        r.afTexRect2[0] *= 0.5f;
        r.afTexRect2[2] *= 0.5f;
    }
    for (const StoryLayer& l : kStoryLayers) {
        parts.push_back(AtlasPart(static_cast<u16>(FACE_FIXED_PARTS + l.nId), l.afBox, WideCell(l.nCell)));
    }
    // Variant v of part type t: id 161 + 20·t + v − 1.
    auto variant = [](s32 t, s32 v) { return static_cast<u16>(FACE_VARIANT_PART_ID + FACE_VARIANTS_PER_TYPE * t + v - 1); };
    const struct {
        s32 v;
        std::array<f32, 4> afR, afL, afUvR, afUvL;
    } brows[] = {
        {1, Raised(kBrowR, 0.02f), Raised(kBrowL, 0.02f), FeatureCell(10), FeatureCell(11)},
        {2, Raised(kBrowR, 0.01f), Raised(kBrowL, 0.01f), FeatureCell(10), FeatureCell(11)},
        {7, Raised(kBrowR, -0.01f), Raised(kBrowL, -0.01f), WideCell(kCellFrownR), WideCell(kCellFrownL)},
        {8, kBrowR, kBrowL, WideCell(kCellDroopR), WideCell(kCellDroopL)},
    };
    for (const auto& b : brows) {
        parts.push_back(AtlasPart(variant(8, b.v), BrowRegionBox(b.afR, kAnchorRX), b.afUvR));
        parts.push_back(AtlasPart(variant(9, b.v), BrowRegionBox(b.afL, kAnchorLX), b.afUvL));
    }
    // A wider mouth's teeth (types 0, 1) and wide-open eyes (types 4, 5)
    // for the surprise.
    const std::array<f32, 4> mouth = {0.38f, 0.23f, 0.62f, 0.37f};
    parts.push_back(AtlasPart(variant(0, 1), mouth, FeatureCell(2)));
    parts.push_back(AtlasPart(variant(1, 1), mouth, FeatureCell(3)));
    parts.push_back(AtlasPart(variant(4, 1), {0.54f, 0.49f, 0.66f, 0.57f}, FeatureCell(4)));
    parts.push_back(AtlasPart(variant(5, 1), {0.34f, 0.49f, 0.46f, 0.57f}, FeatureCell(5)));
    return parts;
}

// One frame of a story motion.
struct StoryKey {
    f32 fNod = 0.0f;      // head angle x, degrees
    f32 fTurn = 0.0f;     // head angle y
    f32 fTilt = 0.0f;     // head angle z
    f32 fDx = 0.0f;       // placement x offset (fraction of the width)
    f32 fScale = 1.0f;
    f32 fMouth = 0.0f;    // added to channel 3
    f32 fLayer = 0.0f;    // opacity of the motion's own layer
    s32 nBrow = 0;        // variant of part types 8, 9
    s32 nWide = 0;        // variant of the teeth and eyes (types 0, 1, 4, 5)
};

struct StoryMotion {
    s32 nVersion;
    s32 nFrames;
    std::vector<StoryKey> keys;   // spread evenly over the frames
    bool bSettings;               // carries its own automatic-animation settings
    s32 nLayer;                   // the layer id that fades with the keys, or −1
};

StoryKey Lerp(const StoryKey& a, const StoryKey& b, f32 t)
{
    StoryKey k = t < 0.5f ? a : b;
    k.fNod = a.fNod + (b.fNod - a.fNod) * t;
    k.fTurn = a.fTurn + (b.fTurn - a.fTurn) * t;
    k.fTilt = a.fTilt + (b.fTilt - a.fTilt) * t;
    k.fDx = a.fDx + (b.fDx - a.fDx) * t;
    k.fScale = a.fScale + (b.fScale - a.fScale) * t;
    k.fMouth = a.fMouth + (b.fMouth - a.fMouth) * t;
    k.fLayer = a.fLayer + (b.fLayer - a.fLayer) * t;
    return k;
}

std::vector<u8> WriteStoryMotion(const StoryMotion& m, bool bBigEndian, s32 nLayerCount)
{
    FaceBmamDesc d;
    d.nVersion = m.nVersion;
    d.bBigEndian = bBigEndian;
    d.fFps = 30.0f;
    d.nChannelCount = kStoryChannels;
    d.nLayerValueCount = nLayerCount;
    d.nLoopStart = 0;
    d.nLoopEnd = m.nFrames;
    if (m.bSettings) {
        // While it plays: no sway, slow blinks, a wider gaze, faster breath.
        d.nSettingsFlag = 1;
        d.sSettings = FaceDefaultAutoSettings();
        d.sSettings.afSwayAmplitude[0] = d.sSettings.afSwayAmplitude[1] = d.sSettings.afSwayAmplitude[2] = 2.0f;
        d.sSettings.fBlinkInterval = 2.0f;
        d.sSettings.anBlinkWeight[0] = 2;
        d.sSettings.anBlinkWeight[2] = 3;
        d.sSettings.fGazeLimitX = 0.2f;
        d.sSettings.fBreathSpeed = 1.5f;
    }
    d.afOut = {0.0f, 0.0f, 0.5f, 0.5f};
    const s32 nSpans = static_cast<s32>(m.keys.size()) - 1;
    for (s32 i = 0; i < m.nFrames; ++i) {
        const f32 fPos = static_cast<f32>(i) * static_cast<f32>(nSpans) / static_cast<f32>(m.nFrames - 1);
        const s32 s = std::min(static_cast<s32>(fPos), nSpans - 1);
        const StoryKey k = Lerp(m.keys[static_cast<size_t>(s)], m.keys[static_cast<size_t>(s + 1)], fPos - static_cast<f32>(s));
        FaceBmamFrameDesc f;
        f.afFirst = {k.fNod, k.fTurn, k.fTilt, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        f.channels.assign(kStoryChannels, 0.0f);
        f.channels[3] = k.fMouth;
        // A motion makes every layer visible and sets their opacities: the
        // face, brows and hair stay, the expression layers are off but the
        // motion's own.
        f.layers.assign(static_cast<size_t>(nLayerCount), 0.0f);
        for (s32 l = 0; l < nLayerCount && l < 3; ++l) {
            f.layers[static_cast<size_t>(l)] = 1.0f;
        }
        for (size_t l = 0; l < std::size(kStoryLayers) && 3 + l < f.layers.size(); ++l) {
            if (kStoryLayers[l].nId == m.nLayer) f.layers[3 + l] = k.fLayer;
        }
        // Layers after the expressions' (the close-up's ribbon) stay.
        for (size_t l = 3 + std::size(kStoryLayers); l < f.layers.size(); ++l) {
            f.layers[l] = 1.0f;
        }
        f.afPlacement = {k.fDx, 0.0f, k.fScale, 0.0f};
        f.anPartVariant[8] = f.anPartVariant[9] = k.nBrow;
        f.anPartVariant[0] = f.anPartVariant[1] = f.anPartVariant[4] = f.anPartVariant[5] = k.nWide;
        // The head follows the keys alone; eyes, lids and channels keep
        // what the automatic animation and the lip-sync give them.
        f.afKeep = {0.0f, 1.0f, 1.0f, 1.0f};
        d.frames.push_back(f);
    }
    return WriteFaceBmam(d);
}

// The motions of each pose, in the order of the character table's motion
// column of that pose.
std::vector<StoryMotion> StoryMotions(s32 nPose)
{
    StoryKey rest;
    StoryKey down = rest, up = rest;
    down.fNod = 12.0f;
    up.fNod = -4.0f;
    StoryKey lean = rest;
    lean.fDx = 0.08f;
    lean.fScale = 1.08f;
    lean.fTilt = 6.0f;
    lean.fLayer = 1.0f;
    StoryKey jump = rest;
    jump.fScale = 1.15f;
    jump.fNod = -8.0f;
    jump.fMouth = 0.6f;
    jump.nBrow = 1;
    jump.nWide = 1;
    jump.fLayer = 1.0f;
    StoryKey shrug = rest;
    shrug.fTilt = -8.0f;
    shrug.fTurn = 10.0f;
    shrug.fLayer = 1.0f;
    StoryKey sigh = rest;
    sigh.fNod = 8.0f;
    sigh.fDx = -0.05f;
    sigh.nBrow = 8;
    sigh.fLayer = 1.0f;
    if (nPose == 0) {
        return {
            {5, 60, {rest, down, up, down, rest}, false, -1},   // Nod
            {5, 72, {rest, lean, lean, rest}, true, 19},        // Lean, blushing
            {4, 45, {rest, jump, jump, rest}, true, 27},        // Surprise, a drop
            {3, 40, {rest, shrug, rest}, false, 28},            // Shrug, a drop
            {2, 50, {rest, sigh, sigh, rest}, true, 23},        // Sigh, gloom
            {1, 36, {rest, down, rest}, false, -1},             // Bow
        };
    }
    if (nPose == 1) {
        StoryKey look = rest;
        look.fTurn = -12.0f;
        look.fDx = -0.06f;
        look.fLayer = 1.0f;
        return {
            {5, 48, {rest, down, rest, down, rest}, true, -1},    // SitNod
            {2, 60, {rest, look, look, rest}, false, 19},         // SitLook, blushing
            {3, 40, {rest, jump, rest}, true, 27},                // SitStart, a drop
        };
    }
    if (nPose == 2) {
        return {
            {5, 40, {rest, down, rest}, true, 23},                // KneelNod, gloom
            {1, 48, {rest, down, down, rest}, false, -1},         // KneelBow
        };
    }
    // The close-up: a slow turn towards the reader and a laugh that shakes
    // the ribbon (channel 3 swings it).
    StoryKey turn = rest;
    turn.fTurn = 14.0f;
    turn.fTilt = -5.0f;
    turn.fMouth = 0.4f;
    StoryKey laugh = rest;
    laugh.fNod = -6.0f;
    laugh.fMouth = 1.0f;
    laugh.fScale = 1.05f;
    laugh.fLayer = 1.0f;
    if (nPose == 3) {
        return {
            {5, 70, {rest, turn, turn, rest}, true, -1},          // CloseTurn
            {4, 60, {rest, laugh, rest, laugh, rest}, false, 19}, // CloseLaugh, blushing
        };
    }
    // Far off: too far to see her head turn, she sways from side to side
    // as she waves.
    StoryKey left = rest, right = rest;
    left.fDx = -0.04f;
    right.fDx = 0.04f;
    return {
        {3, 60, {rest, left, right, left, rest}, false, -1},  // FarWave
    };
}

// The first record carrying a layer id, or −1.
s32 FirstRecordOf(const FaceInstance* p, s32 nLayerId)
{
    for (s32 i = 0; i < p->nLayerCount; ++i) {
        if (p->pLayers[i].nLayerId == nLayerId) return i;
    }
    return -1;
}

// The close-up's ribbon: its box in portrait space, its layer id and its
// depth (view-space units, behind the face's plane).
const std::array<f32, 4> kRibbonBox = {0.6f, 0.8f, 0.76f, 0.9f};
constexpr s32 kRibbonLayer = 40;
constexpr f32 kRibbonDepth = 0.12f;

// The host's 48 × 48 grid while it lives, for reading blocks as the game
// does; a grid set up before is put back. The grid counts are set before
// any start-up: the axis tables tell whether the runtime has been started.
class CHostGrid {
public:
    CHostGrid()
        : m_bStarted(FaceAxisX().pfLine != nullptr), m_nColumns(FaceGridColumns()), m_nRows(FaceGridRows()),
          m_nLids(FaceEyelidPasses())
    {
        m_bOwn = !m_bStarted || m_nColumns != 48 || m_nRows != 48;
        if (m_bOwn) {
            if (m_bStarted) FaceTerm();
            const FaceInitParams grid = {48, 48, 0};
            FaceInitGrid(&grid);
        }
    }
    ~CHostGrid()
    {
        if (m_bOwn) {
            FaceTerm();
            if (m_bStarted) {
                const FaceInitParams old = {m_nColumns, m_nRows, m_nLids};
                FaceInitGrid(&old);
            }
        }
    }
    CHostGrid(const CHostGrid&) = delete;
    CHostGrid& operator=(const CHostGrid&) = delete;

private:
    bool m_bStarted;
    s32 m_nColumns, m_nRows, m_nLids;
    bool m_bOwn = false;
};

// How much a point of the demo face follows the head (its torso weight):
// the head and the hair wholly, the shoulders not at all, the neck in
// between, so that the face and the features drawn on it (eyes, lids,
// brows, lips) turn as one.
f32 HeadFollowWeight(f32 y)
{
    constexpr f32 kShoulders = 0.12f, kChin = 0.22f;
    const f32 t = std::clamp((y - kShoulders) / (kChin - kShoulders), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// The baked block of a motion block: its per-point tables in the order the
// reader walks them. The game reads no gray maps, so the baked tables are
// the only way a face gets its torso weights: without them every face
// point stays with the body while the features follow the head. Depths
// are 0 (no depth maps) but the close-up ribbon's; the channel offsets
// are those the runtime computes for the face's keys. The block is read
// on the host's 48 × 48 grid to count the points of every table.
std::vector<u32> BakeTables(const FaceMotionDesc& desc)
{
    FaceMotionDesc plain = desc;
    plain.nBakedFlag = 0;
    plain.baked.clear();
    const std::vector<u8> block = WriteFaceMotion(plain);
    CHostGrid grid;
    std::vector<u32> w;
    FaceInstance* p = FaceCreate(block.data(), block.size());
    if (p == nullptr) {
        return w;
    }
    auto zeros = [&w](s32 n) { w.insert(w.end(), static_cast<size_t>(n > 0 ? n : 0), 0u); };
    auto values = [&w](const f32* pValues, s32 n) {
        for (s32 k = 0; k < n; ++k) w.push_back(pValues != nullptr ? FloatBits(pValues[k]) : 0u);
    };
    // Torso weights of the first n points of mesh m.
    auto weights = [&w, p](s32 m, s32 n) {
        const FaceMesh* pMesh = m >= 0 && m < p->nMeshCount ? &p->pMeshes[m] : nullptr;
        for (s32 k = 0; k < n; ++k) {
            const bool bPoint = pMesh != nullptr && pMesh->pPoints != nullptr && k < pMesh->nPointCount;
            w.push_back(FloatBits(bPoint ? HeadFollowWeight(pMesh->pPoints[2 * k + 1]) : 0.0f));
        }
    };
    // The frames the channel keys are placed by, as the drawing set-up
    // makes them, then the runtime's own offsets.
    p->nModelType = desc.nModelType;
    p->asRefFrame = FaceFrame{{{0.6f, 0.53f}, {0.4f, 0.53f}, {0.58f, 0.31f}, {0.42f, 0.31f}}};
    if ((p->nModelType & 1) != 0) {
        FaceCurveCentres(p->aCurve, &p->asFaceFrame);
    } else {
        FaceFlatFrame(p, &p->asFaceFrame);
    }
    FaceBuildAllChannelOffsets(p);

    w = {0, 0};   // no base map
    for (s32 nId : {0, 2}) {
        const s32 i = p->nLayerCount > 0 ? FirstRecordOf(p, nId) : 0;
        zeros(i >= 0 ? FaceLayerEntryPoints(p, i) : 0);
    }
    const bool bLayers = p->nLayerCount > 0;
    u8 abMap[FACE_SLOT_MAP_SIZE], abEntry[FACE_SLOT_MAP_SIZE];
    if (bLayers) {
        bool abFilled[FACE_SLOT_MAP_SIZE] = {};
        FaceAssignSlots(p, FACE_SLOTS_CHANNEL_OFFSET, abMap, abEntry);
        for (s32 i = 0; i < FaceLayerEntryCount(p); ++i) {
            const u8 u = abEntry[i];
            if (u == FACE_NO_SLOT || u >= p->nChannelOffsetSlots || abFilled[u]) continue;
            abFilled[u] = true;
            values(p->ppChannelPointOffset[u], p->nChannelCount * FaceLayerEntryPoints(p, i) * 2);
        }
    } else {
        // The base layer's table alone.
        values(FaceGetLayerChannelOffsets(p, FACE_BASE_LAYER_ID), p->nChannelCount * FaceLayerEntryPoints(p, 0) * 2);
    }
    if (p->nVersion >= 37 && bLayers) {
        bool abTorso[FACE_SLOT_MAP_SIZE] = {};
        FaceAssignSlots(p, FACE_SLOTS_TORSO, abMap, abEntry);
        for (s32 i = 0; i < FaceLayerEntryCount(p); ++i) {
            const u8 u = abEntry[i];
            if (u == FACE_NO_SLOT || u >= p->nPointZWeightSlots || abTorso[u]) continue;
            abTorso[u] = true;
            const s32 m = i < p->nLayerCount ? p->pLayers[i].nMeshIndex : 0;
            weights(m >= 0 && m < p->nMeshCount ? m : 0, FaceLayerEntryPoints(p, i));
        }
    } else if (p->nVersion < 37) {
        for (s32 m = 0; m < p->nMeshCount; ++m) weights(m, p->pMeshes[m].nPointCount);
    }
    // Depth tables named by slot: the close-up's ribbon stands a little
    // behind the face, so that it slides against the face as the head
    // turns. Every other depth is 0 (the faces are flat).
    const s32 nRibbon = bLayers ? FirstRecordOf(p, kRibbonLayer) : -1;
    if (nRibbon >= 0) {
        FaceAssignSlots(p, FACE_SLOTS_DEPTH, abMap, abEntry);
        w.push_back(1);
        w.push_back(abEntry[nRibbon]);
        w.insert(w.end(), static_cast<size_t>(FaceLayerEntryPoints(p, nRibbon)), FloatBits(kRibbonDepth));
    } else {
        w.push_back(0);
    }
    FaceDestroy(p);
    return w;
}

// ---- the close-up (pose 3): a 3-D eye model with its own meshes

// A mesh with its grid lines and 101-entry lookups, as the reader keeps it.
FaceMeshDesc GridMeshDesc(const FaceMesh& m)
{
    FaceMeshDesc d;
    d.nColumns = m.nColumns;
    d.nRows = m.nRows;
    d.nVertexCount = m.nVertexCount;
    d.points.assign(m.pPoints, m.pPoints + 2 * m.nPointCount);
    d.pointIndex.assign(m.pPointIndex, m.pPointIndex + m.nPointIndexCount);
    d.triangleIndex.assign(m.pTriangleIndex, m.pTriangleIndex + m.nTriangleIndexCount);
    std::copy_n(m.abColumnLookup, FACE_LOOKUP_SIZE, d.abColumnLookup.begin());
    std::copy_n(m.abRowLookup, FACE_LOOKUP_SIZE, d.abRowLookup.begin());
    return d;
}

// An nColumns × nRows grid over a box (x0, y0)..(x1, y1), rows from the top.
FaceMeshDesc BoxMeshDesc(const std::array<f32, 4>& afBox, s32 nColumns, s32 nRows)
{
    FaceMeshDesc d;
    d.nColumns = nColumns;
    d.nRows = nRows;
    d.nVertexCount = (nColumns + 1) * (nRows + 1);
    for (s32 i = 0; i <= nRows; ++i) {
        for (s32 j = 0; j <= nColumns; ++j) {
            d.points.push_back(afBox[0] + (afBox[2] - afBox[0]) * static_cast<f32>(j) / static_cast<f32>(nColumns));
            d.points.push_back(afBox[3] - (afBox[3] - afBox[1]) * static_cast<f32>(i) / static_cast<f32>(nRows));
            d.pointIndex.push_back(static_cast<u16>(i * (nColumns + 1) + j));
        }
    }
    for (s32 i = 0; i < nRows; ++i) {
        for (s32 j = 0; j < nColumns; ++j) {
            const u16 a = static_cast<u16>((nColumns + 1) * i + j), b = static_cast<u16>(a + nColumns + 1);
            d.triangleIndex.insert(d.triangleIndex.end(), {a, b, static_cast<u16>(a + 1), static_cast<u16>(a + 1), b,
                                                           static_cast<u16>(b + 1)});
        }
    }
    // The lookups point at the first column and row: a search walks on.
    return d;
}

// A point list over the cells c0..c1, r0..r1 of a grid of nColumns
// columns, with its triangles in list numbering.
FaceMeshGroupDesc RegionGroup(s32 nColumns, s32 c0, s32 c1, s32 r0, s32 r1)
{
    FaceMeshGroupDesc g;
    g.nColumns = c1 - c0;
    g.nRows = r1 - r0;
    for (s32 r = r0; r <= r1; ++r) {
        for (s32 c = c0; c <= c1; ++c) {
            g.points.push_back(static_cast<u16>(r * (nColumns + 1) + c));
        }
    }
    const s32 w = g.nColumns + 1;
    for (s32 i = 0; i < g.nRows; ++i) {
        for (s32 j = 0; j < g.nColumns; ++j) {
            const u16 a = static_cast<u16>(w * i + j), b = static_cast<u16>(a + w);
            g.indices.insert(g.indices.end(), {a, b, static_cast<u16>(a + 1), static_cast<u16>(a + 1), b,
                                               static_cast<u16>(b + 1)});
        }
    }
    return g;
}

constexpr s32 kCloseHairLayer = 3;

// The close-up: the story face with eyeballs (model type 1), the face
// grid and a ribbon mesh stored in the block, the lips and brow point
// lists, and a ribbon in the hair that channel 3 swings. Eyeballs have no
// hair or brow step: the hair is an extra layer drawn over the face.
void MakeCloseUp(FaceMotionDesc& d)
{
    d.nModelType = 1;
    for (FaceLayerRecord& r : d.layers) {
        if (r.nLayerId == 2) {
            r.nLayerId = kCloseHairLayer;
            r.nDrawKind = 2;
            r.nZMapId = 2;
        }
    }
    d.parts.push_back(AtlasPart(static_cast<u16>(FACE_FIXED_PARTS + kCloseHairLayer), {0.0f, 0.0f, 1.0f, 1.0f},
                                Squeezed({0.5f, 0.0f, 1.0f, 0.5f})));
    FaceLayerRecord ribbon = {};
    ribbon.bVisible = 1;
    ribbon.nLayerId = kRibbonLayer;
    ribbon.nMeshIndex = 1;
    ribbon.nZMapId = 5;
    ribbon.nTorsoMapId = 1;
    ribbon.nDrawKind = 0;
    ribbon.fOpacity = 1.0f;
    ribbon.fDepthWeight = 1.0f;
    ribbon.afRectCentre[0] = (kRibbonBox[0] + kRibbonBox[2]) * 0.5f;
    ribbon.afRectCentre[1] = (kRibbonBox[1] + kRibbonBox[3]) * 0.5f;
    ribbon.afRectSize[0] = kRibbonBox[2] - kRibbonBox[0];
    ribbon.afRectSize[1] = kRibbonBox[3] - kRibbonBox[1];
    d.layers.push_back(ribbon);
    d.parts.push_back(AtlasPart(static_cast<u16>(FACE_FIXED_PARTS + kRibbonLayer), kRibbonBox, WideCell(kCellRibbon)));
    // Eyeballs: white, pupil, iris, glint; the lid shadow.
    const std::array<f32, 4> eyeR = {0.55f, 0.5f, 0.65f, 0.56f};
    d.parts.push_back(AtlasPart(16, eyeR, WideCell(kCellEyeWhite)));
    d.parts.push_back(AtlasPart(17, eyeR, WideCell(kCellPupil)));
    d.parts.push_back(AtlasPart(18, eyeR, WideCell(kCellIris)));
    d.parts.push_back(AtlasPart(19, eyeR, WideCell(kCellGlint)));
    d.parts.push_back(AtlasPart(20, eyeR, WideCell(kCellLidShade)));
    for (FaceLineCurve& l : d.aLineCurve) {
        l.afParam[3] = 0.3f;   // iris: green
        l.afParam[4] = 0.55f;
        l.afParam[5] = 0.3f;
        l.afParam[10] = 0.5f;  // pupil shade scale
    }
    d.afShape[12] = d.afShape[13] = 0.02f;   // eyeball size

    // The face grid of the host and the ribbon's own 3 × 2 grid.
    FaceMotionDesc plain = d;
    plain.nVersion = 39;
    plain.bBigEndian = false;
    plain.meshes.clear();
    const std::vector<u8> block = WriteFaceMotion(plain);
    CHostGrid grid;
    FaceInstance* p = FaceCreate(block.data(), block.size());
    if (p == nullptr) {
        return;
    }
    const FaceMesh& g = p->pMeshes[0];
    d.meshes = {GridMeshDesc(g), BoxMeshDesc(kRibbonBox, 3, 2)};
    // Lips over the mouth box, brows around the eye anchors (the regions
    // the drawing would take from the grid).
    const f32* s = d.afShape.data();
    const s32 C = g.nColumns, R = g.nRows;
    auto col = [&g, C](f32 x) { return std::min(FaceFindColumn(&g, x), C); };
    auto row = [&g, R](f32 y) { return std::min(FaceFindRow(&g, y), R); };
    d.groups[0] = RegionGroup(C, col(s[6]), std::min(col(s[8]) + 1, C), row(s[7]), std::min(row(s[9]) + 1, R));
    for (s32 a = 0; a < 2; ++a) {
        const f32 cx = s[2 * a], cy = s[2 * a + 1];
        d.groups[a == 0 ? 2 : 1] = RegionGroup(C, col(cx - 0.125f), std::min(col(cx + 0.125f) + 1, C),
                                               row(cy + 0.1875f), std::min(row(cy - 0.0625f) + 1, R));
    }
    FaceDestroy(p);
    // Channel 3 swings the ribbon about its knot.
    FaceChannelAttachment& swing = d.attachments[3].aEntry[0];
    swing.nLayerId = kRibbonLayer;
    swing.afValue[0] = (kRibbonBox[0] + kRibbonBox[2]) * 0.5f;
    swing.afValue[1] = (kRibbonBox[1] + kRibbonBox[3]) * 0.5f;
    swing.afValue[2] = 0.51f;
    swing.afValue[3] = 0.5f;
    swing.afValue[6] = 40.0f;
    // One mask per mesh: the ribbon listens to channel 3 alone.
    std::vector<u8> ribbonMask(kStoryChannels, 0);
    ribbonMask[3] = 1;
    d.masks = {std::vector<u8>(kStoryChannels, 1), ribbonMask};
}

// A key moving the face and the mouth layer (groups 0 and 1) around a
// point: centre (x, y), offset (dx, dy), radii (rx, ry) in the frame's units.
void AddMouthKey(FaceChannel& c, f32 x, f32 y, f32 dx, f32 dy, f32 rx, f32 ry)
{
    for (FaceChannelKey& k : c.aKey) {
        if (k.nKindMask != 0) continue;
        k.nKindMask = 3;
        const f32 af[7] = {x, y, dx, dy, rx, ry, 0.0f};
        std::copy(af, af + 7, k.afParam);
        return;
    }
}

// The lip-sync tracks of the base faces the story's expressions use (5..7,
// 10..12, 13..15) each get the three mouth shapes: open (the jaw drops
// under the mouth line, the upper lip lifts a little), wide (less drop,
// the corners out) and round (the corners in). At rest every one is 0 and
// the lips lie closed.
void AddTalkMouth(FaceMotionDesc& d)
{
    constexpr f32 kLine = 0.3f;   // the mouth line, y up
    // The jaw: keys down the chin under the line, so that the lower lip
    // and the chin drop together and the lips part at the line.
    const auto Jaw = [kLine](FaceChannel& c, f32 fDrop) {
        for (const f32 fBelow : {0.01f, 0.03f, 0.05f}) {
            AddMouthKey(c, 0.5f, kLine - fBelow, 0.0f, -fDrop, 1.6f, 0.35f);
        }
    };
    for (const s32 nFirst : {5, 10, 13}) {
        FaceChannel& open = d.channels[static_cast<size_t>(nFirst)];
        Jaw(open, 0.045f);
        AddMouthKey(open, 0.5f, kLine + 0.015f, 0.0f, 0.012f, 1.6f, 0.3f);
        FaceChannel& wide = d.channels[static_cast<size_t>(nFirst + 1)];
        Jaw(wide, 0.025f);
        AddMouthKey(wide, 0.42f, kLine, -0.015f, 0.0f, 0.5f, 0.6f);
        AddMouthKey(wide, 0.58f, kLine, 0.015f, 0.0f, 0.5f, 0.6f);
        FaceChannel& round = d.channels[static_cast<size_t>(nFirst + 2)];
        Jaw(round, 0.035f);
        AddMouthKey(round, 0.42f, kLine, 0.012f, 0.0f, 0.5f, 0.6f);
        AddMouthKey(round, 0.58f, kLine, -0.012f, 0.0f, 0.5f, 0.6f);
    }
}

// Far off (pose 4): the plain face of an older block, drawn without layer
// records (face, brows, hair and lashes in their fixed order), its grid
// stored with the spare arrays the format carries (nothing draws by them;
// here they hold the grid's and the groups' sizes).
void MakeFarOff(FaceMotionDesc& d)
{
    d.layers.clear();
    d.expressions.clear();
    d.masks.clear();
    // Without layers the part table holds the fixed parts alone.
    std::erase_if(d.parts, [](const FacePartRecord& r) {
        return r.nPartId >= FACE_FIXED_PARTS && r.nPartId < FACE_VARIANT_PART_ID;
    });
    FaceMotionDesc plain = d;
    plain.nVersion = 39;
    plain.bBigEndian = false;
    const std::vector<u8> block = WriteFaceMotion(plain);
    CHostGrid grid;
    FaceInstance* p = FaceCreate(block.data(), block.size());
    if (p == nullptr) {
        return;
    }
    FaceMeshDesc m = GridMeshDesc(p->pMeshes[0]);
    FaceDestroy(p);
    for (std::vector<u32>& a : m.extra) {
        a = {static_cast<u32>(m.nColumns), static_cast<u32>(m.nRows), static_cast<u32>(m.nVertexCount),
             static_cast<u32>(m.triangleIndex.size())};
    }
    d.meshes = {m};
    for (FaceMeshGroupDesc& g : d.groups) {
        for (std::vector<u32>& a : g.arrays) {
            a = {static_cast<u32>(g.points.size()), static_cast<u32>(g.indices.size())};
        }
    }
}

}  // namespace

FaceMotionDesc DemoStoryPortraitMotion(s32 nPose)
{
    FaceMotionDesc d = DemoPortraitMotion();
    const s32 anVersion[DEMO_STORY_PORTRAIT_POSES] = {39, 24, 6, 34, 12};
    d.nVersion = anVersion[nPose >= 0 && nPose < DEMO_STORY_PORTRAIT_POSES ? nPose : 0];
    d.bBigEndian = nPose == 1 || nPose == 3 || nPose == 4;
    d.channels.resize(kStoryChannels);
    d.attachments.resize(kStoryChannels);
    for (FaceChannel& c : d.channels) {
        c.bEnabled = 1;
    }
    for (const StoryLayer& l : kStoryLayers) {
        FaceLayerRecord r = {};
        r.bVisible = 0;   // shown by the expressions
        r.nLayerId = l.nId;
        r.nDrawKind = 2;
        r.fOpacity = 1.0f;
        // A layer's own picture spans the rectangle given here, and repeats
        // past it. The layers share the whole face's mesh, so the pictures
        // the side files give cover the whole portrait.
        const std::array<f32, 4> box = HasOwnStoryPicture(l.nId) ? kWholePortrait : l.afBox;
        r.afRectCentre[0] = (box[0] + box[2]) * 0.5f;
        r.afRectCentre[1] = (box[1] + box[3]) * 0.5f;
        r.afRectSize[0] = box[2] - box[0];
        r.afRectSize[1] = box[3] - box[1];
        d.layers.push_back(r);
    }
    d.parts = StoryParts();
    if (d.nVersion < 18) {
        // Part ids were stored in one byte: the brow variants (321 and up)
        // and the left eye's did not exist yet.
        std::erase_if(d.parts, [](const FacePartRecord& r) { return r.nPartId > 255; });
    }
    // A slow wave on channel 3 (the cheeks) after half a second.
    d.sChannelWaves.aEntry[0] = {3, 500, 0.5f, 0.2f};
    // A breeze in her hair: channel 8 pushes the crown a little sideways,
    // and its own wave sways it back and forth from a second and a half on.
    AddMouthKey(d.channels[8], 0.5f, 0.88f, 0.015f, 0.0f, 4.0f, 1.5f);
    d.sChannelWaves.aEntry[1] = {8, 1500, 2.7f, 1.0f};
    // A second talk expression for the channels of base face 2.
    FaceExpressionDesc e = d.expressions[0];
    e.channelsA = {10, 11};
    e.restA = {0.0f, 0.1f};
    e.talkA = {0.6f, 0.4f};
    e.channelsB = {3};
    e.restB = {0.0f};
    e.talkB = {0.3f};
    d.expressions.push_back(e);
    // Every channel moves the layers of mesh 0.
    d.masks = {std::vector<u8>(kStoryChannels, 1)};
    AddTalkMouth(d);
    if (nPose == 3) {
        MakeCloseUp(d);
    }
    if (nPose == 4) {
        MakeFarOff(d);
        // Far off the head never turns (its sway has no reach, and its
        // wave moves the whole figure), so the face needs no torso
        // weights: the block comes without baked tables and the runtime
        // works out the channel offsets of its keys itself. The sway stays
        // switched on, so it draws its random intervals as before.
        d.sAutoSettings.afSwayAmplitude[0] = d.sAutoSettings.afSwayAmplitude[1] = d.sAutoSettings.afSwayAmplitude[2] = 0.0f;
        return d;
    }
    // The other poses come with their tables baked: they carry the torso
    // weights that make the face follow the head.
    d.baked = BakeTables(d);
    d.nBakedFlag = d.baked.empty() ? 0 : 1;
    return d;
}

FacePortraitPackDesc DemoStoryPortraitPack(s32 nPose)
{
    const FaceMotionDesc m = DemoStoryPortraitMotion(nPose);
    FacePortraitPackDesc p;
    p.model = WriteFaceMotion(m);
    p.tex = WriteFaceTexBlock({WritePng(2 * kDemoAtlasSize, kDemoAtlasSize, 4, StoryFaceAtlasWideRgba(kDemoAtlasSize))});
    for (const StoryMotion& s : StoryMotions(nPose)) {
        p.anims.push_back(WriteStoryMotion(s, m.bBigEndian, static_cast<s32>(m.layers.size())));
    }
    return p;
}

std::string DemoStoryPortraitPackPath(s32 nPose)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "adv/mp00_pose%02d.cat", nPose);
    return sz;
}

namespace {

bool WriteSideFile(const std::string& sPath, const std::vector<u8>& bytes)
{
    std::ofstream out(sPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return static_cast<bool>(out);
}

bool WriteSideText(const std::string& sPath, const std::string& sText)
{
    return WriteSideFile(sPath, std::vector<u8>(sText.begin(), sText.end()));
}

// A picture of the whole portrait, uSize x uSize, top row first, with one
// cell of the story atlas's right half stretched over a layer's box (in
// portrait space, y up) and nothing elsewhere.
std::vector<u8> WholePortraitCellRgba(const std::vector<u8>& atlas, const StoryLayer& rLayer, u32 uSize)
{
    constexpr u32 kCell = 64, kWidth = 2 * kDemoAtlasSize;
    const u32 x0 = kDemoAtlasSize + kCell * static_cast<u32>(rLayer.nCell % 4);
    const u32 y0 = kCell * static_cast<u32>(rLayer.nCell / 4);
    const std::array<f32, 4>& b = rLayer.afBox;
    std::vector<u8> out(static_cast<size_t>(uSize) * uSize * 4, 0);
    for (u32 y = 0; y < uSize; ++y) {
        const f32 fy = 1.0f - (static_cast<f32>(y) + 0.5f) / static_cast<f32>(uSize);
        const f32 t = (fy - b[1]) / (b[3] - b[1]);
        if (t < 0.0f || t >= 1.0f) {
            continue;
        }
        for (u32 x = 0; x < uSize; ++x) {
            const f32 fx = (static_cast<f32>(x) + 0.5f) / static_cast<f32>(uSize);
            const f32 s = (fx - b[0]) / (b[2] - b[0]);
            if (s < 0.0f || s >= 1.0f) {
                continue;
            }
            const u32 cx = std::min(kCell - 1, static_cast<u32>(s * kCell));
            const u32 cy = std::min(kCell - 1, static_cast<u32>(t * kCell));
            std::memcpy(&out[(static_cast<size_t>(y) * uSize + x) * 4], &atlas[((y0 + cy) * kWidth + x0 + cx) * 4], 4);
        }
    }
    return out;
}

// A gray picture of size x size drawn by fLevel(dx, dy) in 0..1 over −1..1.
template <class F>
std::vector<u8> GrayPicture(u32 uSize, F fLevel)
{
    std::vector<u8> out(uSize * uSize);
    for (u32 y = 0; y < uSize; ++y) {
        for (u32 x = 0; x < uSize; ++x) {
            const f32 dx = (static_cast<f32>(x) + 0.5f) / static_cast<f32>(uSize) * 2.0f - 1.0f;
            const f32 dy = (static_cast<f32>(y) + 0.5f) / static_cast<f32>(uSize) * 2.0f - 1.0f;
            out[y * uSize + x] = static_cast<u8>(std::clamp(fLevel(dx, dy), 0.0f, 1.0f) * 255.0f);
        }
    }
    return out;
}

}  // namespace

std::string DemoStorySideFolder(s32 nPose)
{
    const std::string sPack = DemoStoryPortraitPackPath(nPose);
    return sPack.substr(0, sPack.size() - 4);   // without ".cat"
}

bool WriteDemoStorySideFiles(const std::string& sFolder, s32 nPose)
{
    const std::string sSide = sFolder + "/" + DemoStorySideFolder(nPose);
    std::error_code ec;
    std::filesystem::create_directories(sSide, ec);
    if (ec) {
        return false;
    }
    // The settings repeat the depth the model block gives the face (stored
    // from version 22 on; older poses take no side files), so the portrait
    // turns as it does without them.
    const FaceMotionDesc model = DemoStoryPortraitMotion(nPose);
    if (model.nVersion < 22) {
        return false;
    }
    const f32 fDepth = model.fDepthScale, fPivot = model.fHeadPivotZ;
    char szConfig[96];
    std::snprintf(szConfig, sizeof(szConfig), "1 0\n%f %f\n", static_cast<double>(fDepth), static_cast<double>(fPivot));
    // The blushes come as colour pictures, the tears as a gray cover (drawn
    // white, the gray its cover), each a picture of the whole portrait (the
    // layer records say so); a cheek depth map and a shoulder weight map
    // come along for the layers that name them. The list also names a
    // cheek-line picture that is not shipped (that layer keeps the atlas and
    // takes no slot) and a depth map for the face, which the model's own
    // depths overrule (ids 0 to 2 are the base maps' and are passed over).
    constexpr u32 kPicture = 512;
    const std::vector<u8> atlas = StoryFaceAtlasWideRgba(kDemoAtlasSize);
    auto Own = [&](s32 nLayer) { return WholePortraitCellRgba(atlas, *FindStoryLayer(nLayer), kPicture); };
    auto Cover = [&](s32 nLayer) {
        const std::vector<u8> rgba = Own(nLayer);
        std::vector<u8> gray(rgba.size() / 4);
        for (size_t i = 0; i < gray.size(); ++i) {
            gray[i] = rgba[4 * i + 3];
        }
        return gray;
    };
    const std::vector<u8> cheeks = GrayPicture(64, [](f32 dx, f32 dy) { return 1.0f - 0.5f * (dx * dx + dy * dy); });
    const std::vector<u8> shoulders = GrayPicture(64, [](f32, f32 dy) { return 0.5f * (1.0f + dy); });
    const std::string sList =
        "; The portrait's own layer pictures and maps.\n"
        "4 blush_r blush_r.png\n"
        "5 blush_l.png\n"
        "6 cheek_lines cheek_lines.png\n"
        "\n"
        ";DRAW\n"
        "7 tear_r tear_r.tga\n"
        "8 tear_l tear_l.tga\n"
        ";ZMAP\n"
        "3 cheeks.tga cheeks\n"
        "0 cheeks.tga face\n"
        ";TORSOMAP\n"
        "1 shoulders.tga\n";
    return WriteSideText(sSide + "/Config.txt", szConfig) && WriteSideText(sSide + "/layername.txt", sList) &&
           WriteSideFile(sSide + "/blush_r.png", WritePng(kPicture, kPicture, 4, Own(4))) &&
           WriteSideFile(sSide + "/blush_l.png", WritePng(kPicture, kPicture, 4, Own(5))) &&
           WriteSideFile(sSide + "/tear_r.tga", WriteTga(kPicture, kPicture, 1, Cover(7))) &&
           WriteSideFile(sSide + "/tear_l.tga", WriteTga(kPicture, kPicture, 1, Cover(8))) &&
           WriteSideFile(sSide + "/cheeks.tga", WriteTga(64, 64, 1, cheeks)) &&
           WriteSideFile(sSide + "/shoulders.tga", WriteTga(64, 64, 1, shoulders));
}

bool WriteDemoStoryPortraits(const std::string& sFolder)
{
    std::error_code ec;
    std::filesystem::create_directories(sFolder + "/adv", ec);
    std::filesystem::create_directories(sFolder + "/Fnames", ec);
    CFnameListWriter list;
    bool bOk = true;
    for (s32 nPose = 0; nPose < DEMO_STORY_PORTRAIT_POSES; ++nPose) {
        const std::vector<u8> pack = WriteFacePortraitPack(DemoStoryPortraitPack(nPose));
        std::ofstream out(sFolder + "/" + DemoStoryPortraitPackPath(nPose), std::ios::binary);
        out.write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
        bOk = bOk && static_cast<bool>(out);
        AddAdvPortraitEntry(&list, 0, nPose, DemoStoryPortraitPackPath(nPose));
    }
    // The story's first pose reads side files beside its pack.
    bOk = WriteDemoStorySideFiles(sFolder, 0) && bOk;
    const std::vector<u8> bytes = list.Build();
    std::ofstream fnm(sFolder + "/Fnames/advchara.fnm", std::ios::binary);
    fnm.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bOk && static_cast<bool>(fnm);
}
