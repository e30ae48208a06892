// Shared set-up of the story scene tests: the story widget test bed, a flag
// table, fake outside services that log what the scene asks for (loads
// finish when the test says so, voices play while their callback holds a
// voice), and a scene whose packs are read from the data builder's images.
//
// Scenario language: the syntax table makes "{Cn:...}" command n; table 1
// speakers (Mia lip-syncs row 0, voice number 7), table 3 characters,
// table 8 backgrounds (Room = picture 12), table 16 Mia's expressions.
#pragma once

#include "data/data_fault.h"
#include "adv/ui/advui_fixture.h"
#include "system/cat/cat_fixture.h"

#include <memory>
#include <string>
#include <vector>

#include "adv/adv_scene.h"
#include "data/flag_store.h"
#include "data/flow_common.h"
#include "data/game_state.h"
#include "graphics/screen_fade.h"
#include "system/ctask.h"
#include "tools/csv_table_writer.h"
#include "tools/flag_table_writer.h"
#include "tools/script_pack_writer.h"

namespace advscene {

// Replaces the scene's outside services with static stubs and builds the scenario images a story
// scene test runs on. The stubs are reached through one table, so their state is static and
// shared: a test sets the flags and known cues, the scene calls through the table, and the log
// keeps the logged calls in order. AdvSceneTest installs the table before it makes the scene and
// clears the state on both sides of a test. Open then turns script bodies into packs, loads them
// and starts at L0, after which Frame moves the scene on one step at a time.
struct FakeServices {
    static inline std::vector<std::string> log;
    static inline bool bLoadFinished = true;
    static inline bool bScreenClosed = true;
    static inline f32 fCompletion = 0.0f;
    static inline std::set<std::string> known;  // cues that play ("bank/cue")
    static inline s32 iNextHandle = 10;

    static void Log(const std::string& s) { log.push_back(s); }
    static s32 RequestBank(CTask*, const char* p) { Log(std::string("request ") + p); return 0; }
    static s32 CreateBank(const char* p) { Log(std::string("create ") + p); return 0; }
    static void UnloadBank(const char* p) { Log(std::string("unload ") + p); }
    static bool LoadFinished() { return bLoadFinished; }
    static void StartScreen(s32 i) { Log("loading screen " + std::to_string(i)); }
    static void CloseScreen() { Log("close loading screen"); }
    static bool ScreenClosed() { return bScreenClosed; }
    static void FastLoad(bool b) { Log(b ? "fast on" : "fast off"); }
    static f32 Completion() { return fCompletion; }
    static void Unlock(s32 n) { Log("achievement " + std::to_string(n)); }
    static s32 Play(const std::string& what, const char* pszBank, const char* pszCue,
                    KORVEX::ISoundPlaybackCallback* pCb)
    {
        // A null bank is looked up as an empty name, giving the key "/cue"; the cue itself must
        // not be null.
        const std::string key = std::string(pszBank != nullptr ? pszBank : "") + "/" + pszCue;
        Log(what + " " + key);
        // A cue plays if listed under its bank or under "*", which spares a test the name of the
        // voice bank. An unlisted cue is still logged, but returns -1 with the callback untouched
        // and no handle used up.
        if (known.count(key) == 0 && known.count(std::string("*/") + pszCue) == 0) return -1;
        // Callback and caller get the same handle: the first play after Reset stores 10, returns
        // 10 and leaves 11 for the next.
        if (pCb != nullptr) pCb->nVoice = iNextHandle;
        return iNextHandle++;
    }
    static s32 Voice(const char* b, const char* c, KORVEX::ISoundPlaybackCallback* p) { return Play("voice", b, c, p); }
    static s32 Se(const char* b, const char* c, KORVEX::ISoundPlaybackCallback* p, s32) { return Play("se", b, c, p); }
    static s32 Bgm(const char* c, KORVEX::ISoundPlaybackCallback* p, s32) { return Play("bgm", "BGM", c, p); }
    static void Decide() { Log("decide"); }
    static void Cancel() { Log("cancel"); }
    static s32 Count(const std::string& s)
    {
        s32 n = 0;
        for (const std::string& l : log) n += l == s ? 1 : 0;
        return n;
    }
    // Static state outlives a fixture object, so without this one test's log and cues would reach
    // the next.
    static void Reset()
    {
        log.clear();
        bLoadFinished = true;
        bScreenClosed = true;
        fCompletion = 0.0f;
        known.clear();
        iNextHandle = 10;
    }
    // Filled by position, so the entries must keep the member order of AdvSceneServices. Functions
    // with the same signature, such as Decide and Cancel, could be swapped without a compile
    // error.
    static inline const AdvSceneServices table = {RequestBank, CreateBank,   UnloadBank, LoadFinished, StartScreen,
                                                  CloseScreen, ScreenClosed, FastLoad,   Completion,   Unlock,
                                                  Voice,       Se,           Bgm,        Decide,       Cancel};
};

// BEGIN is row 0, END row 1 and command n row n + 2, so "C6:" is row 8 and "C46:" the last, row
// 48. The colon belongs to the word, which keeps "C4:" from being a prefix of "C43:".
inline CsvRows CommandSyntax()
{
    CsvRows rows{{"BEGIN", "BEGIN"}, {"END", "END"}};
    for (s32 i = 0; i <= 46; ++i) rows.push_back({i == 0 ? "GAME" : "", ScriptSjis("C" + std::to_string(i) + ":")});
    return rows;
}

// The index in the vector is the table number, so a table must keep its place here.
inline std::vector<ScenarioTableDesc> SceneTables()
{
    std::vector<ScenarioTableDesc> t(17);
    t[0] = {"SYNTAX.CSV", CommandSyntax()};
    t[1] = {"SPEAKER.CSV", {{"Mia", "0", "-1", "7", "ACH_A"}, {"Rook", "-1", "-1", "-1", "ACH_B"}}};
    t[2] = {"KEY.CSV", {{"CHOICE", "yes", "1"}}};
    t[3] = {"CHARA.CSV", {{"Mia", "0"}, {"Rook", "1"}}};
    t[4] = {"MOB.CSV", {{"Crowd", "5"}}};
    t[7] = {"STILL.CSV", {{"StillA"}}};
    t[8] = {"BG.CSV", {{"Room", "12"}, {"Street", "14"}}};
    t[10] = {"COLOUR.CSV", {{"Red", "16711680"}}};
    t[11] = {"TEXTCOLOUR.CSV", {{"Default", "16777215"}}};
    t[12] = {"PLACE.CSV", {{"Left"}, {"Centre"}, {"Right"}}};
    t[13] = {"TRANS.CSV", {{"Cut"}, {"Slide"}}};
    t[16] = {"MIA.CSV", {{"Smile", "Stand", "Wave"}, {"Frown", "Sit", "Nod"}}};
    for (size_t i = 0; i < t.size(); ++i) {
        // Gaps such as 5 and 6 get a one-cell table named after their index (T5.CSV); leaving them
        // out would shift the numbers of later tables.
        if (t[i].name.empty()) t[i] = {"T" + std::to_string(i) + ".CSV", {{"-"}}};
    }
    return t;
}

// Owns the scene and the bytes of its images. A test that opens a scene more than once calls Term
// and clears m_bSceneOpen in between, so that TearDown does not end the same scene twice.
class AdvSceneTest : public advui::AdvUiTest {
protected:
    void SetUp() override
    {
        AdvUiTest::SetUp();
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) {
            // Detached first, so that the memory cleared next is the store in use from here on.
            AttachFlagStore(i, nullptr);
            std::memset(GetFlagStore(i), 0, sizeof(FlagStore));
        }
        // Kept in a member because the table is bound by pointer and size and stays bound until
        // TearDown releases it.
        m_flags = WriteFlagTable({{FLAG_KIND_BIT, FLAG_SCOPE_WORK, "Met"},
                                  {FLAG_KIND_BIT, FLAG_SCOPE_WORK, "Ending"},
                                  {FLAG_KIND_BIT, FLAG_SCOPE_WORK, "L0"}});
        BindFlagTable(m_flags.data(), m_flags.size());
        FakeServices::Reset();
        ResetDataFaults();
        SetAdvSceneServices(&FakeServices::table);
        InitFadeSystem();
        SetGameMode(GAME_MODE_STORY);
        SetSceneScriptFile(0);
        SetSceneStartLabel("");
        m_pScene = std::make_unique<CAdvScript>();
    }
    void TearDown() override
    {
        // The task tree goes first, while the scene, services and flag table its tasks may use
        // still exist.
        if (m_pRoot != nullptr) {
            m_pRoot->KillTree();
            m_pRoot = nullptr;
        }
        // Only a scene that OpenWith initialised is ended here; the task tests never call it, so
        // for them the flag stays false.
        if (m_bSceneOpen) m_pScene->Term();
        m_pScene.reset();
        SetAdvScript(nullptr);
        SetAdvSceneServices(nullptr);
        ReleaseFadeSystem();
        ReleaseFlagTable();
        for (s32 i = 0; i < FLAG_SCOPE_COUNT; ++i) AttachFlagStore(i, nullptr);
        FakeServices::Reset();
        ResetDataFaults();
        AdvUiTest::TearDown();
    }

    // Script bodies of labels "L0", "L1", ... between BEGIN and END (markup).
    static std::vector<SceneScriptDesc> Scripts(const std::vector<std::string>& bodies)
    {
        std::vector<SceneScriptDesc> out;
        for (size_t i = 0; i < bodies.size(); ++i) {
            // A second body "{C6:0}" becomes label L1 with the text "{BEGIN}{C6:0}{END}".
            out.push_back({"L" + std::to_string(i), ScriptSjis("{BEGIN}" + bodies[i] + "{END}")});
        }
        return out;
    }

    // Reads the packs into a scene's pack records as the loader would.
    void LoadPacks(CAdvScript& s, const std::vector<SceneScriptDesc>& scripts,
                   const std::vector<ScenarioTableDesc>& tables)
    {
        m_script = WriteAdvScriptPack(scripts);
        m_csv = WriteScriptCsvPack(tables);
        // An empty list stands for a pack that did not load.
        if (!scripts.empty()) {
            ASSERT_EQ(LoadImage(s.cAssets.GetAssetInfo(ADV_SCRIPT_PACK), GetGameMem()->GetPool(ADV_SCRIPT_POOL), m_script), 0);
        }
        if (!tables.empty()) {
            ASSERT_EQ(LoadImage(s.cAssets.GetAssetInfo(ADV_CSV_PACK), GetGameMem()->GetPool(ADV_CSV_POOL), m_csv), 0);
        }
        // The interface pack has no empty case: a scene with a damaged scenario still gets its
        // widgets.
        ASSERT_EQ(LoadImage(s.cUi.GetAdvUiPack(), GetGameMem()->GetPool(ADV_UI_POOL),
                            WriteUiPackage(AdvUiElements(advui::IN_FRAMES))),
                  0);
    }

    // Init, the packs, set-up and the start at label L0, records made.
    void Open(const std::vector<std::string>& bodies, bool bFadeOut = false)
    {
        OpenWith(Scripts(bodies), SceneTables(), "L0", bFadeOut);
    }
    void OpenWith(const std::vector<SceneScriptDesc>& scripts, const std::vector<ScenarioTableDesc>& tables,
                  const char* pszLabel, bool bFadeOut = false)
    {
        CAdvScript& s = *m_pScene;
        s.Init();
        // Set before the packs go in, so that TearDown ends the scene even if a load fails.
        m_bSceneOpen = true;
        LoadPacks(s, scripts, tables);
        // Set-up works on the packs just loaded, and a label can be started only after it.
        s.SetupScenario();
        s.StartAtLabel(pszLabel, bFadeOut, false);
        s.Reset();
        s.CreateCharacters();
        s.CreateBackgrounds();
        s.CreateMobs();
    }

    // One frame of the runner: the animation step, then the update.
    s32 Frame(u32 uTrigger = 0)
    {
        // Released again after Update, so a trigger lasts one frame; to hold a button, a test
        // passes it in each frame.
        Press(uTrigger);
        m_pScene->Animate();
        const s32 r = m_pScene->Update();
        Press(0);
        return r;
    }
    // Frames until a result other than 0 (at most iLimit frames); 0 when none came.
    s32 RunUntilResult(s32 iLimit = 600)
    {
        for (s32 i = 0; i < iLimit; ++i) {
            const s32 r = Frame();
            if (r != 0) return r;
        }
        return 0;
    }
    static void Press(u32 uTrigger)
    {
        PadInput& pad = *GetCurrentPadInput();
        pad.uTrigger = uTrigger;
        pad.uRepeat = uTrigger;
        pad.uHold = uTrigger;
    }

    std::unique_ptr<CAdvScript> m_pScene;
    bool m_bSceneOpen = false;
    // Null in tests that drive the scene directly; a task test puts its root here for TearDown to
    // kill.
    CTask* m_pRoot = nullptr;
    std::vector<u8> m_flags, m_script, m_csv;
};

}  // namespace advscene
