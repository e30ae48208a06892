// Readers of the game layers above the data layer: the attack, action and
// AI files, the mouse-rectangle file, the stage's height grid and collision
// meshes, lip-sync envelopes, effect files, voice tables, the settings block
// of the system file and the ini reader; each followed by the walks and
// lookups the game makes over what was accepted.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "actor/atk_data.h"
#include "base/byte_view.h"
#include "data/config_data.h"
#include "effect/runtime/bm3_binding.h"
#include "effect/runtime/bm3_file.h"
#include "effect/runtime/bm3_root.h"
#include "fuzz_target.h"
#include "platform/ini_file.h"
#include "portrait/lipsync_list.h"
#include "sound/voice_table.h"
#include "stage/cheightgrid.h"
#include "stage/ctouchpolymgr.h"
#include "system/cmemory.h"
#include "system/save_file.h"
#include "tools/atk_data_writer.h"
#include "tools/effect_file_writer.h"
#include "tools/height_grid_writer.h"
#include "tools/lipsync_writer.h"
#include "tools/mouse_rect_writer.h"
#include "ui/tutorial.h"
#include "tools/touch_mesh_writer.h"
#include "tools/voice_table_writer.h"
#include "ui/mouse_rect.h"

namespace {

// The version word, then the bytes that follow it, as the loaders split a file.
bool SplitVersion(const FuzzBytes& file, s32* pnVersion, ByteView* pBody)
{
    // Shared first step of the attack, action and AI runs. A file too short for the version word
    // fails here and leaves pBody untouched; offsets that the table readers work with then count
    // from the body, not from the file start.
    const ByteView view(file.data(), file.size());
    if (!view.Read(0, pnVersion)) {
        return false;
    }
    *pBody = view.From(sizeof(s32));
    return true;
}

// Reads the cue sets byte by byte but takes just the number of cue and voice cue names. The attack
// and action runs both use it on the sound part of their tables.
u32 SumSoundTables(const CAtkSoundTables& t)
{
    u32 uSum = 0;
    for (size_t i = 0; i < t.cueSets.size(); ++i) {
        uSum += Sum(&t.cueSets[i], sizeof(t.cueSets[i]));
    }
    return uSum + static_cast<u32>(t.cues.size() + t.voiceCues.size());
}

bool RunAttackFile(const u8* pData, size_t uSize)
{
    const FuzzBytes file = FuzzCopy(pData, uSize);
    s32 nVersion = 0;
    ByteView body;
    if (!SplitVersion(file, &nVersion, &body)) {
        return false;
    }
    // The tables are kept on the heap, so their size does not weigh on the stack, and each return
    // path frees them.
    auto combo = std::make_unique<CAtkComboTable>();
    auto data = std::make_unique<CAtkData>();
    size_t uNext = 0;
    // The order matters: ReadComboTable sets uNext, the offset in the body where the attack data
    // begins. The short circuit keeps ReadAtkData from running on an offset that a failed combo
    // read did not settle.
    if (!ReadComboTable(nVersion, body, combo.get(), &uNext) ||
        !ReadAtkData(nVersion, body.From(uNext), data.get(), 1, nullptr)) {
        return false;
    }
    u32 uSum = SumSoundTables(data->sound);
    // The walk dereferences each entry without a null test, so it relies on GetEntry giving an
    // entry for each index below GetEntryCount.
    for (s32 i = 0; i < data->GetEntryCount(); ++i) {
        const AtkActionEntry* pEntry = data->GetEntry(i);
        for (const AtkHitRow& row : pEntry->hitRows) {
            uSum += Sum(&row, sizeof(row));
        }
        for (const AtkShotRow& row : pEntry->shotRows) {
            uSum += Sum(&row, sizeof(row));
        }
        for (const AtkFrameEvent& ev : pEntry->frameEvents) {
            uSum += Sum(&ev, sizeof(ev));
        }
    }
    (void)uSum;
    return true;
}

std::vector<FuzzBytes> AttackFileSeeds()
{
    AtkFileSpec spec;
    spec.combo[0].resize(2);
    spec.combo[0][0][0].nCode = 7;
    spec.sound.cues = {"swing", "hit"};
    spec.sound.sets.resize(1);
    spec.entries.resize(2);
    // One entry gets hit rows and the other a frame event, so each list is seen both filled and
    // empty.
    spec.entries[0].hitRows.resize(2);
    spec.entries[1].frameEvents.resize(1);
    // Copied after the spec is filled, so both versions carry the same content and differ just in
    // the version number.
    AtkFileSpec old = spec;
    old.nVersion = 102;
    return {BuildAttackFile(spec), BuildAttackFile(old), BuildDemoCommonAttackFile()};
}

bool RunActionFile(const u8* pData, size_t uSize)
{
    const FuzzBytes file = FuzzCopy(pData, uSize);
    s32 nVersion = 0;
    ByteView body;
    if (!SplitVersion(file, &nVersion, &body)) {
        return false;
    }
    auto table = std::make_unique<CActionTable>();
    if (!ReadActionTable(nVersion, body, table.get(), 0x1234, nullptr)) {
        return false;
    }
    u32 uSum = SumSoundTables(table->sound);
    f32 fFrames = 0.0f;
    // Walks the full fixed row count, not the number of rows in the file. The first seed writes
    // three rows, yet GetEvents must give a usable record for the remaining ones too.
    for (s32 i = 0; i < ACTION_ROW_COUNT; ++i) {
        fFrames += table->GetLoopBackFrame(i) + table->GetEndFrame(i);
        const ActionEventRecord* pEvents = table->GetEvents(i);
        for (s32 l = 0; l < ACTION_EVENT_LIST_COUNT; ++l) {
            for (s32 n = 0; n < pEvents->GetCount(l); ++n) {
                // Records differ in size from list to list, so the list index l has to choose both
                // the record and the number of bytes read from it.
                uSum += Sum(pEvents->GetRecord(l, n), size_t(kActionEventRecordSize[l]));
            }
        }
        for (const ActionSoundRefs& refs : pEvents->soundRefs) {
            for (const CAtkCueSet* pSet : refs.apCueSet) {
                // A null pointer stands for a reference without a cue set and adds nothing.
                uSum += pSet != nullptr ? Sum(pSet, sizeof(*pSet)) : 0;
            }
        }
    }
    (void)uSum;
    (void)fFrames;
    return true;
}

std::vector<FuzzBytes> ActionFileSeeds()
{
    ActionFileSpec spec;
    spec.sound.cues = {"step"};
    spec.sound.voiceCues = {"v_attack"};
    spec.motionLists[0] = {11, 12};
    spec.rows.resize(3);
    ActionEventSpec events;
    // Fills list 0 with two whole records; the length is a multiple of that list's record size so
    // that no partial record is written.
    events.lists[0].assign(size_t(kActionEventRecordSize[0]) * 2, 1);
    spec.events.emplace_back(1, events);
    // The older-version seed drops the events but keeps the sounds, motion list and rows of the
    // first.
    ActionFileSpec older = spec;
    older.nVersion = 106;
    older.events.clear();
    return {BuildActionFile(spec), BuildActionFile(older)};
}

bool RunAiFile(const u8* pData, size_t uSize)
{
    const FuzzBytes file = FuzzCopy(pData, uSize);
    s32 nVersion = 0;
    ByteView body;
    if (!SplitVersion(file, &nVersion, &body)) {
        return false;
    }
    auto table = std::make_unique<CAiTable>();
    size_t uNext = 0;
    // A file of another version is reported as refused even when ReadAiTable accepts it, and its
    // rows are not read.
    if (!ReadAiTable(nVersion, body, table.get(), &uNext) || nVersion != AI_VERSION) {
        return false;
    }
    const u32 uSum = Sum(table->aaAction, size_t(table->nActionCount) * AI_ACTION_ROW_BYTES);
    (void)uSum;
    // Holds the reader to its own limits: a count of zero is allowed, as is exactly
    // AI_ACTION_ROW_MAX.
    return table->nActionCount >= 0 && table->nActionCount <= AI_ACTION_ROW_MAX;
}

std::vector<FuzzBytes> AiFileSeeds()
{
    // One file has three default actions and the other has none, which covers the lower end of the
    // count range.
    AiFileSpec spec;
    spec.actions.resize(3);
    AiFileSpec none;
    return {BuildAiFile(spec), BuildAiFile(none)};
}

bool RunMouseRects(const u8* pData, size_t uSize)
{
    const FuzzBytes file = FuzzCopy(pData, uSize);
    // The table is a shared object that outlives this input, so it is reset first to clear what an
    // earlier input bound.
    CMouseRectTable& table = GetMouseRectTable();
    table.Reset();
    table.BindImage(file.data(), file.size());
    // Zero means ready here, so the result must be compared with 0 and not used as a plain truth
    // value.
    const bool bReady = table.IsReady() == 0;
    u32 uSum = 0;
    // The list mixes names found in the seeds with an empty one and a one-letter one. HitHover
    // below is given its length as a literal 7, so adding or removing a name means changing that
    // number as well.
    static const char* const kNames[] = {"sel2_yes", "sel2_no", "list_01", "list_bar", "page_l", "", "x"};
    // Runs from one below the first group to one past the last, so each lookup also meets an index
    // outside the range on either side.
    for (s32 g = -1; g <= MOUSE_RECT_GROUPS; ++g) {
        for (const char* pszName : kNames) {
            if (const MouseRectRecord* pRect = table.FindRect(g, pszName)) {
                uSum += Sum(pRect, sizeof(*pRect));
            }
        }
        const s32 iCount = table.GetRectCount(g);
        MouseRectHit hits[MOUSE_RECT_QUERY_MAX];
        table.HitHover(g, kNames, 7, hits);
        uSum += static_cast<u32>(iCount);
    }
    // Unbinds the table while the file copy still exists; the copy is freed on return, and the
    // shared table must not keep a view of it.
    table.Reset();
    (void)uSum;
    return bReady;
}

// Tutorial page texts (game texts from the data): split on the page escape
// into the fixed buffer and page table; zero bytes separate text entries.
bool RunTutorialText(const u8* pData, size_t uSize)
{
    FuzzBytes text = FuzzCopy(pData, uSize);
    // The input need not end in a zero byte. This one bounds strlen and AddPageText for the last
    // entry.
    text.push_back(0);
    TutorialControllerA controller;
    // The bound is uSize, not the size of the copy, so the added terminator does not count as an
    // entry. For the second seed, "one" starts at 0, its zero byte is at 3 and the next entry
    // starts at 4. Two zero bytes in a row give an empty entry.
    for (size_t i = 0; i < uSize;) {
        const char* pszEntry = reinterpret_cast<const char*>(text.data() + i);
        controller.AddPageText(pszEntry);
        i += std::strlen(pszEntry) + 1;
    }
    u32 uSum = 0;
    for (s32 p = 0; p < controller.GetTextPageCount(); ++p) {
        uSum += static_cast<u32>(std::strlen(controller.GetTextPage(p)));
    }
    (void)uSum;
    // An empty input holds no text entry.
    return uSize > 0 && controller.GetBytesUsed() <= TUTORIAL_TEXT_BYTES &&
           controller.GetTextPageCount() <= TUTORIAL_MAX_PAGES;
}

std::vector<FuzzBytes> TutorialTextSeeds()
{
    // The doubled backslash puts the two characters backslash and p into the text, which is the
    // page escape, here followed by a CR LF pair.
    const std::string a = "Move.\\p\r\nAttack.";
    std::string b = "one";
    // The zero byte is pushed by hand because building the string from one literal would stop at
    // an embedded zero.
    b.push_back('\0');
    b += "two\\pthree";
    return {FuzzBytes(a.begin(), a.end()), FuzzBytes(b.begin(), b.end())};
}

std::vector<FuzzBytes> MouseRectSeeds()
{
    // Fourteen groups with just the first and last filled, so empty groups lie between them. The
    // names in group 13 are ones RunMouseRects looks up, while those in group 0 are not in its
    // list.
    std::vector<std::vector<MouseRectDesc>> groups(14);
    groups[0] = {{"Top_Story", 100, 200, 300, 40, 0, 0}, {"Top_Exit", 100, 260, 300, 40, 1, 2}};
    groups[13] = {{"sel2_yes", 480, 540, 400, 200, 1, 1}, {"sel2_no", 1440, 540, 400, 200, 1, 1}};
    return {WriteMouseRectFile(groups), WriteMouseRectFile(DemoMouseRectGroups())};
}

bool RunHeightGrid(const u8* pData, size_t uSize)
{
    // The size is narrowed to u32 for Read below; without this test a size of 0x100000001 would
    // turn into 1.
    if (uSize > 0xFFFFFFFFu) return false;
    const FuzzBytes block = FuzzCopy(pData, uSize);
    CHeightGrid grid;
    // Read succeeding is not taken as enough: the lookups below need a grid that is also bound.
    if (!grid.Read(block.data(), static_cast<u32>(block.size())) || !grid.IsBound()) {
        return false;
    }
    f32 fSum = 0.0f;
    // Samples 81 points. GetHeight is asked from x -150 to 150 and z -164 to 164 at a height of
    // 500, while LookUp stays within 12 units of the origin.
    for (s32 x = -4; x <= 4; ++x) {
        for (s32 z = -4; z <= 4; ++z) {
            u32 uAttribute = 0;
            const f32 fHeight = grid.GetHeight(Vector4(x * 37.5f, 500.0f, z * 41.0f, 1.0f), &uAttribute);
            // Hugely negative heights are left out of the sum, and so is a NaN, because the
            // comparison is false for it.
            fSum += fHeight > -1e30f ? fHeight : 0.0f;
            grid.LookUp(x * 3.0f, 0.0f, z * 3.0f);
        }
    }
    (void)fSum;
    return true;
}

std::vector<FuzzBytes> HeightGridSeeds()
{
    CHeightGridWriter w(TitGridHeader{1.0f, -100.0f, -100.0f, -100.0f, 10.0f, 1000.0f, 10.0f, 0});
    const s32 l = w.AddLayer(-100.0f, -100.0f, 20, 20);
    w.Fill(l, 12, 1);
    // Set after Fill, which would otherwise overwrite this one differing cell.
    w.SetCell(l, 3, 4, 200, 2);
    // A second, smaller layer starts inside the first and is filled with a much larger value, so
    // the lookups have layers to choose between.
    const s32 l2 = w.AddLayer(-50.0f, -50.0f, 4, 4);
    w.Fill(l2, 500, 3);
    return {w.Build()};
}

// The collision registry lives in the arena for the input's lifetime.
class CTouchScope {
public:
    // The arena has to be up before the manager's Init is tried. If either step fails, m_bReady
    // ends up false, while m_bArena still records whether there is an arena to give back.
    CTouchScope() : m_bArena(InitMemoryArena()) { m_bReady = m_bArena && GetTouchPolyMgr()->Init(2); }
    // Undoes the constructor in reverse: the registry lives in the arena, so Term has to run
    // before the arena goes. A failed Init skips Term but still returns the arena.
    ~CTouchScope()
    {
        if (m_bReady) GetTouchPolyMgr()->Term();
        if (m_bArena) TermMemoryArena();
    }
    bool IsReady() const { return m_bReady; }

private:
    bool m_bArena;
    bool m_bReady = false;
};

bool RunTouchMesh(const u8* pData, size_t uSize)
{
    if (uSize > 0xFFFFFFFFu) return false;
    // Declared before the block copy, so it is destroyed after it: the manager's Term runs when
    // the input bytes are already gone.
    CTouchScope scope;
    if (!scope.IsReady()) return false;
    const FuzzBytes block = FuzzCopy(pData, uSize);
    CTouchPolyMgr* pMgr = GetTouchPolyMgr();
    const s32 iId = pMgr->Register(block.data(), static_cast<u32>(block.size()));
    // A negative id means the mesh was refused; 0 is a valid id.
    if (iId < 0) {
        return false;
    }
    // Seven vertical segments along a diagonal, x from -180 to 180 and z from -135 to 135. All of
    // them cross the floor seed, whose quad lies at height 0 and reaches 300 units each way.
    for (s32 x = -3; x <= 3; ++x) {
        const Vector4 top(x * 60.0f, 200.0f, x * 45.0f, 1.0f);
        const Vector4 bottom(x * 60.0f, -200.0f, x * 45.0f, 1.0f);
        CHitInfo hit;
        pMgr->TestGround(&hit, top, bottom, iId);
        // The ceiling test takes the same segment with its ends swapped, going upwards.
        pMgr->TestCeiling(&hit, bottom, top, iId);
        // Sweeps along x at height 10 with z from -150 to 150. The wall seed stands at x = 100,
        // from -50 to 150 in height and from -200 to 200 in z, so each sweep crosses it.
        pMgr->TestWall(&hit, Vector4(-500.0f, 10.0f, x * 50.0f, 1.0f), Vector4(500.0f, 10.0f, x * 50.0f, 1.0f),
                       20.0f, iId, 0, false);
        CHitInfo list[8];
        pMgr->CollectGroundBoth(list, 8, top, iId);
    }
    // Empties the registry while the block copy is still alive, since the block is freed before
    // the scope's Term runs.
    pMgr->UnregisterAll();
    return true;
}

std::vector<FuzzBytes> TouchMeshSeeds()
{
    CTouchMeshWriter floor(-400.0f, -400.0f, 16, 16, 50.0f);
    floor.AddQuad({-300, 0, -300}, {300, 0, -300}, {300, 0, 300}, {-300, 0, 300}, 0);
    CTouchMeshWriter wall(-400.0f, -400.0f, 8, 8, 100.0f);
    // An upright quad, joined by a level triangle at height 80, so one mesh holds surfaces of both
    // directions.
    wall.AddQuad({100, -50, -200}, {100, -50, 200}, {100, 150, 200}, {100, 150, -200}, 2);
    wall.AddTriangle({-100, 80, -100}, {100, 80, -100}, {0, 80, 100}, 4);
    return {floor.Build(), wall.Build()};
}

bool RunLipSyncEnvelope(const u8* pData, size_t uSize)
{
    if (uSize > 0xFFFFFFFFu) return false;
    const FuzzBytes block = FuzzCopy(pData, uSize);
    FaceHostLipSyncClip clip{};
    if (!LipSyncReadEnvelope(block.data(), static_cast<u32>(block.size()), &clip)) {
        return false;
    }
    const u32 uSum = Sum(clip.pSamples, size_t(clip.nSampleCount));
    (void)uSum;
    // An envelope that reads well but holds no samples is reported as refused.
    return clip.nSampleCount > 0;
}

std::vector<FuzzBytes> LipSyncEnvelopeSeeds()
{
    LipSyncEnvelopeDesc talk;
    talk.samples = MakeTalkSamples(90, 7);
    LipSyncEnvelopeDesc one;
    // The smallest envelope that still counts as accepted: a single sample.
    one.nSampleRate = 30;
    one.samples = {0x81};
    return {WriteLipSyncEnvelope(talk), WriteLipSyncEnvelope(one)};
}

bool RunEffectFile(const u8* pData, size_t uSize)
{
    const FuzzBytes image = FuzzCopy(pData, uSize);
    CBm3File file(image.data(), image.size());
    // Validity is tested first and Relocate runs next; the node walks below depend on both having
    // succeeded.
    if (!file.IsValid() || !file.Relocate()) {
        return false;
    }
    u32 uSum = 0;
    for (u32 i = 0; i < file.GetNodeCount(); ++i) {
        const Bm3FileNode* pNode = file.GetNode(i);
        uSum += Sum(pNode->pRecord, pNode->uRecordSize);
        // The loop ends at the first null child, so children are expected at consecutive indexes
        // from 0.
        for (u32 c = 0; const Bm3FileNode* pChild = file.GetChild(pNode, c); ++c) {
            uSum += pChild->uDepth;
        }
        // Tries each 8-byte slot that fits whole in the record, at most eight of them; a 20-byte
        // record gives offsets 0 and 8. A slot is asked for both as a name and as an array
        // whatever it holds, so both lookups have to turn down slots of another kind.
        for (u32 uSlot = 0; uSlot + 8 <= pNode->uRecordSize && uSlot < 64; uSlot += 8) {
            if (const char* pszName = file.GetNodeName(pNode, uSlot)) {
                uSum += static_cast<u32>(std::strlen(pszName));
            }
            const Bm3ArrayRef array = file.GetNodeArray(pNode, uSlot, 4);
            uSum += Sum(array.pFirst, size_t(array.uCount) * 4);
        }
    }
    // The instance root's two build passes over the accepted tree.
    auto pBinding = std::make_unique<Bm3EffectBinding>();
    // The block starts zeroed, then its two lists are set up ahead of the root. The binding is
    // pointed at the block and the file before it is handed to the create context.
    Bm3WorkBlock work{};
    Bm3ListInit(&work.fileList);
    Bm3ListInit(&work.resourceList);
    Bm3RootInit(&work.root, &file);
    pBinding->pWork = &work;
    pBinding->root.pFile = &file;
    auto pContext = std::make_unique<Bm3CreateContext>();
    Bm3InitCreateContext(pContext.get(), pBinding.get(), 1);
    uSum += Bm3NodeCountNodes(&file, file.GetRootNode());
    // The first pass measures without building. A negative result means the tree cannot be built,
    // and the second pass is then skipped; uRenderExtra is read from the context after this call.
    const s64 iBytes = Bm3RootMeasure(&work.root, file.GetRootNode(), pContext.get());
    // A tree that needs more than a fuzz run should hold is only measured.
    if (iBytes >= 0 && static_cast<u64>(iBytes) + pContext->uRenderExtra <= (u64{16} << 20)) {
        // The limit of 16 MiB covers both areas together. The 16 spare bytes keep the block from
        // being empty when the measured size is zero.
        std::vector<u8> block(static_cast<size_t>(iBytes + pContext->uRenderExtra) + 16);
        // The sizes given here are those of the measuring pass, and the create pass has to stay
        // within them.
        Bm3SetCreateAreas(pContext.get(), block.data(), static_cast<u64>(iBytes), pContext->uRenderExtra);
        Bm3RootCreate(&work.root, file.GetRootNode(), pContext.get());
        uSum += static_cast<u32>(Bm3RootIsDone(&work.root));
        // Released inside this scope because the block that was handed out as the build area is
        // freed at the closing brace.
        Bm3RootRelease(&work.root);
    }
    (void)uSum;
    return file.GetRootNode() != nullptr;
}

std::vector<FuzzBytes> EffectFileSeeds()
{
    Bm3FileDesc flat;
    flat.root = Bm3NodeDesc(BM3_NODE_GENERATOR);
    Bm3FileDesc tree;
    tree.uDuration = 100;
    tree.names[0] = {"spark", "smoke"};
    Bm3ParamDesc param;
    param.name = "scale";
    param.uKind = 1;
    param.uInline = 3;
    tree.params = {param};
    tree.root = Bm3NodeDesc(BM3_NODE_GENERATOR);
    // The reference is used for the grandchild before the root gets its second child; keep that
    // order, as adding to the root could move the children it stores. The result is four nodes,
    // three levels deep.
    Bm3NodeDesc& child = tree.root.AddChild(BM3_NODE_GENERATOR);
    child.AddChild(BM3_NODE_GENERATOR);
    tree.root.AddChild(BM3_NODE_GENERATOR);
    Bm3FileDesc modules;
    modules.root.AddChild(BM3_NODE_GRAVITY);
    modules.root.AddChild(BM3_NODE_QUAD);
    return {WriteBm3File(flat), WriteBm3File(tree), WriteBm3File(modules)};
}

bool RunVoiceTable(const u8* pData, size_t uSize)
{
    const FuzzBytes file = FuzzCopy(pData, uSize);
    VoiceTables tables;
    if (!ReadVoiceTable(ByteView(file.data(), file.size()), &tables)) {
        return false;
    }
    u32 uSum = 0;
    for (const VoiceTables::Key& key : tables.keys) {
        for (const VoiceGroup& group : key.aGroup) {
            uSum += Sum(&group, sizeof(group));
        }
        for (const std::vector<u16>& row : key.rows) {
            // The length is passed in bytes, so the element count is multiplied by the element
            // size, here and for the keyed table below.
            uSum += Sum(row.data(), row.size() * sizeof(u16));
        }
    }
    uSum += Sum(tables.keyed.data(), tables.keyed.size() * sizeof(s16));
    (void)uSum;
    return tables.bLoaded;
}

std::vector<FuzzBytes> VoiceTableSeeds()
{
    CVoiceTableWriter w;
    w.Line(0, 0, 5).Keyed(1, 2, 3).Dialog(0, 9, 4, {1, 2, 3}).Sequence({7, 8, 9}).Announce(0, 11);
    w.Key(0xABCD, {1, 2, 3}, {{0, {0, 1}}, {2, {2}}});
    // A writer with nothing added gives the table with no lines at all.
    CVoiceTableWriter empty;
    return {w.Build(), empty.Build()};
}

// The settings block of the system file after a load: every value held to
// its setter's rule, whatever the file held.
bool RunSystemSettings(const u8* pData, size_t uSize)
{
    // The copy below fills a whole ConfigData, so shorter inputs are refused; bytes beyond its
    // size are ignored.
    if (uSize < sizeof(ConfigData)) {
        return false;
    }
    const FuzzBytes block = FuzzCopy(pData, uSize);
    ConfigData saved;
    // The settings are global. They are put aside here and put back before returning, so one input
    // does not affect the next.
    CopyConfigData(&saved);
    ConfigData loaded;
    std::memcpy(&loaded, block.data(), sizeof(loaded));
    RestoreConfigData(&loaded);
    // Has to follow the restore, which puts the input's raw values in place; this call then brings
    // them into range.
    HoldConfigToRanges();
    // Read before the saved settings return, or it would test those instead. The result rests on
    // this one volume step lying between 0 and 4, both included.
    const bool bHeld = GetVolumeStep0() >= 0 && GetVolumeStep0() <= 4;
    RestoreConfigData(&saved);
    return bHeld;
}

std::vector<FuzzBytes> SystemSettingsSeeds()
{
    // Starts from the defaults so that the seed does not depend on what ran earlier. The live
    // settings stay at the defaults afterwards.
    SetDefaultConfig();
    ConfigData data;
    CopyConfigData(&data);
    FuzzBytes bytes(sizeof(data));
    std::memcpy(bytes.data(), &data, sizeof(data));
    return {bytes};
}

bool RunSaveHeader(const u8* pData, size_t uSize)
{
    const FuzzBytes block = FuzzCopy(pData, uSize);
    SaveHeader header;
    if (!DecodeSaveHeader(ByteView(block.data(), block.size()), &header)) {
        return false;
    }
    // A string shorter than its array has its terminator inside it, so this checks that the
    // decoder left both texts terminated.
    return std::strlen(header.szTitle) < sizeof(header.szTitle) &&
           std::strlen(header.szDescription) < sizeof(header.szDescription);
}

std::vector<FuzzBytes> SaveHeaderSeeds()
{
    SaveHeader header{};
    std::snprintf(header.szTitle, sizeof(header.szTitle), "%s", "System data");
    std::snprintf(header.szDescription, sizeof(header.szDescription), "%s", "line one\nline two");
    header.uPayloadLength = 436;
    header.uFlag = 1;
    // The block is the header alone, though its length field announces a payload of 436 bytes.
    FuzzBytes block(SAVE_HEADER_BYTES);
    EncodeSaveHeader(header, block.data());
    return {block};
}

bool RunIni(const u8* pData, size_t uSize)
{
    // The reader opens a file by name, as the game reads its settings file.
    static const std::string s_path =
        (std::filesystem::temp_directory_path() / ("orv_fuzz_ini_" + std::to_string(getpid()) + ".ini")).string();
    // The process id in the path keeps parallel runs apart, and the path is built once per
    // process. Opening for binary writing drops the previous input and keeps line ends as they
    // are.
    if (FILE* pFile = std::fopen(s_path.c_str(), "wb")) {
        // An empty input still leaves an empty file to read, without passing its pointer to
        // fwrite.
        if (uSize > 0) std::fwrite(pData, 1, uSize, pFile);
        std::fclose(pFile);
    } else {
        return false;
    }
    // The seed writes [sound] and VOLUME, so the Sound and Volume pair finds them only if names
    // are matched without regard to case. The last two pairs ask with empty names.
    static const char* const kKeys[][2] = {{"Display", "Width"}, {"Display", "FullScreen"}, {"Sound", "Volume"},
                                           {"", ""}, {"Display", ""}};
    bool bFound = false;
    for (const auto& key : kKeys) {
        char szValue[32];
        const u32 uCopied = plat::ReadIniString(s_path.c_str(), key[0], key[1], "-", szValue, sizeof(szValue));
        // The returned length excludes the terminator, so it is at most 31 for this buffer and
        // must equal strlen. A long value has to be cut to fit; a mismatch fails the input after
        // removing the file.
        if (uCopied >= sizeof(szValue) || std::strlen(szValue) != uCopied) {
            std::remove(s_path.c_str());
            return false;
        }
        // The default "-" marks a key that was not found, so a file that stores "-" as a value
        // looks the same as one without the key. An empty value counts as found.
        bFound |= std::strcmp(szValue, "-") != 0;
    }
    std::remove(s_path.c_str());
    return bFound;
}

std::vector<FuzzBytes> IniSeeds()
{
    // Mixes both comment signs, spaces around the equals sign, single and double quotes, and CR LF
    // with plain LF line ends.
    const std::string text =
        "; settings\r\n[Display]\r\nWidth = 1280\r\nFullScreen='0'\r\n# comment\n[sound]\nVOLUME=\"80\"\n";
    return {FuzzBytes(text.begin(), text.end())};
}

}  // namespace

ORV_FUZZ_TARGET(attack_file, RunAttackFile, AttackFileSeeds);
ORV_FUZZ_TARGET(action_file, RunActionFile, ActionFileSeeds);
ORV_FUZZ_TARGET(ai_file, RunAiFile, AiFileSeeds);
ORV_FUZZ_TARGET(tutorial_text, RunTutorialText, TutorialTextSeeds);
ORV_FUZZ_TARGET(mouse_rects, RunMouseRects, MouseRectSeeds);
ORV_FUZZ_TARGET(height_grid, RunHeightGrid, HeightGridSeeds);
ORV_FUZZ_TARGET(touch_mesh, RunTouchMesh, TouchMeshSeeds);
ORV_FUZZ_TARGET(lipsync_envelope, RunLipSyncEnvelope, LipSyncEnvelopeSeeds);
ORV_FUZZ_TARGET(effect_file, RunEffectFile, EffectFileSeeds);
ORV_FUZZ_TARGET(voice_table, RunVoiceTable, VoiceTableSeeds);
ORV_FUZZ_TARGET(system_settings, RunSystemSettings, SystemSettingsSeeds);
ORV_FUZZ_TARGET(save_header, RunSaveHeader, SaveHeaderSeeds);
ORV_FUZZ_TARGET(ini, RunIni, IniSeeds);
