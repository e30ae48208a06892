#include "tools/ui_package_writer.h"

#include "tools/action_ui_writer.h"
#include "tools/config_package_writer.h"
#include "tools/title_package_writer.h"
#include "tools/ui_art.h"
#include "tools/vs_package_writer.h"
#include "tools/world_package_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "system/name_hash.h"
#include "tools/ccatwriter.h"
#include "tools/charsel_package_writer.h"
#include "tools/quest_package_writer.h"
#include "tools/setup_package_writer.h"
#include "tools/fname_list_writer.h"
#include "tools/image_writer.h"
#include "tools/matanim_writer.h"
#include "tools/mouse_rect_writer.h"
#include "tools/model_writer.h"
#include "tools/motion_writer.h"
#include "tools/news_package_writer.h"
#include "tools/sound_test_package_writer.h"
#include "tools/texture_fit.h"
#include "tools/tower_package_writer.h"
#include "tools/tutorial_package_writer.h"

MotionJointDesc UiNodeJoint(const UiNodeDesc& n)
{
    MotionJointDesc j;
    j.uKey = CalcNameHash(n.name.c_str());
    if (n.fTurn != 0.0f) {
        j.lists[5].push_back({0, n.fTurn});
    }
    return j;
}

namespace {

// The save/load window's description frame, right of the list.
constexpr f32 kSaveFrameX = 250.0f;
constexpr f32 kSaveFrameWidth = 400.0f;

KmdVertexDesc Vertex(f32 x, f32 y)
{
    KmdVertexDesc v;
    v.afPosition[0] = x;
    v.afPosition[1] = y;
    return v;
}

std::vector<std::string> Materials(const UiElementDesc& e)
{
    return e.materials.empty() ? std::vector<std::string>{e.name + "_mat"} : e.materials;
}

s16 Uv(f32 f) { return s16(std::lround(f * 1024.0f)); }

s32 NodeIndex(const UiElementDesc& e, const std::string& name)
{
    for (size_t n = 0; n < e.nodes.size(); ++n) {
        if (e.nodes[n].name == name) {
            return s32(n) + 1;
        }
    }
    return 0;
}

std::vector<u8> LayoutModel(const UiElementDesc& e, s32 k)
{
    KmdDesc d;
    d.uFlags = KMD_FLAG_POSITION | KMD_FLAG_NORMAL | KMD_FLAG_PACKED_NORMAL | KMD_FLAG_UV0 | KMD_FLAG_INTERLEAVED |
               KMD_FLAG_SKIN;
    d.uPaletteSize = 4;
    std::vector<UiQuadDesc> quads;
    if (!e.modelQuads.empty()) {
        quads = e.modelQuads[size_t(k) < e.modelQuads.size() ? size_t(k) : e.modelQuads.size() - 1];
    }
    const bool bPlain = quads.empty();
    if (bPlain) {
        quads.push_back(UiQuadDesc());
    }
    KmdPaletteDesc p;
    p.iCount = 1;  // slot 0: root
    const std::vector<std::string> materials = Materials(e);
    f32 afMin[2] = {1e9f, 1e9f};
    f32 afMax[2] = {-1e9f, -1e9f};
    std::vector<std::vector<u16>> commands(1);
    for (const UiQuadDesc& q : quads) {
        // The quad's palette slots: its nodes', added on first use.
        auto slotOf = [&p](s32 iNode) {
            for (s32 s = 0; s < p.iCount; ++s) {
                if (p.aiNode[size_t(s)] == iNode) {
                    return s;
                }
            }
            if (p.iCount >= KMD_PALETTE_SLOTS) {
                return 0;
            }
            p.aiNode[size_t(p.iCount)] = iNode;
            return p.iCount++;
        };
        const s32 iSlot = slotOf(NodeIndex(e, q.node));
        const s32 iSlotBottom = q.nodeBottom.empty() ? iSlot : slotOf(NodeIndex(e, q.nodeBottom));
        const u32 uBase = u32(d.vertices.size());
        const f32 x0 = q.fX - q.fW * 0.5f;
        const f32 x1 = q.fX + q.fW * 0.5f;
        const f32 y0 = q.fY - q.fH * 0.5f;
        const f32 y1 = q.fY + q.fH * 0.5f;
        const f32 aCorner[4][4] = {{x0, y1, q.afUv[0], q.afUv[1]},
                                   {x1, y1, q.afUv[2], q.afUv[1]},
                                   {x0, y0, q.afUv[0], q.afUv[3]},
                                   {x1, y0, q.afUv[2], q.afUv[3]}};
        for (s32 iCorner = 0; iCorner < 4; ++iCorner) {
            const f32* c = aCorner[iCorner];
            KmdVertexDesc v = Vertex(c[0], c[1]);
            if (!bPlain) {
                v.aaiUv[0][0] = Uv(c[2]);
                v.aaiUv[0][1] = Uv(c[3]);
            }
            v.auIndices[0] = u8(iCorner < 2 ? iSlot : iSlotBottom);
            d.vertices.push_back(v);
        }
        afMin[0] = std::min(afMin[0], x0);
        afMin[1] = std::min(afMin[1], y0);
        afMax[0] = std::max(afMax[0], x1);
        afMax[1] = std::max(afMax[1], y1);
        const u32 uFirst = u32(d.indices.size() / 3);
        d.indices.insert(d.indices.end(), {uBase, uBase + 1, uBase + 2, uBase + 2, uBase + 1, uBase + 3});
        const s32 iRange = s32(d.ranges.size());
        d.ranges.push_back({2, uFirst});
        const s32 iMaterial = q.iMaterial >= 0 && size_t(q.iMaterial) < materials.size() ? q.iMaterial : 0;
        // Up to 64 groups: the configuration pages number their reset buttons up to 57.
        const size_t uGroup = size_t(q.iGroup > 0 && q.iGroup < 64 ? q.iGroup : 0);
        if (commands.size() <= uGroup) {
            commands.resize(uGroup + 1);
        }
        commands[uGroup].insert(commands[uGroup].end(),
                                {KmdCommand(KMD_CMD_MATERIAL, u16(iMaterial)), KmdCommand(KMD_CMD_PALETTE, 0),
                                 KmdCommand(KMD_CMD_PRIMITIVES, u16(iRange))});
    }
    d.palettes = {p};
    d.uPaletteSize = u16(std::max<s32>(4, p.iCount));
    for (size_t m = 0; m < materials.size(); ++m) {
        KmdMaterialDesc mat("FLAT", CalcNameHash(materials[m].c_str()));
        mat.iSlotCount = 1;
        mat.aSlot[0].iTexture = m < e.materialTextures.size() ? e.materialTextures[m] : 0;
        d.materials.push_back(mat);
    }
    d.afBoxMin[0] = afMin[0];
    d.afBoxMin[1] = afMin[1];
    d.afBoxMax[0] = afMax[0];
    d.afBoxMax[1] = afMax[1];
    for (const std::vector<u16>& list : commands) {
        KmdGroupDesc g(list);
        g.afBoxMin[0] = afMin[0];
        g.afBoxMin[1] = afMin[1];
        g.afBoxMax[0] = afMax[0];
        g.afBoxMax[1] = afMax[1];
        d.groups.push_back(g);
    }
    d.nodes.push_back({CalcNameHash("root"), {0, 0, 0}, -1});
    for (const UiNodeDesc& n : e.nodes) {
        d.nodes.push_back({CalcNameHash(n.name.c_str()), {n.fX, n.fY, n.fZ}, 0});
    }
    if (!bPlain) {
        // Each node bound at its place: at rest its skin matrix is the identity.
        for (const KmdNodeDesc& n : d.nodes) {
            std::array<f32, 16> m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            m[12] = -n.afPosition[0];
            m[13] = -n.afPosition[1];
            m[14] = -n.afPosition[2];
            d.inverseBinds.push_back(m);
        }
    }
    return WriteKmdImage(d);
}

std::vector<u8> TextureSet(s32 iEntries, u8 uShade)
{
    std::vector<std::vector<u8>> images;
    for (s32 i = 0; i < iEntries; ++i) {
        const u8 v = u8(uShade + i * 16);
        images.push_back(WritePng(2, 2, 4, std::vector<u8>(16, v)));
    }
    return WriteFittedTextureBundle(images);
}

std::vector<u8> ImageSet(const std::vector<std::vector<u8>>& images) { return WriteFittedTextureBundle(images); }

}  // namespace

void KeyNodeLists(MotionJointDesc* pJoint, const UiClipDesc& c, const std::string& name)
{
    const s32 nFrames = c.iFrameCount > 0 ? c.iFrameCount : 1;
    const s32 iLast = c.iFrameCount > 1 ? c.iFrameCount - 1 : 1;
    for (const UiNodeKeyDesc& k : c.nodeKeys) {
        if (k.node != name || k.iList < 0 || k.iList >= 9) {
            continue;
        }
        pJoint->lists[size_t(k.iList)].clear();  // replaces root's plain x keys
        for (s32 f = 0; f < nFrames; ++f) {
            pJoint->lists[size_t(k.iList)].push_back({u16(f), k.fFrom + (k.fTo - k.fFrom) * f32(f) / f32(iLast)});
        }
    }
}

namespace {

std::vector<u8> ClipMotion(const UiElementDesc& e, const UiClipDesc& c)
{
    MotionBodyDesc b;
    b.iFrameCount = c.iFrameCount;
    MotionJointDesc root;
    root.uKey = CalcNameHash("root");
    // A key on every frame: root x goes evenly from 0 to fRootMoveX.
    const s32 iLast = c.iFrameCount > 1 ? c.iFrameCount - 1 : 1;
    for (s32 f = 0; f < (c.iFrameCount > 0 ? c.iFrameCount : 1); ++f) {
        root.lists[0].push_back({u16(f), c.fRootMoveX * f32(f) / f32(iLast)});
    }
    KeyNodeLists(&root, c, "root");
    b.joints.push_back(root);
    for (const UiNodeDesc& n : e.nodes) {
        MotionJointDesc j = UiNodeJoint(n);
        KeyNodeLists(&j, c, n.name);
        b.joints.push_back(j);
    }
    for (s32 k = 0; k < c.iExtraJoints; ++k) {
        MotionJointDesc j;
        j.uKey = CalcNameHash(("extra_" + std::to_string(k)).c_str());
        b.joints.push_back(j);
    }
    return WriteKmoImage(b);
}

std::vector<u8> ClipMatAnim(const UiClipDesc& c, s32 nMaterials)
{
    MatAnimDesc d;
    if (c.bLook) {
        // Still pictures whose alpha ramps over the clip.
        const s32 nFrames = c.iFrameCount > 1 ? c.iFrameCount : 1;
        d.fFrameCount = f32(nFrames);
        d.bLoop = c.bMatAnimLoop;
        for (s32 f = 0; f < nFrames; ++f) {
            const f32 t = nFrames > 1 ? f32(f) / f32(nFrames - 1) : 1.0f;
            std::vector<MatAnimEntry> frame;
            for (s32 m = 0; m < nMaterials; ++m) {
                const f32 fFactor = size_t(m) < c.materialAlpha.size() ? c.materialAlpha[size_t(m)] : 1.0f;
                frame.push_back(MatAnimEntry{m, 0.0f, 0.0f, (c.fAlphaFrom + (c.fAlphaTo - c.fAlphaFrom) * t) * fFactor});
            }
            d.frames.push_back(frame);
        }
        return WriteMatAnimRecord(d);
    }
    d.fFrameCount = c.fMatAnimFrames;
    d.bLoop = c.bMatAnimLoop;
    const s32 iFrames = s32(c.fMatAnimFrames + 0.999f);
    for (s32 f = 0; f < iFrames; ++f) {
        d.frames.push_back({MatAnimEntry{0, 0.1f * f32(f), 0.0f, 1.0f}});
    }
    return WriteMatAnimRecord(d);
}

bool WriteBytes(const std::filesystem::path& path, const std::vector<u8>& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    FILE* pFile = std::fopen(path.string().c_str(), "wb");
    if (pFile == nullptr) {
        return false;
    }
    const bool bWritten = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    return std::fclose(pFile) == 0 && bWritten;
}

// The standard clips: in (once), loop (looping material animation), out.
std::vector<UiClipDesc> StandardClips()
{
    UiClipDesc loop(20, 4.0f);
    loop.bMatAnimLoop = true;
    return {UiClipDesc(10, 4.0f, 2.0f), loop, UiClipDesc(10, 4.0f, -2.0f)};
}

}  // namespace

std::vector<u8> WriteUiPackage(const std::vector<UiElementDesc>& elements)
{
    CCatWriter w;
    for (const UiElementDesc& e : elements) {
        for (s32 k = 0; k < e.iModelCount; ++k) {
            w.File(CAT_SECTION_MODEL, e.name, LayoutModel(e, k));
        }
    }
    for (const UiElementDesc& e : elements) {
        for (s32 k = 0; k < e.iTextureSets; ++k) {
            if (!e.textureImages.empty()) {
                const size_t uSet = size_t(k) < e.textureImages.size() ? size_t(k) : e.textureImages.size() - 1;
                w.File(CAT_SECTION_TEXTURE, e.name, ImageSet(e.textureImages[uSet]));
            } else {
                w.File(CAT_SECTION_TEXTURE, e.name, TextureSet(e.iTextureEntries, u8(32 * k)));
            }
        }
        if (e.bSwap) {
            w.File(CAT_SECTION_TEXTURE, e.name + "_SWAP",
                   e.swapImages.empty() ? TextureSet(e.iSwapEntries, 128) : ImageSet(e.swapImages));
        }
    }
    for (const UiElementDesc& e : elements) {
        for (const UiClipDesc& c : e.clips) {
            if (c.bWriteMotion) {
                w.File(CAT_SECTION_MOTION, e.name, ClipMotion(e, c));
            }
        }
    }
    for (const UiElementDesc& e : elements) {
        for (const UiClipDesc& c : e.clips) {
            if (c.fMatAnimFrames > 0.0f || c.bLook) {
                w.File(CAT_SECTION_MATANIM, e.name, ClipMatAnim(c, s32(Materials(e).size())));
            }
        }
    }
    w.NameTable();
    return w.Build();
}

namespace {

// A window whose body stretches between j_up and j_down (the message box
// moves them apart as the text grows): top and bottom caps and the body.
std::vector<UiQuadDesc> StretchWindow(f32 fWidth, f32 fUp, f32 fDown, f32 fPad, s32 iMaterial)
{
    UiQuadDesc body = ArtQuad(0, (fUp + fDown) * 0.5f, fWidth, fUp - fDown + 2.0f * fPad, iMaterial, "j_up");
    body.nodeBottom = "j_down";
    return {body};
}

// The button look of a window's buttons (states 3 in, 4 lit, 5 dim, 6
// decided, 7 out), the window's own clips 0..2 first. A button's second
// material is a dark veil, drawn (alpha 1) only while the button is dim.
std::vector<UiClipDesc> WindowAndButtonLooks(s16 iWindowFrames)
{
    const std::vector<f32> kBare = {1, 0};
    UiClipDesc lit = ArtClip(20, true, 1.0f, 1.0f, kBare);
    lit.nodeKeys = {{"root", 6, 1.1f, 1.1f}, {"root", 7, 1.1f, 1.1f}};
    UiClipDesc decided = ArtClip(8, false, 1.0f, 1.0f, kBare);
    decided.nodeKeys = {{"root", 6, 1.3f, 1.0f}, {"root", 7, 1.3f, 1.0f}};
    // The window fades in and out with its text, so it never stands empty
    // while one box closes and the next opens.
    return {ArtClip(iWindowFrames, false, 0, 1, kBare), ArtClip(20, true, 1, 1, kBare),
            ArtClip(iWindowFrames, false, 1, 0),        ArtClip(6, false, 1, 1, kBare),
            lit,                                        ArtClip(20, true, 1, 1),
            decided,                                    ArtClip(6, false, 1, 1)};
}

// Window C of the message box and the notice: occurrence 0 the window, 1
// and 2 the buttons (their material samples entry 2: "YES"; the code swaps
// in entry 3 "NO" or 4 "OK"; entry 1 the veil of a dim button).
void WindowCArt(UiElementDesc* pWin, const char* pszButtonMaterial)
{
    using namespace ui_art;
    pWin->materials = {pszButtonMaterial, "button_veil"};
    pWin->materialTextures = {2, 1};
    pWin->modelQuads = {StretchWindow(600, 70, -70, 14, 0), {ArtQuad(0, 0, kYesNoButtonW, kYesNoButtonH, 0),
                                                                   ArtQuad(0, 0, kYesNoButtonW, kYesNoButtonH, 1)}};
    UiCanvas veil(16, 16);
    veil.Fill(0, 0, 16, 16, UiRgba(0, 0, 10, 170));
    // The window is opaque: what stands under it does not show through.
    std::vector<std::vector<u8>> window = {ArtBlank(), ArtBlank(), ArtPanel(256, 96, UiRgba(28, 44, 96), Pale())};
    std::vector<std::vector<u8>> buttons = {ArtBlank(), veil.Png(),
                                            ArtPanel(128, 32, UiRgba(70, 90, 170), Gold(), "YES", 2),
                                            ArtPanel(128, 32, UiRgba(70, 90, 170), Gold(), "NO", 2),
                                            ArtPanel(128, 32, UiRgba(70, 90, 170), Gold(), "OK", 2)};
    ArtPad(&window, size_t(pWin->iTextureEntries));
    ArtPad(&buttons, size_t(pWin->iTextureEntries));
    pWin->textureImages = {window, buttons, buttons};
}

// The pointing finger "YUBI": a hand pointing right whose fingertip is the
// node's place, so a screen sets the finger at the point it shows (a medal,
// or a little left of a row's plate). States: 0 and 1 grow it in, 2 and 3
// nudge it toward the tip in a loop, 4 and 5 shrink it away.
UiElementDesc PointingFingerElement()
{
    UiElementDesc finger("YUBI");
    finger.nodes = {{"j_yubi", 0, 0, 0}};
    const UiRgba edge(40, 24, 10);
    const UiRgba skin(255, 240, 214);
    UiCanvas c(64, 32);
    c.Disc(18, 17, 14, edge);
    c.Fill(18, 8, 38, 13, edge);
    c.Disc(56, 14, 6, edge);
    c.Disc(27, 6, 6, edge);
    c.Disc(18, 17, 11, skin);
    c.Fill(18, 11, 38, 7, skin);
    c.Disc(56, 14, 3, skin);
    c.Disc(27, 6, 3, skin);
    c.Fill(12, 22, 12, 2, edge);  // the folded fingers
    finger.textureImages = {{c.Png()}};
    finger.modelQuads = {{ArtQuad(-UI_FINGER_WIDTH * 0.5f, 0, UI_FINGER_WIDTH, UI_FINGER_HEIGHT, 0, "j_yubi")}};
    UiClipDesc in(8);
    in.nodeKeys = {{"j_yubi", 6, 0.0f, 1.0f}, {"j_yubi", 7, 0.0f, 1.0f}};
    UiClipDesc loop(24);
    loop.nodeKeys = {{"j_yubi", 0, -4.0f, 0.0f}};
    UiClipDesc out(8);
    out.nodeKeys = {{"j_yubi", 6, 1.0f, 0.0f}, {"j_yubi", 7, 1.0f, 0.0f}};
    finger.clips = {in, in, loop, loop, out, out};
    return finger;
}

}  // namespace

std::vector<UiElementDesc> CommonUiElements()
{
    using namespace ui_art;
    std::vector<UiElementDesc> out;

    // The heading banner: the code shows entry n of "TITLE_SWAP" through the
    // material (0 the world map, 1 setup, 3 log, 4 configuration, 5 pause,
    // 7 save, 8 load).
    UiElementDesc title("TITLE");
    title.nodes = {{"j_main", -380, 254, 0}};
    title.materials = {"KLD7_cui_title_00"};
    title.bSwap = true;
    title.modelQuads = {{ArtQuad(-380, 254, 190, 30, 0, "j_main")}};
    {
        static constexpr const char* kHeadings[] = {"MENU",  "SETUP", "MENU", "LOG",  "CONFIG",
                                                    "PAUSE", "MENU",  "SAVE", "LOAD", "MENU"};
        for (const char* pszHeading : kHeadings) {
            UiCanvas c(256, 32);
            c.Gradient(0, 0, 256, 32, UiRgba(180, 130, 40, 240), UiRgba(90, 50, 20, 200));
            c.Fill(0, 30, 256, 2, Gold());
            c.Text(12, 5, pszHeading, 3, Ink());
            title.swapImages.push_back(c.Png());
        }
        title.textureImages = {{title.swapImages[0]}};
        ArtPad(&title.textureImages[0], 4);
    }
    title.clips = StandardClips();
    ArtStandardLooks(&title);
    title.clips[0].nodeKeys = {{"j_main", 0, -560, -380}};
    out.push_back(title);

    UiElementDesc help("HELP_WIN");
    help.nodes = {{"j_help_win_up", 0, -224, 0},
                  {"j_help_win_down", 0, -250, 0},
                  {"font_00", 440, -224, 0},
                  {"font_01", -440, -250, 0}};
    help.materials = {"help_bar"};
    help.modelQuads = {{ArtQuad(0, -224, 960, 26, 0, "j_help_win_up"), ArtQuad(0, -250, 960, 26, 0, "j_help_win_down")}};
    {
        UiCanvas bar(256, 16);
        bar.Gradient(0, 0, 256, 16, UiRgba(20, 30, 70, 230), UiRgba(10, 15, 40, 230));
        bar.Fill(0, 0, 256, 1, Gold());
        help.textureImages = {{bar.Png()}};
    }
    help.clips = StandardClips();
    ArtStandardLooks(&help);
    out.push_back(help);

    // The save/load list: ten rows down the left of the screen, the lit
    // row's highlight scaled in by the code at "j_select_NN"; each row's
    // label at "font_NN". The window places the list 85 units higher than
    // its model, so the rows stand between the heading
    // and the help bar; the slot's description frame stands to their right.
    UiElementDesc saveLoad("SAVELOAD");
    saveLoad.nodes = {{"j_scroll", kSaveScrollX, kSaveScrollY, 0}};
    for (s32 r = 0; r < 10; ++r) {
        saveLoad.nodes.push_back({NumberedName("j_select_%02d", r), kSaveRowX, kSaveRowTop - kSaveRowStep * f32(r), 0});
    }
    // The labels' text nodes follow each other from "font_00".
    for (s32 r = 0; r < 10; ++r) {
        saveLoad.nodes.push_back(
            {NumberedName("font_%02d", r), kSaveRowX - kSaveRowWidth * 0.5f + 24.0f, kSaveRowTop - kSaveRowStep * f32(r), 0});
    }
    saveLoad.materials = {"save_row", "save_lit"};
    saveLoad.materialTextures = {0, 1};
    {
        std::vector<UiQuadDesc> quads;
        for (s32 r = 0; r < 10; ++r) {
            quads.push_back(ArtQuad(kSaveRowX, kSaveRowTop - kSaveRowStep * f32(r), kSaveRowWidth, kSaveRowHeight, 0));
        }
        for (s32 r = 0; r < 10; ++r) {
            // Over its row, bound to the row's node: the code scales that
            // node's skin matrix in (the lit row) and out.
            quads.push_back(ArtQuad(kSaveRowX, kSaveRowTop - kSaveRowStep * f32(r), kSaveRowWidth + 12.0f, 40, 1,
                                    NumberedName("j_select_%02d", r).c_str()));
        }
        saveLoad.modelQuads = {quads};
        UiCanvas lit(256, 32);
        lit.Frame(0, 0, 256, 32, 3, Gold());
        lit.Fill(3, 3, 250, 26, UiRgba(240, 200, 90, 70));
        lit.Arrow(6, 8, 12, 16, 0, Gold());
        // Opaque rows: the screen the window opened over stays behind them.
        saveLoad.textureImages = {{ArtPanel(256, 32, UiRgba(40, 60, 120), UiRgba(110, 130, 190)), lit.Png()}};
        ArtPad(&saveLoad.textureImages[0], 4);
    }
    saveLoad.clips = StandardClips();
    ArtStandardLooks(&saveLoad);
    out.push_back(saveLoad);

    // The notice window: occurrence 0 the window, 1 and 2 its buttons; clips
    // 0..2 the window's states, 3..8 the buttons'.
    UiElementDesc notice("COMMON_WIN_C");
    notice.iModelCount = 3;
    notice.iTextureSets = 3;
    notice.nodes = {{"j_up", 0, 70, 0},
                    {"j_down", 0, -70, 0},
                    {"j_main", 0, 0, 0},
                    {"font_01", 0, 20, 0},
                    {"j_cur_00", kYesNoButtonX[0], kYesNoButtonY, 0},
                    {"j_cur_02", kYesNoButtonX[1], kYesNoButtonY, 0}};
    notice.iTextureEntries = 5;
    WindowCArt(&notice, "KLD7_select_text");
    notice.clips = WindowAndButtonLooks(10);
    notice.clips.push_back(ArtClip(6, false, 1, 1));
    out.push_back(notice);

    // The window frame, stretched from j_up to j_down (the code poses them
    // 36 units above and below its root and moves them apart by its
    // offset): the save/load window's description of the chosen slot, right
    // of the slot list, tall enough for its five lines.
    UiElementDesc frame("COMMON_WIN_B");
    frame.nodes = {{"j_up", kSaveFrameX, 60, 0},
                   {"j_down", kSaveFrameX, -60, 0},
                   {"j_main", kSaveFrameX, 0, 0},
                   {"font_00", kSaveFrameX - kSaveFrameWidth * 0.5f + 20.0f, 40, 0}};
    {
        UiCanvas c(256, 256);
        c.Frame(0, 0, 256, 256, 4, Pale());
        c.Frame(5, 5, 246, 246, 2, UiRgba(28, 44, 96));
        c.Fill(7, 7, 242, 242, UiRgba(10, 20, 50));
        frame.textureImages = {{c.Png()}};
    }
    {
        UiQuadDesc body = ArtQuad(kSaveFrameX, 0, kSaveFrameWidth, 120.0f + 2.0f * 60.0f, 0, "j_up");
        body.nodeBottom = "j_down";
        frame.modelQuads = {{body}};
    }
    frame.clips = StandardClips();
    ArtStandardLooks(&frame);
    out.push_back(frame);

    UiElementDesc scroll("SCROLL");
    scroll.nodes = {{"j_main_up", 0, 0, 0}, {"j_main_down", 0, 0, 0}, {"j_bar_up", 0, 0, 0},
                    {"j_bar_down", 0, 0, 0}, {"j_bar", 0, 0, 0}};
    scroll.materials = {"scroll_bar"};
    {
        UiCanvas c(16, 64);
        c.Panel(0, 0, 16, 64, UiRgba(200, 170, 80), Pale(), 1);
        scroll.textureImages = {{c.Png()}};
    }
    scroll.modelQuads = {{ArtQuad(0, 0, 14, 48, 0, "j_bar")}};
    scroll.clips = StandardClips();
    ArtStandardLooks(&scroll);
    out.push_back(scroll);

    UiElementDesc sound("SOUND_ICON");
    {
        UiCanvas c(32, 32);
        c.Fill(4, 11, 8, 10, Ink());
        c.Arrow(6, 4, 12, 24, 1, Ink());
        c.Ring(16, 16, 12, 2, Pale());
        sound.textureImages = {{c.Png()}};
    }
    sound.modelQuads = {{ArtQuad(0, 0, 32, 32, 0)}};
    sound.clips = StandardClips();
    ArtStandardLooks(&sound);
    out.push_back(sound);

    // The message box: windows A and B, window C with its two buttons, the
    // two cursors and the two page arrows. The page arrows stand at the
    // window's ends, outside the band the text is drawn in: the text starts
    // 20 units right of the left arrow and has 780 units before the right
    // one (the pages' lines are drawn as written, never wrapped).
    for (const char* pszWin : {"NOTIFY_WIN_A", "NOTIFY_WIN_B"}) {
        UiElementDesc win(pszWin);
        win.nodes = {{"j_up", 0, 40, 0}, {"j_down", 0, -40, 0}, {"j_main", 0, 0, 0},
                     {"font_00", -380, 0, 0}, {"j_r", kMsgBoxArrowX, 0, 0}, {"j_l", -kMsgBoxArrowX, 0, 0}};
        win.modelQuads = {StretchWindow(880, 40, -40, 18, 0)};
        win.textureImages = {{ArtPanel(256, 64, pszWin[11] == 'A' ? UiRgba(28, 44, 96) : UiRgba(60, 30, 80), Pale())}};
        win.clips = StandardClips();
        ArtStandardLooks(&win);
        out.push_back(win);
    }
    UiElementDesc box("NOTIFY_WIN_C");
    box.iModelCount = 3;
    box.iTextureSets = 3;
    box.iTextureEntries = 5;
    box.nodes = {{"j_up", 0, 70, 0},        {"j_down", 0, -70, 0},     {"j_main", 0, 0, 0},
                 {"font_01", 0, 20, 0},     {"j_cur_00", kYesNoButtonX[0], kYesNoButtonY, 0},
                 {"j_cur_01", 0, kYesNoButtonY, 0}, {"j_cur_02", kYesNoButtonX[1], kYesNoButtonY, 0}};
    WindowCArt(&box, "NOTIFY_WIN_C_mat");
    box.clips = WindowAndButtonLooks(10);
    out.push_back(box);

    // The cursors: an arrow beside the choice (0 in, 1 loop nudging, 2
    // out, 3 loop, 4 moved, 5.. others).
    for (const char* pszCursor : {"CUR_WIDTH", "CUR_LENGTH"}) {
        UiElementDesc cursor(pszCursor);
        cursor.nodes = {{"j_arrow", 0, 0, 0}};
        UiCanvas c(32, 32);
        // The width cursor points right, the length cursor up.
        c.Arrow(2, 2, 28, 28, pszCursor[4] == 'W' ? 0 : 2, Gold());
        c.Arrow(8, 8, 14, 16, pszCursor[4] == 'W' ? 0 : 2, UiRgba(255, 250, 210));
        cursor.textureImages = {{c.Png()}};
        cursor.modelQuads = {{ArtQuad(0, 0, 26, 26, 0, "j_arrow")}};
        cursor.clips = StandardClips();
        for (s32 k = 3; k < 10; ++k) {
            cursor.clips.push_back(UiClipDesc(8));
        }
        ArtStandardLooks(&cursor);
        cursor.clips[1].nodeKeys = {{"j_arrow", 0, -6, 6}};
        cursor.clips[3] = ArtClip(8, true, 1, 1);
        cursor.clips[4] = ArtClip(8, false, 1, 1);
        cursor.clips[4].nodeKeys = {{"j_arrow", 6, 1.5f, 1}, {"j_arrow", 7, 1.5f, 1}};
        // Clips 5..9 are the opposite arrow (left, or down): 0..4 mirrored.
        const s32 iFlip = pszCursor[4] == 'W' ? 6 : 7;
        for (s32 k = 0; k < 5; ++k) {
            UiClipDesc mirrored = cursor.clips[size_t(k)];
            bool bScaled = false;
            for (UiNodeKeyDesc& key : mirrored.nodeKeys) {
                if (key.iList == iFlip) {
                    key.fFrom = -key.fFrom;
                    key.fTo = -key.fTo;
                    bScaled = true;
                }
            }
            if (!bScaled) {
                mirrored.nodeKeys.push_back({"j_arrow", iFlip, -1.0f, -1.0f});
            }
            cursor.clips[size_t(5 + k)] = mirrored;
        }
        out.push_back(cursor);
    }
    out.push_back(PointingFingerElement());
    UiElementDesc newMark("NEW");
    newMark.textureImages = {{ArtPanel(64, 24, UiRgba(200, 40, 40), UiRgba(255, 220, 120), "NEW", 2)}};
    newMark.modelQuads = {{ArtQuad(0, 0, 48, 18, 0)}};
    newMark.clips = StandardClips();
    ArtStandardLooks(&newMark);
    out.push_back(newMark);
    for (const char* pszArrow : {"CUR_R", "CUR_L"}) {
        UiElementDesc arrow(pszArrow);
        arrow.nodes = {{"j_arrow", 0, 0, 0}};
        UiCanvas c(32, 32);
        c.Arrow(4, 2, 24, 28, pszArrow[4] == 'R' ? 0 : 1, Gold());
        arrow.textureImages = {{c.Png()}};
        arrow.modelQuads = {{ArtQuad(0, 0, 24, 30, 0, "j_arrow")}};
        // 0 appear, 1 loop, 2 pushed, 3 out.
        arrow.clips = {ArtClip(6, false, 1, 1), ArtClip(12, true, 1, 0.6f), ArtClip(4, false, 1, 1),
                       ArtClip(6, false, 1, 1)};
        arrow.clips[2].nodeKeys = {{"j_arrow", 6, 1.5f, 1}, {"j_arrow", 7, 1.5f, 1}};
        out.push_back(arrow);
    }
    for (const UiElementDesc& e : LoadingAndTutorialListElements()) {
        out.push_back(e);
    }
    return out;
}

bool WriteDemoUiFiles(const std::string& sFolder)
{
    const std::filesystem::path root(sFolder);
    CFnameListWriter list;
    list.Group("UI")
        .Entry({"COMMON"}, DEMO_COMMON_UI_PATH)
        .Entry({"TITLE"}, DEMO_TITLE_UI_PATH)
        .Entry({"WORLD"}, DEMO_WORLD_UI_PATH)
        .Entry({"SOUND"}, DEMO_SOUND_UI_PATH)
        .Entry({"GAMENEWS"}, DEMO_NEWS_UI_PATH);
    list.Entry({"CHARSEL"}, DEMO_CHARSEL_UI_PATH);
    list.Entry({"CONFIG", "RSteam"}, DEMO_CONFIG_UI_PATH);
    list.Entry({"QUEST"}, DEMO_QUEST_UI_PATH);
    list.Entry({"TOWER"}, DEMO_TOWER_UI_PATH);
    list.Entry({"SETUP"}, DEMO_SETUP_UI_PATH);
    list.Entry({"SETUP_UI", "bg00"}, DEMO_SETUP_BG_PATH);
    list.Entry({"ACTION"}, DEMO_ACTION_UI_PATH);
    list.Entry({"VSMODE"}, DEMO_VS_UI_PATH);
    for (s32 i = 0; i < 20; ++i) {
        char szKey[8];
        std::snprintf(szKey, sizeof szKey, "%c%02d", i < 10 ? 'n' : 'g', i % 10);
        list.Entry({"ACTION_UI", szKey}, ActionFacePath(szKey));
        if (!WriteBytes(root / ActionFacePath(szKey), WriteActionFaceFile(u8(8 * i)))) {
            return false;
        }
    }
    list.Group("MENU").Entry({"RECT"}, DEMO_MOUSE_RECT_PATH);
    return WriteBytes(root / DEMO_ACTION_UI_PATH, WriteActionUiPackage()) && WriteBytes(root / DEMO_COMMON_UI_PATH, WriteUiPackage(CommonUiElements())) &&
           WriteBytes(root / DEMO_TITLE_UI_PATH, WriteUiPackage(TitleUiElements())) &&
           WriteBytes(root / DEMO_WORLD_UI_PATH, WriteUiPackage(WorldUiElements())) &&
           WriteBytes(root / DEMO_VS_UI_PATH, WriteUiPackage(VsUiElements())) &&
           WriteBytes(root / DEMO_CHARSEL_UI_PATH, WriteUiPackage(CharSelUiElements())) &&
           WriteBytes(root / DEMO_NEWS_UI_PATH, WriteUiPackage(NewsUiElements())) &&
           WriteBytes(root / DEMO_QUEST_UI_PATH, WriteUiPackage(QuestUiElements())) &&
           WriteBytes(root / DEMO_TOWER_UI_PATH, WriteUiPackage(TowerUiElements())) &&
           WriteBytes(root / DEMO_SETUP_UI_PATH, WriteUiPackage(SetupUiElements())) &&
           WriteBytes(root / DEMO_SETUP_BG_PATH, WriteSetupBackground()) &&
           WriteBytes(root / DEMO_SOUND_UI_PATH, WriteUiPackage({SoundTestLayoutElement()})) &&
           WriteBytes(root / DEMO_CONFIG_UI_PATH, WriteUiPackage(ConfigUiElements())) &&
           WriteBytes(root / DEMO_MOUSE_RECT_PATH, WriteMouseRectFile(DemoMouseRectGroups())) &&
           WriteBytes(root / "Fnames" / "ui.fnm", list.Build());
}

std::string NumberedName(const char* pszFormat, s32 i)
{
    char sz[64];
    std::snprintf(sz, sizeof(sz), pszFormat, static_cast<int>(i));
    return sz;
}
