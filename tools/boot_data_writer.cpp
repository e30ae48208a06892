// The demo boot data set (see boot_data_writer.h).
#include "tools/boot_data_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <filesystem>
#include <initializer_list>
#include <utility>
#include <vector>

#include "data/config_data.h"
#include "data/dlc_contents.h"
#include "data/equip_param.h"
#include "data/flag_store.h"
#include "data/game_data.h"
#include "data/medal_book.h"
#include "data/scenario_events.h"
#include "data/unlock_rules.h"
#include "system/startup_keys.h"
#include "graphics/cgameshaderinctrl.h"
#include "graphics/sprite_draw.h"
#include "system/cat_format.h"
#include "system/name_hash.h"
#include "tools/ccatwriter.h"
#include "tools/demo_fight_ids.h"
#include "tools/enemy_scene_writer.h"
#include "tools/event_block_writer.h"
#include "tools/demo_names.h"
#include "tools/script_pack_writer.h"
#include "tools/demo_party_status_writer.h"
#include "tools/news_package_writer.h"
#include "tools/dlc_info_writer.h"
#include "tools/equip_param_writer.h"
#include "tools/flag_table_writer.h"
#include "tools/fname_list_writer.h"
#include "tools/font_pack_writer.h"
#include "tools/game_status_writer.h"
#include "tools/image_writer.h"
#include "tools/logo_table_writer.h"
#include "tools/model_writer.h"
#include "tools/save_slot_writer.h"
#include "tools/scenario_table_writer.h"
#include "tools/shader_asm_writer.h"
#include "tools/shader_container_writer.h"
#include "tools/sound_demo_writer.h"
#include "tools/sound_test_package_writer.h"
#include "tools/text_table_writer.h"
#include "tools/texture_bundle_writer.h"
#include "tools/tower_package_writer.h"
#include "tools/tutorial_art.h"
#include "tools/ui_art.h"
#include "tools/vs_package_writer.h"

namespace {


bool WriteFile(const std::string& sFolder, const std::string& sName, const std::vector<u8>& bytes)
{
    const std::filesystem::path path = std::filesystem::path(sFolder) / sName;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    FILE* pFile = std::fopen(path.string().c_str(), "wb");
    if (pFile == nullptr) {
        return false;
    }
    const bool bWritten = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    return std::fclose(pFile) == 0 && bWritten;
}

// A grey picture with a lighter frame.
std::vector<u8> Picture(u32 uWidth, u32 uHeight, u8 uShade)
{
    std::vector<u8> pixels(static_cast<size_t>(uWidth) * uHeight * 4);
    for (u32 y = 0; y < uHeight; ++y) {
        for (u32 x = 0; x < uWidth; ++x) {
            const bool bEdge = x == 0 || y == 0 || x + 1 == uWidth || y + 1 == uHeight;
            u8* p = &pixels[(static_cast<size_t>(y) * uWidth + x) * 4];
            p[0] = p[1] = p[2] = bEdge ? 0xFF : uShade;
            p[3] = 0xFF;
        }
    }
    return WritePng(uWidth, uHeight, 4, pixels);
}

// A ring (or, with fInner below 0, a disc) centred at (cx, cy) texels,
// measured in screen units: fSx and fSy are the screen units of one texel
// across and down, so a picture drawn stretched still shows it round. Its
// edges are smoothed over one screen unit.
void ScreenRing(UiCanvas* pCanvas, f32 cx, f32 cy, f32 fInner, f32 fOuter, f32 fSx, f32 fSy, const UiRgba& c)
{
    const s32 x0 = s32(std::floor(cx - fOuter / fSx)) - 1;
    const s32 x1 = s32(std::ceil(cx + fOuter / fSx)) + 1;
    const s32 y0 = s32(std::floor(cy - fOuter / fSy)) - 1;
    const s32 y1 = s32(std::ceil(cy + fOuter / fSy)) + 1;
    for (s32 y = y0; y <= y1; ++y) {
        for (s32 x = x0; x <= x1; ++x) {
            const f32 dx = (f32(x) + 0.5f - cx) * fSx;
            const f32 dy = (f32(y) + 0.5f - cy) * fSy;
            const f32 d = std::sqrt(dx * dx + dy * dy);
            const f32 fCover = std::clamp(fOuter - d + 0.5f, 0.0f, 1.0f) * std::clamp(d - fInner + 0.5f, 0.0f, 1.0f);
            if (fCover > 0.0f) {
                pCanvas->Blend(x, y, UiRgba(c.r, c.g, c.b, u8(f32(c.a) * fCover + 0.5f)));
            }
        }
    }
}

// A logo picture as a texture set of one DXT1 picture. The picture is
// dithered first by less than one step of the blocks' five- and six-bit
// colours, so that slow gradients come out smooth rather than banded.
std::vector<u8> LogoTexture(const UiCanvas& canvas)
{
    static constexpr s32 kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const u32 uWidth = u32(canvas.Width());
    const u32 uHeight = u32(canvas.Height());
    std::vector<u8> pixels = canvas.Pixels();
    for (u32 y = 0; y < uHeight; ++y) {
        for (u32 x = 0; x < uWidth; ++x) {
            const f32 fOffset = (f32(kBayer[y % 4][x % 4]) - 7.5f) / 16.0f;
            u8* p = &pixels[(size_t(y) * uWidth + x) * 4];
            for (s32 k = 0; k < 3; ++k) {
                const f32 fStep = k == 1 ? 4.0f : 8.0f;
                p[k] = u8(std::clamp(f32(p[k]) + fOffset * fStep, 0.0f, 255.0f));
            }
        }
    }
    return WriteTextureBundle({WriteDds(plat::FMT_DXT1, uWidth, uHeight, {EncodeDxt1(uWidth, uHeight, pixels)})});
}

std::vector<u8> StudioLogo()
{
    UiCanvas c(DEMO_STUDIO_LOGO_WIDTH, DEMO_STUDIO_LOGO_HEIGHT);
    const f32 fSx = LAYOUT_SCREEN_WIDTH / f32(DEMO_STUDIO_LOGO_WIDTH);
    const f32 fSy = LAYOUT_SCREEN_HEIGHT / f32(DEMO_STUDIO_LOGO_HEIGHT);
    const UiRgba gold(240, 196, 84);
    const UiRgba pale(200, 214, 240);
    c.Gradient(0, 0, c.Width(), c.Height(), UiRgba(10, 14, 38), UiRgba(34, 46, 98));
    // The emblem: a soft glow, the ring, a thin inner ring, a star.
    const f32 cx = f32(DEMO_STUDIO_LOGO_WIDTH) / 2.0f;
    const f32 cy = 165.0f;
    ScreenRing(&c, cx, cy, -1.0f, 118.0f, fSx, fSy, UiRgba(70, 90, 170, 40));
    ScreenRing(&c, cx, cy, 80.0f, 92.0f, fSx, fSy, gold);
    ScreenRing(&c, cx, cy, 66.0f, 69.0f, fSx, fSy, pale);
    const s32 ix = s32(cx);
    const s32 iy = s32(cy);
    const s32 iArm = s32(60.0f / fSy);
    const s32 iSide = s32(60.0f / fSx);
    c.Arrow(ix - 13, iy - iArm, 26, iArm, 2, gold);
    c.Arrow(ix - 13, iy, 26, iArm, 3, gold);
    c.Arrow(ix - iSide, iy - 12, iSide, 24, 1, gold);
    c.Arrow(ix, iy - 12, iSide, 24, 0, gold);
    ScreenRing(&c, cx, cy, -1.0f, 11.0f, fSx, fSy, pale);
    // The name, a rule and the line under it.
    const std::string sName = "ORVALQUENT TEAM";
    const s32 iScale = DEMO_STUDIO_LOGO_NAME_SCALE;
    c.Text((c.Width() - UiCanvas::TextWidth(sName, iScale)) / 2, DEMO_STUDIO_LOGO_NAME_TOP, sName, iScale, gold);
    c.Fill(c.Width() / 2 - 220, DEMO_STUDIO_LOGO_NAME_TOP + 7 * iScale + 20, 440, 3, UiRgba(240, 196, 84, 160));
    c.TextIn(0, DEMO_STUDIO_LOGO_NAME_TOP + 7 * iScale + 36, c.Width(), 28, "PRESENTS", 3, pale);
    return LogoTexture(c);
}

std::vector<u8> EngineLogo()
{
    UiCanvas c(DEMO_ENGINE_LOGO_SIZE, DEMO_ENGINE_LOGO_SIZE);
    // Only the screen's share of the picture shows.
    const s32 iShownW = s32(LAYOUT_SCREEN_WIDTH);
    const s32 iShownH = s32(LAYOUT_SCREEN_HEIGHT);
    const UiRgba teal(70, 206, 196);
    const UiRgba ground(44, 48, 58);
    c.Gradient(0, 0, c.Width(), iShownH, UiRgba(16, 17, 22), ground);
    c.Fill(0, iShownH, c.Width(), c.Height() - iShownH, ground);
    // A gear of twelve teeth with a hub.
    const f32 cx = f32(iShownW) / 2.0f;
    const f32 cy = 190.0f;
    for (s32 k = 0; k < 12; ++k) {
        const f32 fAngle = f32(k) * 3.14159265f / 6.0f;
        ScreenRing(&c, cx + 88.0f * std::cos(fAngle), cy + 88.0f * std::sin(fAngle), -1.0f, 15.0f, 1.0f, 1.0f, teal);
    }
    ScreenRing(&c, cx, cy, 54.0f, 88.0f, 1.0f, 1.0f, teal);
    ScreenRing(&c, cx, cy, 54.0f, 58.0f, 1.0f, 1.0f, UiRgba(20, 60, 60));
    ScreenRing(&c, cx, cy, -1.0f, 24.0f, 1.0f, 1.0f, UiRgba(170, 236, 228));
    c.TextIn(0, 316, iShownW, 24, "POWERED BY", 3, UiRgba(200, 210, 220));
    c.TextIn(0, 350, iShownW, 40, "ORVALQUENT ENGINE", 5, teal);
    c.Fill(iShownW / 2 - 200, 410, 400, 2, UiRgba(70, 206, 196, 140));
    return LogoTexture(c);
}

// A buff definition's 36 bytes after its key: kind, value, seconds (0: at
// once), effect (-1: none), the body node the effect follows, a sound cue.
std::vector<u8> BuffDef(s32 nKind, f32 fValue, s32 nSeconds, s32 nEffect, const char* pszNode, const char* pszCue)
{
    std::vector<u8> d(36, 0);
    const u32 uNode = pszNode != nullptr ? CalcNameHash(pszNode) : 0;
    std::memcpy(&d[0], &nKind, 4);
    std::memcpy(&d[4], &fValue, 4);
    std::memcpy(&d[8], &nSeconds, 4);
    std::memcpy(&d[12], &nEffect, 4);
    std::memcpy(&d[16], &uNode, 4);
    if (pszCue != nullptr) {
        std::memcpy(&d[20], pszCue, std::min<size_t>(std::strlen(pszCue), 16));
    }
    return d;
}

// The buffs of the demo fights and the states a field's state area gives
// the leader (kinds: 0 no damage, 2 attack, 3 speed, 4 defence, 5 HP and 6
// SP regained). The heavy blow's two buffs show one ring between them; the
// light step regains some SP at once with the swing's sound; the brute's
// sweep hardens it for a moment; a hurt caster's shot quickens it.
std::vector<GameStatusRowDesc> DemoBuffRows()
{
    const s32 nRing = static_cast<s32>(DEMO_FX_HIT_RING);
    const auto H = [](const char* psz) { return CalcNameHash(psz); };
    return {
        {H("buff_swift"), 0, BuffDef(3, 1.2f, 10, nRing, "hips", nullptr)},
        {H("buff_focus"), 0, BuffDef(6, 4.0f, 0, -1, nullptr, DEMO_SWING_CUE)},
        {H("buff_guard"), 0, BuffDef(4, 1.25f, 3, -1, nullptr, nullptr)},
        {H("MUTEKI"), 0, BuffDef(0, 1.0f, 5, nRing, "hips", nullptr)},
        {H("ATKUP"), 0, BuffDef(2, 1.5f, 15, nRing, "hips", nullptr)},
        {H("ATKDOWN"), 0, BuffDef(2, 0.7f, 15, -1, nullptr, nullptr)},
        {H("DEFUP"), 0, BuffDef(4, 1.5f, 15, nRing, "hips", nullptr)},
        {H("DEFDOWN"), 0, BuffDef(4, 0.7f, 15, -1, nullptr, nullptr)},
        {H("SPDUP"), 0, BuffDef(3, 1.3f, 15, nRing, "hips", nullptr)},
        {H("SPDDOWN"), 0, BuffDef(3, 0.7f, 15, -1, nullptr, nullptr)},
        {H("KAIFUKU_PER"), 0, BuffDef(5, 30.0f, 0, nRing, "hips", nullptr)},
    };
}

// The game's font drawn from the typeface; empty (after saying why on the
// error stream) when the typeface cannot be used.
std::vector<u8> FontPack()
{
    FontPackDesc d;
    std::string sError;
    if (!RasterFontGlyphs(FONT_TYPEFACE_PATH, GameFontCharacters(), &d, &sError)) {
        std::fprintf(stderr, "orv_databuild: the font: %s (the package fonts-dejavu-core holds it)\n",
                     sError.c_str());
        return {};
    }
    d.icons = {Picture(16, 16, 0x80)};
    return WriteFontPack(d);
}

std::vector<u8> BootMainPack(void (*pfnAddFiles)(CCatWriter*))
{
    CCatWriter w;
    // The buff the party's heavy blow gives its striker: half again the
    // attack for ten seconds, shown by a ring at the hips (kind, value,
    // seconds, effect, node, no cue).
    std::vector<u8> might(36, 0);
    const s32 nMightKind = 2;
    const f32 fMightValue = 1.5f;
    const s32 nMightSeconds = 10;
    const s32 nMightEffect = static_cast<s32>(DEMO_FX_HIT_RING);
    const u32 uMightNode = CalcNameHash("hips");
    std::memcpy(&might[0], &nMightKind, 4);
    std::memcpy(&might[4], &fMightValue, 4);
    std::memcpy(&might[8], &nMightSeconds, 4);
    std::memcpy(&might[12], &nMightEffect, 4);
    std::memcpy(&might[16], &uMightNode, 4);
    std::vector<GameStatusRowDesc> status = {
        {CalcNameHash("n00"), 1, {}}, {CalcNameHash("g00"), 2, {}}, {CalcNameHash("buff_might"), 0, might}};
    const std::vector<GameStatusRowDesc> buffs = DemoBuffRows();
    status.insert(status.end(), buffs.begin(), buffs.end());
    w.File(CAT_SECTION_DATA, "GAMESTATUS", WriteGameStatus(1, status));
    const DemoEquipTables equip = DemoEquipment();
    w.File(CAT_SECTION_DATA, "EQUIP_PARAM", WriteCostumeTable(equip.costumes));
    w.File(CAT_SECTION_DATA, "EQUIP_PARAM", WriteWeaponTable(equip.weapons));
    w.File(CAT_SECTION_DATA, "EQUIP_PARAM", WriteBodyTable(equip.bodies));
    w.File(CAT_SECTION_DATA, "EQUIP_PARAM", WriteAccessoryTable(equip.accessories));
    w.File(CAT_SECTION_DATA, "CHARA_PARAM", WriteDemoPartyStatusTable());
    if (pfnAddFiles != nullptr) {
        pfnAddFiles(&w);
    }
    w.NameTable();
    return w.Build();
}

// The sound test's titles and notes, one for each of the 51 music cues.
std::vector<std::string> DemoMusicTitles()
{
    static constexpr const char* kPlaces[] = {"Dawn",       "Old Quarry",  "the Capital", "Harbour",    "Sunken Road",
                                              "Ash Woods",  "Glass Caves", "North Keep",  "Salt Marsh", "Iron Mine",
                                              "Bell Tower", "Cold Spring", "Red Canyon",  "Last Gate",  "the Road",
                                              "the Square", "the Inn"};
    static constexpr const char* kKinds[] = {"Theme of ", "Night at ", "Battle at "};
    std::vector<std::string> titles;
    for (s32 i = 0; i < 51; ++i) {
        titles.push_back(std::string(kKinds[i / 17]) + kPlaces[i % 17]);
    }
    titles[0] = "Opening";
    titles[50] = "The Final Road";
    // Where the game plays them: the tower's floors (14..25 at random, 26 on
    // the last floor) and the VS arena (30); the story's stages play 35,
    // "Battle at Old Quarry".
    for (s32 i = 14; i <= 25; ++i) {
        titles[size_t(i)] = "Tower climb " + std::to_string(i - 13);
    }
    titles[26] = "The Tower's Crown";
    titles[30] = "The Arena";
    return titles;
}

std::vector<std::string> DemoMusicNotes()
{
    // Each note fits its title: a place's theme, its night tune, its battle.
    static constexpr const char* kThemes[] = {"Strings over a slow march.", "A lute by the fire.",
                                              "Bells over the rooftops.", "Pipes and a light drum."};
    static constexpr const char* kNights[] = {"A quiet tune under the stars.", "A lone flute in the dark.",
                                              "Soft strings for a still night."};
    static constexpr const char* kBattles[] = {"Drums and brass for a hard fight.", "A fast march with horns.",
                                               "Strings racing over war drums."};
    std::vector<std::string> notes;
    for (s32 i = 0; i < 51; ++i) {
        const s32 iPlace = i % 17;
        switch (i / 17) {
        case 0:
            notes.push_back(kThemes[iPlace % 4]);
            break;
        case 1:
            notes.push_back(kNights[iPlace % 3]);
            break;
        default:
            notes.push_back(kBattles[iPlace % 3]);
            break;
        }
    }
    notes[0] = "Plays over the title screen.";
    for (s32 i = 14; i <= 25; ++i) {
        notes[size_t(i)] = "Plays as the party climbs the tower.";
    }
    notes[26] = "Plays on the tower's last floor.";
    notes[30] = "Plays in the VS arena.";
    notes[50] = "Plays in the last battle.";
    return notes;
}

// The setup menu's rank list and medal pages: their help lines, the rank
// bonus lines and the medal collection's words (HELP table).
std::vector<TextTableEntry> SetupPageHelpTexts()
{
    std::vector<TextTableEntry> out;
    for (const auto& [pszKey, pszText] : std::initializer_list<std::pair<const char*, const char*>>{
             {"HELP_TEXT_LILY_U0", "Ranks"},
             {"HELP_TEXT_LILY_D0", " and "},
             {"HELP_TEXT_LILY_D1", ": O plays a talk, I shows the rank's bonus"},
             {"LILY_WIN_FONT_NONE", "No bonus yet: fight side by side to raise the rank."},
             {"LILY_WIN_FONT_0", "Rank 3: the pair shares a little of its gauge."},
             {"LILY_WIN_FONT_1", "Rank 5: the partner steps in to guard."},
             {"LILY_WIN_FONT_2", "Rank 7: the pair's combo hits harder."},
             {"LILY_WIN_FONT_3", "Rank 10: the pair's finishing move."},
             {"MEDAL_TEXT_U0", "Medals"},
             {"MEDAL_TEXT_U1", "Medal rewards"},
             {"MEDAL_TEXT_QUESTION", "???"},
             {"MEDAL_TEXT_X", "x"},
             {"MEDAL_TEXT_MEDAL", " medal"},
             {"MEDAL_TEXT_INFO0", " medals: won for every one of its kind defeated."},
             {"MEDAL_GET_BLOCK", "Rewards can be claimed only outside a quest."}}) {
        out.push_back(TextEntry(pszKey, pszText));
    }
    return out;
}

// The configuration's key, device, voice and cheat pages: the help line of
// each key-list row (in row order), the capture prompt, the swap question,
// the caution after a device change, and the other pages' help lines (HELP
// table).
std::vector<TextTableEntry> ConfigPageHelpTexts()
{
    static constexpr const char* kRows[20] = {
        "Move up.",          "Move down.",          "Move left.",           "Move right.",
        "Turn the camera up.", "Turn the camera down.", "Turn the camera left.", "Turn the camera right.",
        "Cursor up.",        "Cursor down.",        "Cursor left.",         "Cursor right.",
        "Special attack.",   "Heavy attack.",       "Cancel, and jump.",    "Decide, and attack.",
        "Lock on, and the previous page.", "Change form, and the next page.", "Pause, and save.",
        "Show the help page."};
    std::vector<TextTableEntry> out;
    for (const char* pszRow : kRows) {
        out.push_back(TextEntry("RS_CONFIG_KEYCON", pszRow));
    }
    for (const auto& [pszKey, pszText] : std::initializer_list<std::pair<const char*, const char*>>{
             {"RS_CONFIG_KEYCON_WAIT", "Press the key for this action."},
             {"RS_CONFIG_HELP_KEY_USED_ALREADY", "Another action uses this key. Swap the two?"},
             {"RS_KEYCON_CAUTION", "An action had no key: the keys were put back."},
             {"RS_CONFIG_DEVICE", "Play with the keyboard or a game pad."},
             {"RS_CONFIG_VOICE", "Switch the voices of this group on or off."}}) {
        out.push_back(TextEntry(pszKey, pszText));
    }
    // The six cheats in the order of their flags and of the page's rows.
    for (const char* pszLine : {"Transform: the form key picks a character's other form in the party choice.",
                                "Invincible: the party takes no damage and is never stunned.",
                                "Iron defence: hits never knock the party down.",
                                "One-hit kills: every hit of the party defeats its target.",
                                "Full gauge: the gauge stays full, for form changes and specials at any time.",
                                "Free skills: skills cost no SP and the SP stays full."}) {
        out.push_back(TextEntry("RS_CONFIG_CHEATS", pszLine));
    }
    return out;
}

// The medal book (MEDAL table): the enemy kind of each of the 30 medals, in
// medal order, and per medal the reward of each level ("MEDAL_INFO_E<n>")
// with its longer note ("MEDAL_SYOUSAI_E<n>").
std::vector<TextTableEntry> MedalBookTexts()
{
    static constexpr const char* kKinds[30] = {
        "Brute",       "Brute chief",  "Caster",     "Slinger",    "Lancer",      "Hound",
        "Shade",       "Golem",        "Wisp",       "Raider",     "Warden",      "Herald",
        "Sentinel",    "Stalker",      "Reaver",     "Marauder",   "Howler",      "Twin blade",
        "Twin shield", "Twin bow",     "Crawler",    "Harpy",      "Knight",      "Mystic",
        "Drake",       "Gargoyle",     "Phantom",    "Colossus",   "Sovereign",   "Last guardian"};
    static constexpr const char* kRewards[5] = {"a new accessory", "a skill for the weapon", "a rare accessory",
                                                "a costume colour", "the kind's crest"};
    std::vector<TextTableEntry> out;
    for (const char* pszKind : kKinds) {
        out.push_back(TextEntry("MEDAL_ENEMY_NAME", pszKind));
    }
    for (s32 m = 0; m < 30; ++m) {
        const std::string sInfo = "MEDAL_INFO_E" + std::to_string(m);
        const std::string sNote = "MEDAL_SYOUSAI_E" + std::to_string(m);
        for (s32 g = 0; g < 5; ++g) {
            const std::string sLevel = "Level " + std::to_string(g + 1) + ": " + kRewards[g];
            const std::string sMore = std::string("Defeat more of the ") + kKinds[m] + " kind to earn " + kRewards[g] + ".";
            out.push_back(TextEntry(sInfo.c_str(), sLevel));
            out.push_back(TextEntry(sNote.c_str(), sMore));
        }
    }
    return out;
}

// The in-stage display's texts: its message popup ("MESS": the parameter
// text comes first, then the entry; entry 6 is a format whose "%s" takes the
// quest's number) and the remaining-count line ("ATO", the digits as "NUM",
// then "STAGENORM" at the line's kind).
std::vector<TextTableEntry> MissionTexts()
{
    static constexpr const char* kMessages[14] = {
        "Defeat every enemy!",
        " foes stand in the way: defeat them all!",
        " is the target: bring it down!",
        "The mission has changed!",
        "Break through to the end of the stage!",
        "Find the way through the quarry!",
        "Quest %s: see it through!",
        "Something is wrong here... Stay on your guard!",
        "Complete the mission!",
        " can awaken: the gauge is full!",
        " is back on their feet!",
        "Item picked up!",
        "The barrier is broken!",
        "Hold out until the end!"};
    std::vector<TextTableEntry> out;
    for (const char* psz : kMessages) {
        out.push_back(TextEntry("MESS", psz));
    }
    for (s32 d = 0; d < 10; ++d) {
        out.push_back(TextEntry("NUM", std::string(1, static_cast<char>('0' + d))));
    }
    out.push_back(TextEntry("ATO", "Left:"));
    for (const char* psz : {" foes", " foes", " foes", " foes", ""}) {
        out.push_back(TextEntry("STAGENORM", psz));
    }
    return out;
}

// The skills' names ("MENUTEXT") and descriptions ("SKILLINFO") under the
// playable forms' keys, one occurrence per skill number.
std::vector<TextTableEntry> SkillTexts(bool bInfo)
{
    std::vector<TextTableEntry> out;
    // Every playable form: what a skill window names, a skill button starts.
    for (s32 i = 0; i < 2 * CHARA_COUNT; ++i) {
        char pszKey[8];
        std::snprintf(pszKey, sizeof(pszKey), "%c%02d", i < CHARA_COUNT ? 'n' : 'g',
                      static_cast<int>(i % CHARA_COUNT));
        for (const auto& skill : kDemoSkills) {
            out.push_back(TextEntry(pszKey, skill[bInfo ? 1 : 0]));
        }
    }
    return out;
}

// The medal book's reward notices, one per grade of every medal in order.
std::vector<TextTableEntry> MedalPopupTexts()
{
    static constexpr const char* kRewards[5] = {"A new accessory is yours!", "A new weapon skill is yours!",
                                                "A rare accessory is yours!", "A new costume colour is yours!",
                                                "The kind's crest is yours!"};
    std::vector<TextTableEntry> out;
    for (s32 m = 0; m < MEDAL_COUNT; ++m) {
        for (s32 g = 0; g < GetMedalGradeCount(m); ++g) {
            out.push_back(TextEntry("MEDALPOP", kRewards[g % 5]));
        }
    }
    return out;
}

}  // namespace

std::vector<TextTableEntry> DemoHelpTexts()
{
    std::vector<TextTableEntry> help = {TextEntry("DLC_CHECK", "Checking additional content..."),
                                        TextEntry("CLOSE_TEXT", "Quit the game?"),
                                        // The story's line stays up under its new-game and continue
                                        // choice, so it speaks of both.
                                        TextEntry("TITLE_MENU_HELP", "Play the story: start a new game or continue a saved one."),
                                        TextEntry("TITLE_MENU_HELP", "Fight in the VS tournament."),
                                        TextEntry("TITLE_MENU_HELP", "Climb the tower."),
                                        TextEntry("TITLE_MENU_HELP", "Change the settings."),
                                        TextEntry("TITLE_MENU_HELP", "Switch additional content on or off."),
                                        TextEntry("TITLE_MENU_HELP", "Quit the game."),
                                        TextEntry("TITLE_MENU_HELP", "Not available yet."),
                                        TextEntry("TITLE_MENU_CONFIRM", "New game: start with the prologue,\nor go straight to the quarry?"),
                                        TextEntry("NO_DATA_MODE", "This mode needs saved game data."),
                                        // The save/load window: its help bar and questions, and
                                        // what a save or load that failed says.
                                        TextEntry("SAVE_HELP_DOWN",
                                                  "Up/Down/Left/Right: file  Decide: choose  "
                                                  "Special: delete  Cancel: back"),
                                        TextEntry("SAVE_OVERWRITE", "Save over this file?"),
                                        TextEntry("SAVE_LOAD", "Load this file?"),
                                        TextEntry("SAVE_DELETE", "Delete this file?"),
                                        TextEntry("SAVE_FAILED", "The game could not be saved.\nThe file is as it was."),
                                        TextEntry("SAVE_SYSTEM_FAILED", "The settings and records could not be saved."),
                                        TextEntry("LOAD_FAILED", "This file cannot be loaded."),
                                        TextEntry("LOADING_GENERAL", "Tip: guard before the blow lands."),
                                        TextEntry("LOADING_GENERAL", "Tip: swap the leader to rest a partner."),
                                        TextEntry("LOADING_GENERAL", "Tip: dropped items vanish after a while."),
                                        TextEntry("LOADING_GENERAL", "Tip: skills fill the gauge faster."),
                                        TextEntry("LOADING_GENERAL", "Tip: the map shows the exits.")};
    // The configuration screen's texts.
    for (const auto& [pszKey, pszText] : std::initializer_list<std::pair<const char*, const char*>>{
             {"CONFIG_TOP_RSTEAM", "Change the game's settings."},
             {"RS_CONFIG_EXITCHECK", "Keep the changed settings?"},
             {"RS_CONFIG_KEYCON_ERROR", "Every action needs a key."},
             {"RS_CONFIG_RESET_WIN", "Put this page back to its defaults?"},
             {"CONFIG_NG_LANG_DEFAULT", "The voice language stays as it is during a stage."},
             {"CONFIG_NG_LANG_CHANGE", "The voice language cannot be changed during a stage."},
             {"RS_CONFIG_SOUNDCAM_VOL", "Quiet."},
             {"RS_CONFIG_SOUNDCAM_VOL", "Medium."},
             {"RS_CONFIG_SOUNDCAM_VOL", "Loud."},
             {"RS_CONFIG_SOUNDCAM_LANG", "Voices in Japanese."},
             {"RS_CONFIG_SOUNDCAM_LANG", "Voices in English."},
             {"RS_CONFIG_SOUNDCAM_REVERSE", "Standard camera direction."},
             {"RS_CONFIG_SOUNDCAM_REVERSE", "Inverted camera direction."},
             {"RS_CONFIG_SOUNDCAM_CAMSPEED", "Slow camera."},
             {"RS_CONFIG_SOUNDCAM_CAMSPEED", "Normal camera."},
             {"RS_CONFIG_SOUNDCAM_CAMSPEED", "Fast camera."},
             {"RS_CONFIG_GAME_DMG", "Show the damage numbers over hits."},
             {"RS_CONFIG_GAME_HP", "Show the health gauges over nearby enemies."},
             {"RS_CONFIG_GAME_MAP", "Show the mini-map in stages."},
             {"RS_CONFIG_GAME_SUBTITLE", "Show the text of the characters' lines in stages."},
             {"RS_CONFIG_GAME_MSG_DISP", "Slow messages."},
             {"RS_CONFIG_GAME_MSG_DISP", "Average messages."},
             {"RS_CONFIG_GAME_MSG_DISP", "Fast messages."},
             {"RS_CONFIG_GAME_MSG_DISP", "Whole lines at once."},
             {"RS_CONFIG_GAME_MSG_AUTO", "Wait before the next message."},
             {"RS_CONFIG_VIDEO_RESO", "Window size."},
             {"RS_CONFIG_VIDEO_SCREEN", "In a window."},
             {"RS_CONFIG_VIDEO_SCREEN", "Full screen."},
             {"RS_CONFIG_VIDEO_SCREEN", "Borderless full screen."}}) {
        help.push_back(TextEntry(pszKey, pszText));
    }
    // The loading pictures' captions: occurrence outfit x 10 + character.
    for (s32 i = 0; i < 20; ++i) {
        const std::string caption = std::string(kDemoCharacterNames[i % 10]) + (i >= 10 ? " in festival clothes" : "");
        help.push_back(TextEntry("LOADING_CHARA", caption));
    }
    // The content switches' window: each content's name and what it holds.
    for (s32 i = 0; i < DEMO_DLC_CONTENT_COUNT; ++i) {
        help.push_back(TextEntry("DLC_CONTENTS", std::string(kDemoDlcContentNames[i]) + "\n" + kDemoDlcContentNotes[i]));
    }
    // The world map's headings and entries.
    for (const char* pszEntry : {"Take a quest.", "Visit a city.", "Change equipment and skills.", "Listen to the music.",
                                 "Read the tutorials.", "Change the settings.", "Quit the game."}) {
        help.push_back(TextEntry("WORLD_MENU_HELP", pszEntry));
    }
    help.push_back(TextEntry("WORLD_TOP_HELP", "World map"));
    help.push_back(TextEntry("DUNGEON_TOP_HELP", "Dungeons"));
    help.push_back(TextEntry("DUNGEON_MENU_HELP", "Choose a dungeon."));
    help.push_back(TextEntry("CITY_TOP_HELP", "Cities"));
    help.push_back(TextEntry("CITY_MENU_HELP", "Choose a city or the news."));
    help.push_back(TextEntry("NEWS_TOP_HELP", "News"));
    help.push_back(TextEntry("NEWS_MENU_HELP", "Decide: see the reports, read one  Cancel: back"));
    // The tower's help lines, its floor-50 report line, its reset question
    // and the question after a cleared floor.
    for (const TextTableEntry& e : TowerHelpTexts()) {
        help.push_back(e);
    }
    help.push_back(TextEntry("TUTORIAL_TOP_HELP", "Tutorials"));
    help.push_back(TextEntry("TUTORIAL_MENU_HELP", "Choose a page."));
    help.push_back(TextEntry("SOUND_TEXT_U0", "Listen to the music you have heard."));
    help.push_back(TextEntry("SOUND_TEXT_D0", "Decide: play or stop  Cancel: back"));
    help.push_back(TextEntry("TITLE_BACK_CONFIRM", "Return to the title screen?"));
    help.push_back(TextEntry("NEWS_HATENA", "???"));
    // Start-up: the system file could not be read (kept aside, or left alone
    // when it could not be moved).
    help.push_back(TextEntry("SYSTEM_FILE_SET_ASIDE",
                             "The system file could not be read. It has been kept under a name ending in .bad\n"
                             "and the settings start from their defaults."));
    help.push_back(TextEntry("SYSTEM_FILE_HELD",
                             "The system file could not be read and could not be moved aside.\n"
                             "The settings start from their defaults and are not saved this time."));
    // A stage whose archive or field is missing or damaged.
    help.push_back(TextEntry("STAGE_LOAD_FAILED",
                             "This stage cannot be played: its data is missing or damaged.\n"
                             "Copy the game data into the data folder again."));
    // The story scene's backlog: its help bar; the speaker's name between
    // brackets.
    help.push_back(TextEntry("BACKLOG_TOP_HELP", "Backlog"));
    help.push_back(TextEntry("BACKLOG_MENU_HELP", "Up/Down: choose a line  Decide: hear it again  Cancel: back"));
    help.push_back(TextEntry("BACKLOG_NAME_ST", "- "));
    help.push_back(TextEntry("BACKLOG_NAME_ED", " -"));
    // The VS mode: its help bar (heading, then the line of each step), its
    // settings panel and the question after a championship.
    const std::vector<TextTableEntry> vsHelp = VsHelpBarTexts();
    help.insert(help.end(), vsHelp.begin(), vsHelp.end());
    for (const auto& [pszKey, pszText] : std::initializer_list<std::pair<const char*, const char*>>{
             {"VSMODE_MENU_DETAIL", "Tournament"},
             {"VSMODE_MENU_DIFF_TITLE", "Level: "},
             {"VSMODE_MENU_SEL_TITLE", "Entrants: "},
             {"VSMODE_MENU_CHARA_TITLE", "Fighter: "},
             {"VSMODE_MENU_DIFF", "Easy"},
             {"VSMODE_MENU_DIFF", "Normal"},
             {"VSMODE_MENU_DIFF", "Hard"},
             {"VSMODE_MENU_SEL", "Chosen"},
             {"VSMODE_MENU_SEL", "Random"},
             {"SAVE_CONFIRM_VS", "Save the game?"},
             // The story's and the tower's save question after their endings.
             {"SAVE_CONFIRM", "Save the game?"}}) {
        help.push_back(TextEntry(pszKey, pszText));
    }
    // The quest board and its party selection.
    help.push_back(TextEntry("QUEST_TEXT_U1", "Quests"));
    help.push_back(TextEntry("QUEST_TEXT_D1", "Decide: take the quest  Cancel: back"));
    help.push_back(TextEntry("QUEST_TEXT_U3", "Choose the party"));
    help.push_back(TextEntry("QUEST_TEXT_U3", "Choose the party (any character)"));
    // Shown on the party selection in both modes; cancel takes back the last
    // pick (a forced quest's selection cannot be left at all).
    help.push_back(TextEntry("QUEST_TEXT_D3", "Decide: pick  Cancel: undo the last pick"));
    help.push_back(TextEntry("QUEST_TEXT_NUM", " characters"));
    help.push_back(TextEntry("IRREGULAR_QUEST", "Details unknown."));
    // The setup menu: its four commands (equipment, command list, rank, medals).
    for (const auto& [pszKey, pszText] : std::initializer_list<std::pair<const char*, const char*>>{
             {"HELP_TEXT_SETUP_TOP_U0", "Setup"},
             {"HELP_TEXT_SETUP_TOP_U1", "Choose a character"},
             {"HELP_TEXT_SETUP_TOP_D0", "Change weapons and equipment."},
             {"HELP_TEXT_SETUP_TOP_D1", "Look at the command list."},
             {"HELP_TEXT_SETUP_TOP_D2", "Look at the ranks."},
             {"HELP_TEXT_SETUP_TOP_D3", "Look at the medals won."},
             // The equipment screen: its two pages' upper lines, and the
             // lower lines while no slot's list is open, with the keyboard's
             // keys of this screen (O removes, I opens the viewer, Left and
             // Right turn the page, Q and R change the character).
             {"HELP_TEXT_SETUP_SET_0", "Equipment"},
             {"HELP_TEXT_SETUP_SET_1", "Skills"},
             {"HELP_TEXT_SETUP_SET_2",
              "Decide: change  O: remove  I: viewer  Left/Right: equipment  Q/R: character  Cancel: back"},
             {"HELP_TEXT_SETUP_SET_3",
              "Decide: change  O: remove  I: viewer  Left/Right: skills  Q/R: character  Cancel: back"},
             // Its notices in a quest, where nothing can be changed, and the
             // character viewer's lines (I opens it outside a quest).
             {"SETUP_NG_COMM_WIN_MNS", "Equipment and skills cannot be changed during a quest."},
             {"SETUP_VIEW_MODE_ACT_WND", "The viewer cannot be opened during a quest."},
             {"SETUP_VIEW_MODE_U", "Viewer"},
             {"SETUP_VIEW_MODE_D", "Left/Right: turn  Up/Down: height  Q/R: zoom  Cancel: back"},
             {"COMMAND_TEXT_U0", "Command list"},
             {"COMMAND_TEXT_D0", ": the commands"},
             // The stage's skill window and result.
             {"TRANS", "Awaken"},
             {"TRANS_OFF", "Return"},
             {"NONE_HAVE_ARMS_FONT", "None"},
             {"RESULT", " PT"},
             {"PAUSE_TOP", "Paused"}}) {
        help.push_back(TextEntry(pszKey, pszText));
    }
    // The pause menu's items, in their order, and its two questions.
    for (const char* pszItem : {"Change equipment and skills.", "Look at the characters.", "Change the settings.",
                                "Start this stage again.", "Give up and leave the stage.", "Read the tutorials.",
                                "Quit the game.", "Back to the fight."}) {
        help.push_back(TextEntry("PAUSE_ITEM", pszItem));
    }
    // The viewer's help bar: its heading and what the keys do there.
    help.push_back(TextEntry("PAUSE_VIEW", "Viewer"));
    help.push_back(TextEntry("PAUSE_VIEW", "Camera: turn  Page: zoom  Up/Down: height  Decide or Cancel: back"));
    help.push_back(TextEntry("PAUSE_RESTART", "Start this stage again from the beginning?"));
    help.push_back(TextEntry("PAUSE_RETIRE", "Give up this stage?"));
    const std::vector<TextTableEntry> setupPages = SetupPageHelpTexts();
    help.insert(help.end(), setupPages.begin(), setupPages.end());
    const std::vector<TextTableEntry> configPages = ConfigPageHelpTexts();
    help.insert(help.end(), configPages.begin(), configPages.end());
    return help;
}

std::vector<TextTableEntry> DemoCharacterNameTexts()
{
    std::vector<TextTableEntry> names;
    for (s32 i = 0; i < 10; ++i) {
        char szKey[8];
        std::snprintf(szKey, sizeof(szKey), "n%02d", static_cast<int>(i));
        names.push_back(TextEntry(szKey, kDemoCharacterNames[i]));
    }
    // The second forms, every one a VS fighter: named as their pictures'
    // name plates name them ("WREN II"), short enough for the VS settings
    // panel's fighter line.
    for (s32 k = 10; k < DEMO_VS_FIGHTER_COUNT; ++k) {
        names.push_back(TextEntry(DemoFighterKey(k).c_str(), std::string(kDemoCharacterNames[k - 10]) + " II"));
    }
    return names;
}

namespace {

std::vector<u8> TextArchive()
{
    CCatWriter w;
    std::vector<TextTableEntry> names = DemoCharacterNameTexts();
    // The beasts under their character keys: the quest that names its
    // targets shows these.
    names.push_back(TextEntry(DEMO_BRUTE_KEY, "The brute"));
    names.push_back(TextEntry(DEMO_CASTER_KEY, "The caster"));
    names.push_back(TextEntry(DEMO_BOSS_KEY, "The brute chief"));
    names.push_back(TextEntry(DEMO_DEEP_BOSS_KEY, "The deep warden"));
    // The labels of a slot save's description ("Play time:1:02:03",
    // "Level:10 (Aster)", "Quests:50.0%", "Tower top:2 characters").
    for (const auto& [pszKey, pszText] : std::initializer_list<std::pair<const char*, const char*>>{
             {"SAVE_PLAYTIME", "Play time"},
             {"SAVE_LEVEL", "Level"},
             {"SAVE_NAME_ST", " ("},
             {"SAVE_NAME_ED", ")"},
             {"SAVE_QUEST", "Quests"},
             {"SAVE_TOWER", "Tower top"},
             {"SAVE_PEOPLE", " characters"}}) {
        names.push_back(TextEntry(pszKey, pszText));
    }
    w.File(CAT_SECTION_DATA, "NAME", WriteTextTable(names));
    w.File(CAT_SECTION_DATA, "HELP", WriteTextTable(DemoHelpTexts()));
    w.File(CAT_SECTION_DATA, "MEDAL", WriteTextTable(MedalBookTexts()));
    w.File(CAT_SECTION_DATA, "MEDALPOP", WriteTextTable(MedalPopupTexts()));
    w.File(CAT_SECTION_DATA, "MISSION", WriteTextTable(MissionTexts()));
    w.File(CAT_SECTION_DATA, "MENUTEXT", WriteTextTable(SkillTexts(false)));
    w.File(CAT_SECTION_DATA, "SKILLINFO", WriteTextTable(SkillTexts(true)));
    w.File(CAT_SECTION_DATA, "NEWSTEXT", WriteTextTable(DemoNewsTexts()));
    std::vector<TextTableEntry> stage;
    for (s32 d = 0; d < DEMO_DUNGEON_COUNT; ++d) {
        stage.push_back(
            TextEntry(("DUNGEON" + std::string(d < 10 ? "0" : "") + std::to_string(d)).c_str(), kDemoDungeonNames[d]));
    }
    w.File(CAT_SECTION_DATA, "STAGE", WriteTextTable(stage));
    std::vector<TextTableEntry> tutorial = DemoTutorialTexts();
    // Notices the menus build from these: the party selection's opening
    // notice, and the endings joined to an item's name or, for the costume
    // sets 0, 1 and 2, to the character's name.
    tutorial.insert(tutorial.end(), {TextEntry("Chara_Sel", "Choose who goes on this quest."),
                                     TextEntry("Op_Acce", " can now be equipped."),
                                     TextEntry("Op_Cos00", " has new costumes to wear."),
                                     TextEntry("Op_Cos01", " has festival costumes to wear."),
                                     TextEntry("Op_Cos02", " has harbour costumes to wear."),
                                     TextEntry("Op_CheatSkill", "A secret cheat is yours: switch it on in the settings."),
                                     // The unlock notices of the story, the quests and the modes.
                                     TextEntry("Op_Dungeon", "A new dungeon is open on the world map."),
                                     TextEntry("Op_Quest", "New quests are on the quest board."),
                                     TextEntry("Op_SpSkill", "New special skills can be set."),
                                     TextEntry("Op_Story4", "A new chapter of the story is open."),
                                     TextEntry("Op_Chara", "New characters can join the party."),
                                     TextEntry("Op_LilyAttack", "Pair attacks are open."),
                                     TextEntry("Op_HumanExe", "Special attacks in human form are open."),
                                     TextEntry("Op_VSMode", "VS mode is open on the title menu."),
                                     TextEntry("Op_TowerMode", "The tower is open on the title menu."),
                                     TextEntry("Op_VSMode_Champ", "You are the VS champion!")});
    w.File(CAT_SECTION_DATA, "TUTORIAL", WriteTextTable(tutorial));
    // The sound test's cues 0..50: music names, titles and lines.
    std::vector<std::string> music = DemoMusicCueNames();
    music.resize(51);
    w.File(CAT_SECTION_DATA, "SOUNDCUE", WriteTextTable(SoundTestCueTexts(music)));
    w.File(CAT_SECTION_DATA, "SOUNDTEXT", WriteTextTable(SoundTestTitleTexts(DemoMusicTitles())));
    w.File(CAT_SECTION_DATA, "SOUNDINFO", WriteTextTable(SoundTestInfoTexts(DemoMusicNotes())));
    std::vector<TextTableEntry> buki;
    std::vector<TextTableEntry> armsInfo;
    DemoArmsTexts(&buki, &armsInfo);
    w.File(CAT_SECTION_DATA, "BUKI", WriteTextTable(buki));
    w.File(CAT_SECTION_DATA, "ARMSINFO", WriteTextTable(armsInfo));
    w.NameTable();
    return w.Build();
}

std::vector<u8> SubtitleFile()
{
    CCatWriter w;
    std::vector<SubtitleLine> lines = {{"VO_TITLE", "Welcome."}};
    for (const DemoSceneLine& l : DEMO_BOSS_SCENE_LINES) {
        lines.push_back({l.pszCue, l.pszCaption});
    }
    for (const DemoSceneLine& l : DEMO_DEEP_SCENE_LINES) {
        lines.push_back({l.pszCue, l.pszCaption});
    }
    w.File(CAT_SECTION_MODEL, "", WriteSubtitleSection(lines));
    return w.Build();
}

// The flags that open the title's VS mode and tower. The demo story is two
// quests long, so the story's last quest flag ("q3_06") starts set: the
// first game save opens VS mode ("Op_VSMode"), announced at the next title.
// The tower opens with the first VS championship; the demo opens it from
// the start, unannounced (both its flags set), so that the road reaches it
// without a whole tournament and the first title shows no notice for it.
std::vector<FlagDefDesc> ModeUnlockFlags()
{
    return {{FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "TowerMode", 1},
            {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "Op_VSMode"},
            {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "Op_TowerMode", 1},
            {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "q3_06", 1},
            // The quests that open the pair attacks of the demo party's two
            // characters (0 with 4, 1 with 5) are past the demo's story too:
            // the first world map opens them.
            {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "q3_01", 1},
            {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "q3_02", 1}};
}

// The flags the program's unlock rules keep for what the demo holds: a rule
// whose flag is missing can neither remember nor announce its unlock.
// Progress and ownership are the save slot's (game scope), the cheats the
// whole program's (system scope); all start clear.
std::vector<FlagDefDesc> UnlockRuleFlags()
{
    std::vector<FlagDefDesc> defs;
    auto add = [&](s16 iScope, const std::string& name) { defs.push_back({FLAG_KIND_BIT, iScope, name}); };
    // The story's fourth chapter and the second row of special skills, both
    // opened by "q3_06"; the skills are owned by the demo's two playable
    // characters in both forms.
    add(FLAG_SCOPE_GAME, "Op_Story4");
    add(FLAG_SCOPE_GAME, "Op_SpSkill04");
    for (s32 c = 0; c < 2; ++c) {
        char szName[32];
        for (const char cForm : {'n', 'g'}) {
            std::snprintf(szName, sizeof(szName), "%c%02d_Skill_%02d", cForm, static_cast<int>(c),
                          static_cast<int>(GetSpecialSkillOf(1, c) - 1));
            add(FLAG_SCOPE_GAME, szName);
        }
    }
    // The world map's one dungeon, which every demo quest is in.
    add(FLAG_SCOPE_GAME, "DUNGEON00");
    // The reward accessories: every quest cleared, the tower's top won at
    // level 1 and the VS chapters 0..17.
    for (s32 i = 113; i <= 132; ++i) {
        char szName[16];
        std::snprintf(szName, sizeof(szName), "ACCE%03d", static_cast<int>(i));
        add(FLAG_SCOPE_GAME, szName);
    }
    // The costume sets of the first character, opened by its news: every
    // costume of each set, human form and transformed form.
    for (s32 iSet = 0; iSet < COSTUME_SET_COUNT; ++iSet) {
        for (const bool bTransformed : {false, true}) {
            for (s32 f = 0; f < GetCostumeSetCount(0, bTransformed); ++f) {
                char szName[32];
                std::snprintf(szName, sizeof(szName), "%c00ec%d_%d", bTransformed ? 'g' : 'n', static_cast<int>(f),
                              static_cast<int>(iSet));
                add(FLAG_SCOPE_GAME, szName);
            }
        }
    }
    // The six cheats' obtained flags.
    for (s32 i = 0; i < CONFIG_CHEAT_COUNT; ++i) {
        add(FLAG_SCOPE_SYSTEM, GetCheatFlagName(i));
    }
    return defs;
}

// The tower's fifty floors: quests the tower finds by their names
// ("floor00".."floor49"), fought on the story's field like the first quest,
// each with its floor number as its shown number. No "Op_" flag opens them,
// so no world-map dungeon lists them.
std::vector<QuestDesc> TowerFloorQuests(const QuestDesc& story)
{
    static constexpr const char* kHalls[5] = {"the tower's lower halls", "the armoury floors", "the library floors",
                                              "the windy galleries", "the crown of the tower"};
    std::vector<QuestDesc> out;
    for (s32 f = 0; f < TOWER_DEMO_FLOORS; ++f) {
        QuestDesc floor = story;
        char szName[16];
        std::snprintf(szName, sizeof(szName), "floor%02d", static_cast<int>(f));
        floor.name = szName;
        floor.title = "Tower, floor " + std::to_string(f + 1);
        floor.iNumber = 4;
        floor.iValue = static_cast<s16>(f + 1);
        floor.objective = f + 1 == TOWER_DEMO_FLOORS ? "Beat the last foes and stand on the top."
                          : f == 1                   ? "Defeat five foes."
                          : f == 2                   ? "Land a chain of three hits."
                          : f == 3                   ? "Strike a brute and a caster."
                          : f == 4                   ? "Bring down a brute."
                          : f == DEMO_TOWER_COLLECT_FLOOR ? "Pick up four medals."
                          : f == 6                   ? "Reach the marked place."
                                                     : "Beat every foe on the floor.";
        floor.description = "Floor " + std::to_string(f + 1) + " of 50, in " + kHalls[f / 10] +
                            (f % 10 == 9 ? ": the stairs above are guarded." : ".");
        floor.client = "The tower";
        // Its name list: the foes it is fought against (brutes and casters
        // on every floor), which the tower menu lists under its targets.
        floor.iRewardCount = 2;
        floor.rewardKeys = {CalcNameHash(DEMO_BRUTE_KEY), CalcNameHash(DEMO_CASTER_KEY)};
        // Its mission: the floor's group scene (number 1) beaten; on the
        // second floor the party's defeats counted down from five (the
        // floor's three brutes and two casters), on the third a chain of
        // three hits, on the fourth a blow on each kind of foe.
        floor.iMissionKind = 9;
        floor.iTargetCount = 1;
        floor.targetAmounts = {1};
        floor.targetKeys = {0};
        floor.targetIndexes = {-1};
        if (f == 1) {
            floor.iMissionKind = 2;
            floor.targetAmounts = {5};
        } else if (f == 2) {
            floor.iMissionKind = 6;
            floor.targetAmounts = {3};
        } else if (f == 3) {
            floor.iMissionKind = 5;
            floor.iTargetCount = 2;
            floor.targetAmounts = {1, 1};
            floor.targetKeys = {CalcNameHash(DEMO_BRUTE_KEY), CalcNameHash(DEMO_CASTER_KEY)};
            floor.targetIndexes = {-1, -1};
        } else if (f == 4) {
            floor.iMissionKind = 7;
            floor.targetKeys = {CalcNameHash(DEMO_BRUTE_KEY)};
        } else if (f == DEMO_TOWER_COLLECT_FLOOR) {
            // The medals strewn over the floor's ground.
            floor.iMissionKind = 3;
            floor.targetAmounts = {DEMO_TOWER_COLLECT_MEDALS};
            floor.targetIndexes = {0};  // the medal counter
        } else if (f == 6) {
            floor.iMissionKind = 4;
        }
        out.push_back(floor);
    }
    return out;
}

// The VS arena: the quest the VS flow names "colosseum00" for every fight;
// its stage is the stage list's "COLOSSEUM" entry. No "Op_" flag opens it.
QuestDesc VsArenaQuest(const QuestDesc& story)
{
    QuestDesc arena = story;
    arena.name = "colosseum00";
    arena.title = "The arena";
    arena.iNumber = 5;
    arena.iValue = 5;
    arena.iRewardCount = 0;
    arena.rewardKeys.clear();
    arena.objective = "Beat the opponent.";
    arena.description = "The arena's ring";
    arena.client = "The arena master";
    return arena;
}

// Every flag of the demo's scenario table.
std::vector<FlagDefDesc> DemoFlagDefs()
{
    std::vector<FlagDefDesc> defs = {{FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "OpeningMovie"},
                                     {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "Dlc_01"},
                                     {FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, "VSMode"},
                                     {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "q1_00"},
                                     {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_q1_00"},
                                     {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "q1_01"},
                                     {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_q1_01"},
                                     {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "q2_05"},
                                     {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_q2_05"},
                                     {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "adv503_n00"},
                                     {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "adv000_1"},
                                     {FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Met"},
                                     {FLAG_KIND_INT32, FLAG_SCOPE_WORK, "City_Id"},
                                     {FLAG_KIND_INT32, FLAG_SCOPE_WORK, "Chara_Id"}};
    const std::vector<FlagDefDesc> unlocks = ModeUnlockFlags();
    defs.insert(defs.end(), unlocks.begin(), unlocks.end());
    const std::vector<FlagDefDesc> rules = UnlockRuleFlags();
    defs.insert(defs.end(), rules.begin(), rules.end());
    // The news reports of the first character: unlocked and read flags.
    for (s32 r = 0; r < 3; ++r) {
        char szFlag[32];
        std::snprintf(szFlag, sizeof(szFlag), "Op_adv507_n00_%02d", static_cast<int>(r));
        defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, szFlag});
        defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, szFlag + 3});
    }
    // The music-heard flags of the sound test's cues ("bgm" + the name's
    // first three characters), set whenever a music starts.
    for (s32 i = 0; i < 51; ++i) {
        char szFlag[16];
        std::snprintf(szFlag, sizeof(szFlag), "bgm%.3s", DemoMusicCueNames()[size_t(i)].c_str());
        defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_SYSTEM, szFlag});
    }
    // What the story writes after every quest: the quest's name key and its outcome.
    defs.push_back({FLAG_KIND_INT32, FLAG_SCOPE_GAME, "Quest_Id"});
    for (const char* psz : {"Quest_Clear", "Quest_Failed", "Irregular_Quest", "Ending"}) {
        defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, psz});
    }
    // The ending scene, played once.
    defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, DEMO_ENDING_LABEL});
    // The story scene counts the player's visits to Mia's room.
    defs.push_back({FLAG_KIND_INT32, FLAG_SCOPE_GAME, "Visits"});
    // Who wears the accessory "ACCE009" (-1: nobody; while worn, characters
    // count as level 1 and gain no experience) and the longest combo ever.
    defs.push_back({FLAG_KIND_INT32, FLAG_SCOPE_GAME, "SET_ACCE009", -1});
    defs.push_back({FLAG_KIND_INT32, FLAG_SCOPE_SYSTEM, "MaxComboCnt"});
    // The floor-50 report's stamps, one a character, kept with the slot.
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        char szFlag[16];
        std::snprintf(szFlag, sizeof(szFlag), "TowerGoal_%02d", static_cast<int>(c));
        defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, szFlag});
    }
    // The capital's town event, played once.
    defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, DEMO_CITY_LABEL});
    // Every character's first weapon is owned through its flag alone: set
    // from a new game on, so that the setup screen's weapon list offers it.
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        char szFlag[16];
        std::snprintf(szFlag, sizeof(szFlag), "n%02dw0", static_cast<int>(c));
        defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, szFlag, 1});
    }
    // The other characters' news reports (the first character's are above):
    // unlocked and read flags, after every older flag so that saved games
    // keep their slots.
    for (const std::string& sLabel : DemoNewsLabels()) {
        if (sLabel.rfind("adv507_n00_", 0) != 0) {
            defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, "Op_" + sLabel});
            defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, sLabel});
        }
    }
    // The VS champion's scene seen: from then on a won tournament asks to
    // save on the VS menu itself.
    defs.push_back({FLAG_KIND_BIT, FLAG_SCOPE_GAME, DEMO_VS_CHAMPION_LABEL});
    return defs;
}

}  // namespace

std::vector<EventDesc> DemoScenarioEvents()
{
    EventDesc event;
    event.name = "adv001";
    // The story scene a new game opens with (scenario kind 0).
    EventDesc opening;
    opening.name = "adv000_1";
    // The story's ending: after its last quest ("Back to the quarry") is
    // cleared, once Aster's report on the traveller's coming has been seen, the
    // festival night, whose script ends the story (then the staff roll).
    EventDesc ending;
    ending.name = DEMO_ENDING_LABEL;
    ending.iTimingBit = 2;
    ending.iOnce = 1;
    ending.conditions = {{"Quest_Id", "q1_01"}, {"Quest_Clear", "ON"}, {DEMO_NEWS_SEEN_FLAG, "ON"}};
    // The capital's town event: chosen on the world map's city list (the
    // map sets "City_Id" to the city) once the first quest is cleared;
    // played once, after which the city's entry is locked again.
    EventDesc city;
    city.name = DEMO_CITY_LABEL;
    city.iTimingBit = EVENT_TIMING_CITY;
    city.iOnce = 1;
    city.conditions = {{"City_Id", std::to_string(DEMO_CITY_ID)}, {"q1_00", "ON"}};
    // The news reports, played from the world map's news in the news
    // scenario (kind 2) once their flags have opened them: Aster's third,
    // the traveller's coming, opened by the story's epilogue, then the rest.
    std::vector<EventDesc> news;
    for (const std::string& sLabel : DemoNewsLabels()) {
        EventDesc report;
        report.name = sLabel;
        report.iScriptFile = 2;
        news.push_back(report);
    }
    std::vector<EventDesc> events = {event, opening, news.front(), ending, city};
    events.insert(events.end(), news.begin() + 1, news.end());
    // The VS mode's scenes, played by name: the champion's after a won
    // tournament (its label is the flag the VS menu reads once it has been
    // seen), and a lost match's for each fighter in its first form. After
    // every older record, whose numbers the read marks keep.
    EventDesc champion;
    champion.name = DEMO_VS_CHAMPION_LABEL;
    events.push_back(champion);
    for (s32 f = 0; f < 10; ++f) {
        EventDesc lost;
        lost.name = DemoVsLossLabel(f);
        events.push_back(lost);
    }
    return events;
}

namespace {

std::vector<u8> ScenarioArchive()
{
    const std::vector<u8> flags = DemoFlagTable();
    QuestDesc quest;
    quest.name = "q1_00";
    quest.title = "First steps";
    quest.area = "Old Quarry";
    quest.uCharaMask = 0x3FF;
    // Every demo quest is fought by a party of two.
    quest.iNumber = 2;
    quest.iValue = 1;
    quest.objective = "Clear the quarry of beasts.";
    quest.description = "The quarry road";
    quest.client = "The village elder";
    // Its name list: the foes met on the quarry's field, which the quest
    // board lists under the quest's details.
    quest.iRewardCount = 2;
    quest.rewardKeys = {CalcNameHash(DEMO_BRUTE_KEY), CalcNameHash(DEMO_CASTER_KEY)};
    // Its mission: no enemy alive and every enemy scene of the stage cleared.
    quest.iMissionKind = 0;
    // An irregular two-character quest in the same dungeon: the quest board
    // hides its objective until its story scene ("adv503_n00") is seen.
    QuestDesc irregular;
    irregular.name = "q2_05";
    irregular.title = "Strange tremors";
    irregular.area = "Old Quarry";
    irregular.iNumber = 2;
    irregular.iIrregular = 1;
    irregular.iValue = 2;
    irregular.objective = "Find the source of the tremors.";
    irregular.description = "Under the quarry";
    irregular.client = "A stranger";
    irregular.uCharaMask = 0x3FF;
    // The second story quest, forced after the first (the story's other
    // opening variant), on the same field.
    QuestDesc second = quest;
    second.name = "q1_01";
    second.title = "Back to the quarry";
    second.iValue = 3;
    second.objective = "Drive the last beasts out.";
    second.description = "The quarry floor";
    second.client = "The quarry master";
    // Its mission: the beasts named one after the other, the three brutes
    // first, then the caster, and last their leader; the stage shows the
    // one to bring down. The board's name list adds the leader.
    second.iRewardCount = 3;
    second.rewardKeys = {CalcNameHash(DEMO_BRUTE_KEY), CalcNameHash(DEMO_CASTER_KEY), CalcNameHash(DEMO_BOSS_KEY)};
    second.iMissionKind = 1;
    second.iTargetCount = 3;
    second.targetAmounts = {3, 1, 1};
    second.targetKeys = {CalcNameHash(DEMO_BRUTE_KEY), CalcNameHash(DEMO_CASTER_KEY), CalcNameHash(DEMO_BOSS_KEY)};
    second.targetIndexes = {-1, -1, -1};
    // The two story quests take the table's first two rows, as the stage and
    // the quest voices number them; the irregular quest follows.
    std::vector<QuestDesc> quests = {quest, second, irregular};
    const std::vector<QuestDesc> floors = TowerFloorQuests(quest);
    quests.insert(quests.end(), floors.begin(), floors.end());
    quests.push_back(VsArenaQuest(quest));
    // Every quest counts towards the world map's completion rate.
    QuestEvDesc questEv;
    questEv.name = "q1_00";
    questEv.iCategory = 1;
    questEv.iCounted = 1;
    QuestEvDesc irregularEv;
    irregularEv.name = "q2_05";
    irregularEv.iCategory = 2;
    irregularEv.iCounted = 1;
    QuestEvDesc secondEv = questEv;
    secondEv.name = "q1_01";
    return WriteScenarioArchive(flags, WriteEventTable(DemoScenarioEvents()),
                                WriteQuestTable(quests),
                                WriteQuestEvTable({questEv, secondEv, irregularEv}));
}

// The start-up shader pack's programs: the 2-D drawers (sprites, text,
// rectangles, the composition of the off-screen picture) draw for real in
// the window. Vertex shaders come in pairs, the second taking a vertex
// colour; plain 2-D positions are already in clip space, rotated ones and
// the primitive drawer's go through g_matWVP in c8..c11 (a row vector times
// the rows).
const char* const kVs2D =
    "vs_3_0\n"
    "dcl_position v0\ndcl_texcoord v1\n"
    "dcl_position o0\ndcl_texcoord o1\ndcl_color o2\n"
    "def c250, 1, 1, 1, 1\n"
    "mov o0, v0\nmov o1, v1\nmov o2, c250\n";
const char* const kVs2DColour =
    "vs_3_0\n"
    "dcl_position v0\ndcl_texcoord v1\ndcl_color v2\n"
    "dcl_position o0\ndcl_texcoord o1\ndcl_color o2\n"
    "mov o0, v0\nmov o1, v1\nmov o2, v2\n";
const char* const kVs2DTurned =
    "vs_3_0\n"
    "dcl_position v0\ndcl_texcoord v1\n"
    "dcl_position o0\ndcl_texcoord o1\ndcl_color o2\n"
    "def c250, 1, 1, 1, 1\n"
    "mul r0, v0.x, c8\nmad r0, v0.y, c9, r0\nmad r0, v0.z, c10, r0\nmad o0, v0.w, c11, r0\n"
    "mov o1, v1\nmov o2, c250\n";
const char* const kVs2DTurnedColour =
    "vs_3_0\n"
    "dcl_position v0\ndcl_texcoord v1\ndcl_color v2\n"
    "dcl_position o0\ndcl_texcoord o1\ndcl_color o2\n"
    "mul r0, v0.x, c8\nmad r0, v0.y, c9, r0\nmad r0, v0.z, c10, r0\nmad o0, v0.w, c11, r0\n"
    "mov o1, v1\nmov o2, v2\n";
const char* const kPsTextured =
    "ps_3_0\n"
    "dcl_texcoord v0.xy\ndcl_color v1\ndcl_2d s0\n"
    "texld r0, v0, s0\nmul oC0, r0, v1\n";
const char* const kPsColour =
    "ps_3_0\n"
    "dcl_color v1\n"
    "mov oC0, v1\n";

// Models: positions through g_matWVP (c8..c11), normals (packed in bytes,
// 0..1 for -1..1) through g_matWorld (c0..c2), lit by the first light
// (direction c154, colour c157) over the ambient colour (c160); the lit
// colour times the model colour g_vecColorScale (c167: fades, tints and
// the material's alpha) is the vertex colour, the light alone the second
// texture coordinate. Skinned models blend up to four bones of
// the palette g_matBone (four registers a bone from c16) by their weights.
#define ORV_MODEL_LIGHT                                                       \
    "dp3 r2.x, r1, c0\ndp3 r2.y, r1, c1\ndp3 r2.z, r1, c2\n"                 \
    "nrm r3.xyz, r2\n"                                                        \
    "dp3 r4.x, r3, -c154\nmax r4.x, r4.x, c250.y\n"                           \
    "mad r5.xyz, c157, r4.x, c160\nmov r5.w, c250.x\n"
#define ORV_MODEL_PLACE                                                       \
    "mul r6, r0.x, c8\nmad r6, r0.y, c9, r6\nmad r6, r0.z, c10, r6\nmad o0, r0.w, c11, r6\n"
const char* const kVsModel =
    "vs_3_0\n"
    "dcl_position v0\ndcl_normal v1\ndcl_texcoord v2\n"
    "dcl_position o0\ndcl_texcoord o1\ndcl_color o2\ndcl_texcoord1 o3\n"
    "def c250, 1, 0, 4, 2\n"
    "mov r0, v0\nmad r1.xyz, v1, c250.w, -c250.x\n" ORV_MODEL_LIGHT ORV_MODEL_PLACE
    "mov o1, v2\nmov o3, r5\nmul o2, r5, c167\n";
const char* const kVsModelColour =
    "vs_3_0\n"
    "dcl_position v0\ndcl_normal v1\ndcl_texcoord v2\ndcl_color v3\n"
    "dcl_position o0\ndcl_texcoord o1\ndcl_color o2\ndcl_texcoord1 o3\n"
    "def c250, 1, 0, 4, 2\n"
    "mov r0, v0\nmad r1.xyz, v1, c250.w, -c250.x\n" ORV_MODEL_LIGHT ORV_MODEL_PLACE
    "mov o1, v2\nmov o3, r5\nmul r5, r5, v3\nmul o2, r5, c167\n";
// One bone of the blend: r0 += weight * (position x bone), r1 += weight * (normal x bone).
#define ORV_BONE(w)                                                           \
    "mul r7.x, v5." w ", c250.z\nmova a0.x, r7.x\n"                          \
    "mul r8, v0.x, c16[a0.x]\nmad r8, v0.y, c17[a0.x], r8\n"                 \
    "mad r8, v0.z, c18[a0.x], r8\nadd r8, r8, c19[a0.x]\n"                   \
    "mad r0, r8, v4." w ", r0\n"                                              \
    "mul r9.xyz, r10.x, c16[a0.x]\nmad r9.xyz, r10.y, c17[a0.x], r9\n"         \
    "mad r9.xyz, r10.z, c18[a0.x], r9\nmad r1.xyz, r9, v4." w ", r1\n"
#define ORV_SKIN_BODY                                                         \
    "def c250, 1, 0, 4, 2\n"                                                  \
    "mov r0, c250.y\nmov r1, c250.y\nmad r10.xyz, v1, c250.w, -c250.x\n" ORV_BONE("x") ORV_BONE("y") ORV_BONE("z") ORV_BONE("w") \
    "mov r0.w, c250.x\n" ORV_MODEL_LIGHT ORV_MODEL_PLACE
const char* const kVsSkinned =
    "vs_3_0\n"
    "dcl_position v0\ndcl_normal v1\ndcl_texcoord v2\ndcl_blendweight v4\ndcl_blendindices v5\n"
    "dcl_position o0\ndcl_texcoord o1\ndcl_color o2\ndcl_texcoord1 o3\n" ORV_SKIN_BODY
    "mov o1, v2\nmov o3, r5\nmul o2, r5, c167\n";
const char* const kVsSkinnedColour =
    "vs_3_0\n"
    "dcl_position v0\ndcl_normal v1\ndcl_texcoord v2\ndcl_color v3\ndcl_blendweight v4\ndcl_blendindices v5\n"
    "dcl_position o0\ndcl_texcoord o1\ndcl_color o2\ndcl_texcoord1 o3\n" ORV_SKIN_BODY
    "mov o1, v2\nmov o3, r5\nmul r5, r5, v3\nmul o2, r5, c167\n";
// The outline pass: the surface pushed out along its normal by
// g_vecOutlineParam.x (c166), in g_vecOutlineCol (c165), faded with the
// model colour's alpha.
const char* const kVsOutline =
    "vs_3_0\n"
    "dcl_position v0\ndcl_normal v1\n"
    "dcl_position o0\ndcl_texcoord o1\ndcl_color o2\n"
    "def c250, 1, 0, 4, 2\n"
    "mov r0, v0\nmad r10.xyz, v1, c250.w, -c250.x\nmad r0.xyz, r10, c166.x, r0\nmov r0.w, c250.x\n" ORV_MODEL_PLACE
    "mov o1, c250.y\nmov r2, c165\nmul r2.w, r2.w, c167.w\nmov o2, r2\n";
const char* const kVsOutlineSkinned =
    "vs_3_0\n"
    "dcl_position v0\ndcl_normal v1\ndcl_blendweight v4\ndcl_blendindices v5\n"
    "dcl_position o0\ndcl_texcoord o1\ndcl_color o2\n"
    "def c250, 1, 0, 4, 2\n"
    "mov r0, c250.y\nmov r1, c250.y\nmad r10.xyz, v1, c250.w, -c250.x\n" ORV_BONE("x") ORV_BONE("y") ORV_BONE("z") ORV_BONE("w")
    "mov r0.w, c250.x\nmad r0.xyz, r1, c166.x, r0\n" ORV_MODEL_PLACE
    "mov o1, c250.y\nmov r2, c165\nmul r2.w, r2.w, c167.w\nmov o2, r2\n";
#undef ORV_SKIN_BODY
#undef ORV_BONE
#undef ORV_MODEL_PLACE
#undef ORV_MODEL_LIGHT
// Toon shading: the light (the vertex shader's second texture
// coordinate) falls in two bands, full and 0.6; the model colour
// g_vecColorScale (c167) tints it, and the vertex colour's alpha, which
// carries the model colour's, fades it, as do a character's body fade
// and the first half of its fade near the camera (g_vecAimColorRate, c195:
// .x the body fade, .y the near fade, each 0 whole, 1 gone).
const char* const kPsToon =
    "ps_3_0\n"
    "dcl_texcoord v0.xy\ndcl_color v1\ndcl_texcoord1 v2\ndcl_2d s0\n"
    "def c0, 1, 0.6, -0.5, 0\n"
    "texld r0, v0, s0\n"
    "add r1.x, v2.x, c0.z\ncmp r1.x, r1.x, c0.x, c0.y\n"
    "mul r0.xyz, r0, r1.x\nmul r0.xyz, r0, c167\nmul r0.w, r0.w, v1.w\n"
    "add r1.y, c0.x, -c195.x\nadd r1.z, c0.x, -c195.y\nmul r1.y, r1.y, r1.z\nmul r0.w, r0.w, r1.y\n"
    "mov oC0, r0\n";
// The interface's layouts: the picture as painted, unlit (the scenes
// around the menus set no light, and the interface must not take the
// shade of whatever light a scene left); the model colour g_vecColorScale
// (c167) tints it and the vertex colour's alpha (the model colour's) fades
// it, as the toon shader does.
const char* const kPsFlat =
    "ps_3_0\n"
    "dcl_texcoord v0.xy\ndcl_color v1\ndcl_2d s0\n"
    "def c0, 1, 0, 0, 0\n"
    "texld r0, v0, s0\n"
    "mul r0.xyz, r0, c167\nmul r0.w, r0.w, v1.w\n"
    "add r1.y, c0.x, -c195.x\nadd r1.z, c0.x, -c195.y\nmul r1.y, r1.y, r1.z\nmul r0.w, r0.w, r1.y\n"
    "mov oC0, r0\n";
// A picture that the drawing code binds to sampler stage 1 (the stage's
// captured screen under a cut-in's plate), unlit: the model colour g_vecColorScale
// (c167) tints it and its alpha (the material's) fades it; the picture's own
// alpha is not used (a captured frame's alpha says nothing).
const char* const kPsStageOne =
    "ps_3_0\n"
    "dcl_texcoord v0.xy\ndcl_color v1\ndcl_2d s1\n"
    "texld r0, v0, s1\n"
    "mul r0.xyz, r0, c167\nmov r0.w, v1.w\n"
    "mov oC0, r0\n";
// The outline's colour, faded with the body it outlines (c195.z) and by the
// second half of the fade near the camera (c195.w), so that a character
// between the camera and the player goes body first, then outline.
const char* const kPsOutline =
    "ps_3_0\n"
    "dcl_color v1\n"
    "def c0, 1, 0, 0, 0\n"
    "add r0.x, c0.x, -c195.z\nadd r0.y, c0.x, -c195.w\nmul r0.x, r0.x, r0.y\nmov r1, v1\nmul r1.w, r1.w, r0.x\n"
    "mov oC0, r1\n";

// Vertex shaders: each with its colour variant after it.
constexpr s16 VS_2D = 0;
constexpr s16 VS_2D_TURNED = 2;
constexpr s16 VS_MODEL = 4;
constexpr s16 VS_SKINNED = 6;
constexpr s16 VS_OUTLINE = 8;
constexpr s16 VS_OUTLINE_SKINNED = 10;
constexpr s16 PS_TEXTURED = 0;
constexpr s16 PS_COLOUR = 1;
constexpr s16 PS_TOON = 2;
constexpr s16 PS_OUTLINE = 3;
constexpr s16 PS_STAGE_ONE = 4;
constexpr s16 PS_FLAT = 5;
// The material set-up routine of the model techniques: lighting and stencil.
constexpr s16 MATERIAL_SETUP_LIGHTING = 1;

// Technique numbers of the 2-D drawers: the rotated forms, and those that
// draw without a texture (colour rectangles, coloured primitives).
constexpr s32 kTurnedTechniques[] = {15, 17, 19, 21, 60, 62, 64, 66, 68, 76, 77};
constexpr s32 kColourTechniques[] = {4, 22, 72, 76, 83};
// The primitive drawer's techniques (its seven vertex types): its vertices
// are in the caller's space (a character's ground shadow in the world,
// damage numbers in virtual pixels), placed by world, view and projection.
constexpr s32 kPlacedTechniques[] = {4, 5, 22, 23, 24, 35, 83};

// Model techniques: materials name theirs by shader code (plain lit
// "NONE", toon "TOON"); the toon models' outline passes and the toon pass of
// the toon mode have fixed numbers.
constexpr s32 TECHNIQUE_MODEL_PLAIN = 0;
constexpr s32 TECHNIQUE_MODEL_TOON = 1;
constexpr s32 TECHNIQUE_MODEL_SECOND = 52;
constexpr s32 TECHNIQUE_OUTLINE = 50;
constexpr s32 TECHNIQUE_TOON_MODE = 86;
constexpr s32 TECHNIQUE_OUTLINE_RIM = 107;
// Models whose material names "SCRN" show the picture bound to stage 1.
constexpr s32 TECHNIQUE_MODEL_STAGE_ONE = 40;
// Models whose material names "FLAT" (the interface's layouts) show their
// pictures unlit.
constexpr s32 TECHNIQUE_MODEL_FLAT = 41;

bool Listed(const s32* pList, size_t uCount, s32 i)
{
    return std::find(pList, pList + uCount, i) != pList + uCount;
}

std::vector<u8> Assembled(const char* pszSource, const std::vector<ShaderConstantArray>& arrays = {})
{
    std::string sError;
    std::vector<u8> tokens = AssembleShader(pszSource, &sError, arrays);
    if (tokens.empty()) {
        std::fprintf(stderr, "demo shader does not assemble: %s\n", sError.c_str());
    }
    return tokens;
}

// The first item of one kind a character wears: its key, the name the
// setup screen shows and the line of the help bar.
struct DemoItem {
    const char* pszKey;
    const char* pszName;
    const char* pszLine;
};

// What one of the eight other characters wears: a weapon (with its stat
// bonuses), a hair and a costume, and the second form's hair and costume.
// Characters 8 and 9 wear their second form's hair in both forms, so they
// have no first-form hair of their own.
struct DemoOutfit {
    const char* pszChara;
    DemoItem weapon;
    s32 aiWeaponBonus[5];
    DemoItem hair;
    DemoItem costume;
    DemoItem awakenedHair;
    DemoItem awakenedCostume;
};

constexpr DemoOutfit kDemoOutfits[] = {
    {"n02",
     {"wep_n02", "Iron axe", "A woodcutter's axe, heavy in the hand."},
     {0, 0, 3, 0, 0},
     {"body_n02", "Cropped hair", "Hair cropped close for the fight."},
     {"cos_n02", "Leather jerkin", "A stout jerkin of boiled leather."},
     {"body_g02", "Blazing hair", "Hair that burns bright in the awakened form."},
     {"cos_g02", "Awakened plate", "Plate that appears with the awakened form."}},
    {"n03",
     {"wep_n03", "Moon spear", "A long spear with a crescent head."},
     {0, 10, 2, 0, 0},
     {"body_n03", "Silver braid", "A long braid the colour of moonlight."},
     {"cos_n03", "Night robe", "A dark robe stitched with stars."},
     {"body_g03", "Starlit hair", "Hair that shines like stars in the awakened form."},
     {"cos_g03", "Awakened veil", "A veil that appears with the awakened form."}},
    {"n04",
     {"wep_n04", "War hammer", "A heavy hammer that breaks guards."},
     {0, 0, 5, 0, 0},
     {"body_n04", "Shaved head", "A head shaved smooth for the forge."},
     {"cos_n04", "Smith's apron", "A thick apron scarred by sparks."},
     {"body_g04", "Ember crest", "A crest of embers in the awakened form."},
     {"cos_g04", "Awakened harness", "A harness that appears with the awakened form."}},
    {"n05",
     {"wep_n05", "Twin daggers", "Two light daggers for quick cuts."},
     {0, 0, 2, 0, 2},
     {"body_n05", "Green ponytail", "Hair tied back, out of the way."},
     {"cos_n05", "Hunter's vest", "A green vest for the woods."},
     {"body_g05", "Thorn locks", "Hair grown wild in the awakened form."},
     {"cos_g05", "Awakened vines", "Vines that wrap the awakened form."}},
    {"n06",
     {"wep_n06", "Oak staff", "A staff of old oak, bound in iron."},
     {0, 20, 1, 0, 0},
     {"body_n06", "Curly hair", "A mop of brown curls."},
     {"cos_n06", "Scholar's gown", "A long gown with deep pockets."},
     {"body_g06", "Storm hair", "Hair that crackles in the awakened form."},
     {"cos_g06", "Awakened mantle", "A mantle that appears with the awakened form."}},
    {"n07",
     {"wep_n07", "Sling", "A leather sling and a pouch of stones."},
     {0, 0, 2, 0, 1},
     {"body_n07", "Bob cut", "Hair cut level at the chin."},
     {"cos_n07", "Sailor's shirt", "A striped shirt from the harbour."},
     {"body_g07", "Tide hair", "Hair that flows like water in the awakened form."},
     {"cos_g07", "Awakened scales", "Scales that appear with the awakened form."}},
    {"n08",
     {"wep_n08", "Great shield", "A tall shield that doubles as a club."},
     {0, 0, 1, 4, 0},
     {nullptr, nullptr, nullptr},
     {"cos_n08", "Guard's tabard", "The tabard of the city guard."},
     {"body_g08", "Grey hair", "Hair gone grey in long service, worn in both forms."},
     {"cos_g08", "Awakened bulwark", "Armour that appears with the awakened form."}},
    {"n09",
     {"wep_n09", "Short bow", "A small bow for a quick draw."},
     {0, 0, 2, 0, 2},
     {nullptr, nullptr, nullptr},
     {"cos_n09", "Scout's cloak", "A brown cloak for hiding in the brush."},
     {"body_g09", "Feathered hair", "Hair tufted like a wren's feathers, worn in both forms."},
     {"cos_g09", "Awakened wings", "Wings of light that appear with the awakened form."}},
};

// The second form's key of a first form's key ("n02" -> "g02").
u32 AwakenedKey(const char* pszChara)
{
    std::string sKey = pszChara;
    sKey[0] = 'g';
    return CalcNameHash(sKey.c_str());
}

}  // namespace

DemoEquipTables DemoEquipment()
{
    const auto H = [](const char* psz) { return CalcNameHash(psz); };
    // A costume's value is the stage meter its breaks wear down: six of the
    // wearer's heavy blows (10 each) take it through its stages, and a foe's
    // blow wears half the HP it takes (some 15 of the leader's 30), so a
    // costume tears at the second or third blow taken and breaks at about
    // the fourth, not at the first two of a floor.
    constexpr s32 kCostumeMeter = 60;
    DemoEquipTables t;
    // The party's two characters in both forms: two weapons, costumes and
    // hairs each.
    t.costumes = {{H("cos_n00"), H("n00"), H("parts_n00"), kCostumeMeter},
                  {H("cos_n00b"), H("n00"), H("parts_n00"), kCostumeMeter},
                  {H("cos_g00"), H("g00"), H("parts_n00"), kCostumeMeter},
                  {H("cos_n01"), H("n01"), H("parts_n00"), kCostumeMeter},
                  {H("cos_n01b"), H("n01"), H("parts_n00"), kCostumeMeter},
                  {H("cos_g01"), H("g01"), H("parts_n00"), kCostumeMeter}};
    t.weapons = {{H("wep_n00"), H("n00"), H("mdl_wep"), {1, 0, 0, 0, 0}},
                 {H("wep_n00b"), H("n00"), H("mdl_wep"), {5, 2, 0, 0, 0}},
                 {H("wep_n01"), H("n01"), H("mdl_wep"), {1, 0, 0, 0, 0}},
                 {H("wep_n01b"), H("n01"), H("mdl_wep"), {0, 3, 1, 0, 0}}};
    t.bodies = {{H("body_n00"), H("n00"), H("mdl_body")},
                {H("body_n00b"), H("n00"), H("mdl_body")},
                {H("body_g00"), H("g00"), H("mdl_body")},
                {H("body_n01"), H("n01"), H("mdl_body")},
                {H("body_g01"), H("g01"), H("mdl_body")}};
    // The other eight: one of each. Their weapons are drawn from their own
    // weapon packs, as the party's are, and their costumes take the
    // character's own parts ("c0").
    for (const DemoOutfit& o : kDemoOutfits) {
        const u32 uChara = H(o.pszChara);
        const u32 uAwakened = AwakenedKey(o.pszChara);
        WeaponParam weapon{H(o.weapon.pszKey), uChara, H("mdl_wep"), {}};
        std::copy(std::begin(o.aiWeaponBonus), std::end(o.aiWeaponBonus), weapon.aiBonus);
        t.weapons.push_back(weapon);
        t.costumes.push_back({H(o.costume.pszKey), uChara, 0, kCostumeMeter});
        t.costumes.push_back({H(o.awakenedCostume.pszKey), uAwakened, 0, kCostumeMeter});
        if (o.hair.pszKey != nullptr) {
            t.bodies.push_back({H(o.hair.pszKey), uChara, H("mdl_body")});
        }
        t.bodies.push_back({H(o.awakenedHair.pszKey), uAwakened, H("mdl_body")});
    }
    t.accessories = {{H("acc_ring"), {1, 0, 0, 0, 0}, 0}, {H("ACCE001"), {0, 2, 0, 0, 0}, 0},
                     {H("ACCE009"), {0, 0, 0, 0, 0}, 1}};
    return t;
}

void DemoArmsTexts(std::vector<TextTableEntry>* pNames, std::vector<TextTableEntry>* pInfo)
{
    // The names of the weapons, costumes, hairs and accessories the setup
    // screen lists; "NOITEM" names an empty accessory slot.
    std::vector<TextTableEntry>& buki = *pNames;
    buki = {
        TextEntry("wep_n00", "Training sword"), TextEntry("wep_n00b", "Knight's blade"),
        TextEntry("wep_n01", "Practice foil"), TextEntry("wep_n01b", "Duelling rapier"),
        TextEntry("cos_n00", "Red coat"), TextEntry("cos_n00b", "Festival dress"),
        TextEntry("cos_g00", "Awakened mail"), TextEntry("cos_n01", "Blue coat"),
        TextEntry("cos_n01b", "Travel cloak"), TextEntry("cos_g01", "Awakened robe"),
        TextEntry("body_n00", "Short hair"), TextEntry("body_n00b", "Long hair"),
        TextEntry("body_g00", "Awakened hair"), TextEntry("body_n01", "Fair hair"),
        TextEntry("body_g01", "Awakened hair"), TextEntry("NOITEM", "Empty"),
        TextEntry("ACCE001", "Spirit ring"), TextEntry("ACCE009", "Charm of beginnings")
    };
    // Every item the list offers has its line, shown while the list is open.
    std::vector<TextTableEntry>& armsInfo = *pInfo;
    armsInfo = {TextEntry("wep_n00", "A blunt blade for practice."),
                                            TextEntry("wep_n00b", "A knight's sword, keen and well balanced."),
                                            TextEntry("wep_n01", "A light foil with a capped point."),
                                            TextEntry("wep_n01b", "A slim rapier made for quick thrusts."),
                                            TextEntry("cos_n00", "A red travelling coat."),
                                            TextEntry("cos_n00b", "A bright dress for the harvest festival."),
                                            TextEntry("cos_g00", "Mail that appears with the awakened form."),
                                            TextEntry("cos_n01", "A blue travelling coat."),
                                            TextEntry("cos_n01b", "A hooded cloak for the long road."),
                                            TextEntry("cos_g01", "A robe that appears with the awakened form."),
                                            TextEntry("body_n00", "Hair cut short for the road."),
                                            TextEntry("body_n00b", "Hair worn long and loose."),
                                            TextEntry("body_g00", "Hair that glows in the awakened form."),
                                            TextEntry("body_n01", "Fair hair, neatly combed."),
                                            TextEntry("body_g01", "Hair that glows in the awakened form."),
                                            TextEntry("NOITEM", "Nothing is worn in this slot."),
                                            TextEntry("ACCE001", "A ring that raises SP by 2."),
                                            TextEntry("ACCE009", "While anyone wears it, every fighter is level 1.")};
    for (const DemoOutfit& o : kDemoOutfits) {
        for (const DemoItem* pItem : {&o.weapon, &o.hair, &o.costume, &o.awakenedHair, &o.awakenedCostume}) {
            if (pItem->pszKey != nullptr) {
                buki.push_back(TextEntry(pItem->pszKey, pItem->pszName));
                armsInfo.push_back(TextEntry(pItem->pszKey, pItem->pszLine));
            }
        }
    }
    // The reward accessories the unlock notices name: every quest cleared,
    // the tower's top won at level 1, and one for each of the VS chapters
    // 1 to 18.
    buki.push_back(TextEntry("ACCE113", "Guild master's badge"));
    armsInfo.push_back(TextEntry("ACCE113", "Given for clearing every quest on the board."));
    buki.push_back(TextEntry("ACCE114", "Tower crown"));
    armsInfo.push_back(TextEntry("ACCE114", "Given for winning the top floor at level 1."));
    static constexpr const char* kRoman[18] = {"I",   "II",   "III", "IV", "V",   "VI",   "VII",  "VIII", "IX",
                                               "X",   "XI",   "XII", "XIII", "XIV", "XV", "XVI", "XVII", "XVIII"};
    for (s32 i = 0; i < 18; ++i) {
        char szKey[16];
        std::snprintf(szKey, sizeof(szKey), "ACCE%03d", static_cast<int>(115 + i));
        buki.push_back(TextEntry(szKey, std::string("Arena token ") + kRoman[i]));
        armsInfo.push_back(TextEntry(szKey, "Won in VS chapter " + std::to_string(i + 1) + "."));
    }
}

std::vector<u8> WriteDemoShaderPack()
{
    const std::vector<ShaderConstantArray> bones = {{"g_matBone", 16, 128}};
    ShaderContainerDesc d;
    d.vertexShaders = {Assembled(kVs2D),           Assembled(kVs2DColour),
                       Assembled(kVs2DTurned),     Assembled(kVs2DTurnedColour),
                       Assembled(kVsModel),        Assembled(kVsModelColour),
                       Assembled(kVsSkinned, bones), Assembled(kVsSkinnedColour, bones),
                       Assembled(kVsOutline),      Assembled(kVsOutline),
                       Assembled(kVsOutlineSkinned, bones), Assembled(kVsOutlineSkinned, bones)};
    d.pixelShaders = {Assembled(kPsTextured), Assembled(kPsColour), Assembled(kPsToon), Assembled(kPsOutline),
                      Assembled(kPsStageOne), Assembled(kPsFlat)};
    for (s32 i = 0; i < GAME_TECHNIQUE_COUNT; ++i) {
        s16 iVs = Listed(kTurnedTechniques, std::size(kTurnedTechniques), i) ||
                          Listed(kPlacedTechniques, std::size(kPlacedTechniques), i)
                      ? VS_2D_TURNED
                      : VS_2D;
        s16 iVsSkinned = iVs;
        s16 iPs = Listed(kColourTechniques, std::size(kColourTechniques), i) ? PS_COLOUR : PS_TEXTURED;
        s32 iKey = 0x10000 + i;  // no material's shader code
        // Model techniques set up the lighting as their materials apply: the
        // outline's colour and width among it (the default outline is white
        // and has no width).
        s16 iMaterialSetup = 0;
        switch (i) {
        case TECHNIQUE_MODEL_PLAIN:
        case TECHNIQUE_MODEL_SECOND:
            iVs = VS_MODEL;
            iVsSkinned = VS_SKINNED;
            iPs = PS_TEXTURED;
            iKey = i == TECHNIQUE_MODEL_PLAIN ? KmdShaderCode("NONE") : iKey;
            break;
        case TECHNIQUE_MODEL_TOON:
        case TECHNIQUE_TOON_MODE:
            iVs = VS_MODEL;
            iVsSkinned = VS_SKINNED;
            iPs = PS_TOON;
            iKey = i == TECHNIQUE_MODEL_TOON ? KmdShaderCode("TOON") : iKey;
            break;
        case TECHNIQUE_MODEL_STAGE_ONE:
        case TECHNIQUE_MODEL_FLAT:
            iVs = VS_MODEL;
            iVsSkinned = VS_SKINNED;
            iPs = i == TECHNIQUE_MODEL_FLAT ? PS_FLAT : PS_STAGE_ONE;
            iKey = KmdShaderCode(i == TECHNIQUE_MODEL_FLAT ? "FLAT" : "SCRN");
            break;
        case TECHNIQUE_OUTLINE:
        case TECHNIQUE_OUTLINE_RIM:
            iVs = VS_OUTLINE;
            iVsSkinned = VS_OUTLINE_SKINNED;
            iPs = PS_OUTLINE;
            break;
        default:
            break;
        }
        if (iVs >= VS_MODEL) {
            iMaterialSetup = MATERIAL_SETUP_LIGHTING;
        }
        d.techniques.push_back(MakeTechniqueDef(iVs, iVsSkinned, iPs, -1, -1, -1, iKey, 0, iMaterialSetup));
    }
    d.pixelShaderFlags = {0, 0, 0, 0, 0};
    return WriteShaderContainer(d);
}

namespace {

std::vector<u8> LogoArchive()
{
    CCatWriter w;
    w.File(CAT_SECTION_DATA, "STEP",
           WriteLogoSteps({{0, CalcNameHash("STUDIO"), 1, DEMO_LOGO_HOLD_SECONDS},
                           {0, CalcNameHash("ENGINE"), 1, DEMO_LOGO_HOLD_SECONDS},
                           {DEMO_LOGO_MOVIE_KIND, CalcNameHash("DEMO_LOGO"), 1, DEMO_LOGO_MOVIE_SECONDS}}));
    w.NameTable();
    return w.Build();
}

std::vector<u8> ContentAddText()
{
    CCatWriter w;
    w.File(CAT_SECTION_DATA, "ADDTEXT", WriteTextItem(TextEntry("wep_dlc01", "Festival blade")));
    w.File(CAT_SECTION_DATA, "ADDTEXT2", WriteTextItem(TextEntry("wep_dlc01", "A blade from the summer festival.")));
    w.NameTable();
    return w.Build();
}

}  // namespace

std::vector<u8> DemoFlagTable() { return WriteFlagTable(DemoFlagDefs()); }

std::vector<u8> DemoTowerSlot()
{
    std::vector<u8> flags = DemoFlagTable();
    BindFlagTable(flags.data(), flags.size());
    InitGameData(false);
    const auto H = [](const char* psz) { return CalcNameHash(psz); };
    // Every character's equipment as a new game gives it: the first of each
    // kind its form has in the tables (the second form has no weapon).
    const DemoEquipTables equip = DemoEquipment();
    const auto First = [](const auto& records, auto keyOf, u32 uChara) {
        for (const auto& r : records) {
            if (r.uCharaKey == uChara) {
                return keyOf(r);
            }
        }
        return 0u;
    };
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        CharaRecord* pRecord = GetCharaData(c);
        for (s32 iForm = 0; iForm < 2; ++iForm) {
            const u32 uChara = CharaFormKey(c, iForm == 1);
            FormRecord& form = pRecord->aForms[iForm];
            form.uWeaponKey = First(equip.weapons, [](const WeaponParam& r) { return r.uWeaponKey; }, uChara);
            form.uCostumeKey = First(equip.costumes, [](const CostumeParam& r) { return r.uCostumeKey; }, uChara);
            form.uBodyKey = First(equip.bodies, [](const BodyParam& r) { return r.uBodyKey; }, uChara);
        }
    }
    for (s32 c = 0; c < 2; ++c) {
        RaiseBestTowerFloor(c, DEMO_TOWER_SLOT_BEST_FLOOR);
    }
    // Tobias has climbed as far beside them, though the story has not yet
    // opened his transformation: a floor of medals gives his gauge its gift.
    RaiseBestTowerFloor(DEMO_TOWER_SLOT_THIRD_CLIMBER, DEMO_TOWER_SLOT_BEST_FLOOR);
    // The pair attacks the world map opens for the demo party after the story.
    for (const s32 c : {0, 1, 4, 5}) {
        GetCharaData(c)->uPairAttack = 1;
    }
    // The charm worn by the first character's human form: every fighter
    // counts as level 1, the rule under which the top floor gives its crown.
    GetCharaData(0)->aForms[0].auAccessoryKey[0] = H("ACCE009");
    SetFlag("SET_ACCE009", 0);
    // The story played as far as the road plays it in its first game: both
    // story quests cleared, the irregular quest and the dungeon open, the
    // skills and the news report the story opens, that report and the
    // capital's town event seen; the ending not yet reached.
    for (const char* pszFlag : {"q1_00", "Op_q1_00", "q1_01", "Op_q1_01", "Op_q2_05", "adv000_1", "Met", "Op_Story4",
                                "Op_SpSkill04", "n00_Skill_03", "g00_Skill_03", "n01_Skill_03", "g01_Skill_03",
                                "DUNGEON00", "Op_adv507_n00_02", DEMO_NEWS_SEEN_FLAG, "Visits", DEMO_CITY_LABEL}) {
        SetFlag(pszFlag, 1);
    }
    GetGameData()->fPlayTime = 5.0f * 60.0f * 60.0f * 60.0f;
    const std::vector<u8> slot = WriteSaveSlotFile(*GetGameData(), "Save Data  -50-\nThe tower: floor 49 next");
    InitGameData(false);
    ReleaseFlagTable();
    return slot;
}

std::vector<u8> DemoBootFileList()
{
    CFnameListWriter list;
    list.Group("BOOTSTRAP")
        .Entry({"FONT"}, "boot/font.cat")
        .Entry({"MAIN"}, "boot/main.cat")
        .Entry({"ACT"}, "boot/act.cat");
    list.Group("TEXT").Entry({"GAME"}, "text/game.cat").Entry({"JIMAKU"}, "text/jimaku.bin");
    list.Group("SCENARIO").Entry({"TABLE"}, "table/scenario.cat");
    // Every VS fighter's model, motions and costume (the party's two
    // characters and their second forms among them).
    CFnameListWriter& chara = list.Group("CHARA");
    for (s32 k = 0; k < DEMO_VS_FIGHTER_COUNT; ++k) {
        const std::string sChara = DemoFighterKey(k);
        chara.Entry({sChara, "h0"}, "chara/" + sChara + "_h0.cat")
            .Entry({sChara, "MOTION", "cmn"}, "chara/" + sChara + "_m0.cat");
    }
    chara.Entry({DEMO_BRUTE_KEY, "MODEL"}, std::string("chara/") + DEMO_BRUTE_KEY + "_h0.cat")
        .Entry({DEMO_BRUTE_KEY, "MOTION", "cmn"}, std::string("chara/") + DEMO_BRUTE_KEY + "_m0.cat")
        .Entry({DEMO_CASTER_KEY, "MODEL"}, std::string("chara/") + DEMO_CASTER_KEY + "_h0.cat")
        .Entry({DEMO_CASTER_KEY, "MOTION", "cmn"}, std::string("chara/") + DEMO_CASTER_KEY + "_m0.cat")
        .Entry({DEMO_BOSS_KEY, "MODEL"}, std::string("chara/") + DEMO_BOSS_KEY + "_h0.cat")
        .Entry({DEMO_BOSS_KEY, "MOTION", "cmn"}, std::string("chara/") + DEMO_BOSS_KEY + "_m0.cat")
        .Entry({DEMO_DEEP_BOSS_KEY, "MODEL"}, std::string("chara/") + DEMO_DEEP_BOSS_KEY + "_h0.cat")
        .Entry({DEMO_DEEP_BOSS_KEY, "MOTION", "cmn"}, std::string("chara/") + DEMO_DEEP_BOSS_KEY + "_m0.cat");
    CFnameListWriter& costume = list.Group("CHARACOS");
    for (s32 k = 0; k < DEMO_VS_FIGHTER_COUNT; ++k) {
        const std::string sChara = DemoFighterKey(k);
        costume.Entry({sChara, "c0"}, "chara/" + sChara + "_c0.cat");
    }
    // Every character's weapon pack, under the model key its weapons name
    // and the keys a VS opponent asks for by the difficulty ("w0".."w2").
    CFnameListWriter& weapons = list.Group("WEAPON");
    for (s32 c = 0; c < CHARA_COUNT; ++c) {
        const std::string sChara = DemoFighterKey(c);
        for (const char* pszModel : {"mdl_wep", "w0", "w1", "w2"}) {
            weapons.Entry({sChara, pszModel}, "weapon/wep_" + sChara + ".cat");
        }
    }
    list.Group("ITEM").Entry({"ITEM_COMMON"}, "item/item_com.cat");
    list.Group("LOGO")
        .Entry({"TABLE"}, "logo/logo.cat")
        .Entry({"TEXTURE", "STUDIO"}, "logo/studio.tex")
        .Entry({"TEXTURE", "ENGINE"}, "logo/engine.tex");
    return list.Build();
}

bool WriteBootDataSet(const std::string& sFolder, void (*pfnAddMainFiles)(CCatWriter*))
{
    char szKey[DLC_KEY_BYTES] = {};
    MakeDlcKey(1, szKey);
    const std::string sKey = szKey;

    CFnameListWriter content;
    content.Group("DLCADDTEXT").Entry({"ADDTEXT"}, sKey + "/addtext.cat");

    bool bOk = WriteFile(sFolder, "Fnames/boot.fnm", DemoBootFileList());
    bOk = bOk && WriteFile(sFolder, "shader/initLoad.cat", WriteDemoShaderPack());
    const std::vector<u8> font = FontPack();
    bOk = bOk && !font.empty() && WriteFile(sFolder, "boot/font.cat", font);
    bOk = bOk && WriteFile(sFolder, "boot/main.cat", BootMainPack(pfnAddMainFiles));
    bOk = bOk && WriteFile(sFolder, "text/game.cat", TextArchive());
    bOk = bOk && WriteFile(sFolder, "text/jimaku.bin", SubtitleFile());
    bOk = bOk && WriteFile(sFolder, "table/scenario.cat", ScenarioArchive());
    bOk = bOk && WriteFile(sFolder, "logo/logo.cat", LogoArchive());
    bOk = bOk && WriteFile(sFolder, "logo/studio.tex", StudioLogo());
    bOk = bOk && WriteFile(sFolder, "logo/engine.tex", EngineLogo());
    const std::string sContent = "dlc/" + sKey + "/";
    bOk = bOk && WriteFile(sFolder, sContent + sKey + ".fnm", content.Build());
    bOk = bOk && WriteFile(sFolder, sContent + sKey + ".ifo", WriteDlcInfo({{"Dlc_01"}, {"A summer festival set has been added."}}));
    bOk = bOk && WriteFile(sFolder, sContent + "addtext.cat", ContentAddText());
    return bOk;
}
