// Mouse rectangles: loading and checking the rectangle file, sampling the
// pointer, and the named queries over the geometric tests.
#include "ui/mouse_rect.h"

#include <cstring>

#include "base/byte_view.h"
#include "data/fname_registry.h"
#include "data/loader.h"
#include "system/cat_format.h"
#include "system/cgamemem.h"
#include "system/mouse_input.h"
#include "system/pointer_map.h"

namespace {

// Module state: the loaded file.
struct RectFile {
    void* pBuffer = nullptr;
    // Stays 0 until the load fills it in, which is how Bind tells a finished load from a pending
    // one.
    s32 iSize = 0;
};
RectFile s_file;

// Scratch of one query.
MouseRect s_aScratch[MOUSE_RECT_QUERY_MAX];
// Runs parallel to s_aScratch: slot i of both belongs to name i of the current query.
MouseRectOffset s_aScratchOffset[MOUSE_RECT_QUERY_MAX];

constexpr s32 kPoolKind = 1;

// Left and top edges of a rectangle in anchor form.
void ToEdges(const MouseRect& r, f32* pX, f32* pY)
{
    *pX = r.uAnchorX == 1 ? r.fX - r.fWidth * 0.5f : r.uAnchorX == 2 ? r.fX - r.fWidth : r.fX;
    *pY = r.uAnchorY == 1 ? r.fY - r.fHeight * 0.5f : r.uAnchorY == 2 ? r.fY - r.fHeight : r.fY;
}

// The index is not checked here; callers stay below the count that CheckGroup accepted. Record 2,
// for instance, starts at byte 4 + 24 * 2 = 52 of the item.
MouseRectRecord ReadRecord(const u8* pItem, s32 i)
{
    MouseRectRecord r;
    std::memcpy(&r, pItem + MOUSE_RECT_COUNT_BYTES + sizeof(MouseRectRecord) * size_t(i), sizeof(r));
    return r;
}

// The count of a group item when every record and every name lies inside it; -1 otherwise.
s32 CheckGroup(ByteView item)
{
    u32 uCount = 0;
    // The whole record array is bounded before the loop, which is why the loop can ignore the
    // result of Read.
    if (!item.Read(0, &uCount) || !item.HasArray(MOUSE_RECT_COUNT_BYTES, uCount, sizeof(MouseRectRecord))) {
        return -1;
    }
    for (u32 i = 0; i < uCount; ++i) {
        MouseRectRecord r;
        item.Read(MOUSE_RECT_COUNT_BYTES + sizeof(MouseRectRecord) * i, &r);
        // The sign is tested first because a negative offset cast to size_t would turn into a huge
        // number.
        if (r.iNameOffset < 0 || size_t(r.iNameOffset) >= item.Size()) {
            return -1;
        }
        const size_t uRest = item.Size() - size_t(r.iNameOffset);
        if (std::memchr(item.Data() + r.iNameOffset, 0, uRest) == nullptr) {
            return -1;  // the name is not terminated inside its item
        }
    }
    // A count of 0 is valid and gives a bound group without rectangles; only -1 marks the item as
    // bad.
    return uCount > u32(INT32_MAX) ? -1 : s32(uCount);
}

}  // namespace

CMouseRectTable& GetMouseRectTable()
{
    static CMouseRectTable s_table;
    return s_table;
}

// Forgets the image, the samples and the buffer pointer without giving memory back to the pool.
// Bind then does nothing until Load has run again.
void CMouseRectTable::Reset()
{
    m_pImage = nullptr;
    m_fX = m_fY = m_fPrevX = m_fPrevY = 0.0f;
    for (Group& g : m_aGroup) {
        g = Group();
    }
    s_file = RectFile();
}

bool CMouseRectTable::Load(CTask* pTask)
{
    GameMemPool* pPool = GetGameMem()->GetPool(MOUSE_RECT_POOL);
    if (pPool == nullptr) {
        return false;
    }
    GameMemSetArea(pPool, kPoolKind, MOUSE_RECT_BUFFER_SIZE, 16);
    s_file.pBuffer = GameMemAlloc(pPool, MOUSE_RECT_BUFFER_SIZE, kPoolKind, "mouse rectangles");
    // Cleared before the request, so that a Bind after a failed or unfinished load cannot take the
    // size of an earlier file for this one.
    s_file.iSize = 0;
    const FnameEntry* pEntry = FindFilePath("MENU", "RECT");
    if (s_file.pBuffer == nullptr || pEntry == nullptr) {
        return false;
    }
    // The size is passed by address and read later by Bind, so it has to outlive this call; s_file
    // is static for that reason.
    return RequestFileLoad(pTask, pEntry->szPath, s_file.pBuffer, MOUSE_RECT_BUFFER_SIZE, &s_file.iSize);
}

void CMouseRectTable::Bind()
{
    if (s_file.pBuffer == nullptr || s_file.iSize <= 0) {
        return;
    }
    BindImage(s_file.pBuffer, size_t(s_file.iSize));
}

void CMouseRectTable::BindImage(const void* pImage, size_t uSize)
{
    // The old groups and image go first, so an image that fails the checks below leaves the table
    // unbound instead of half replaced.
    for (Group& g : m_aGroup) {
        g = Group();
    }
    m_pImage = nullptr;
    const ByteView image(pImage, uSize);
    const ByteView section = CatHeadSectionView(image, 0);
    u32 uItems = 0;
    if (pImage == nullptr || section.Empty() || !CatReadSectionCount(section, &uItems)) {
        return;
    }
    m_pImage = static_cast<const u8*>(pImage);
    // Items past the sixteenth are ignored. A skipped or bad item leaves its own group null and
    // does not shift the numbers of the others.
    for (u32 i = 0; i < uItems && i < u32(MOUSE_RECT_GROUPS); ++i) {
        ByteView item;
        if (!CatReadSectionItem(section, i, &item) || item.Data() == nullptr) {
            continue;
        }
        const s32 iCount = CheckGroup(item);
        if (iCount >= 0) {
            m_aGroup[i].pItem = item.Data();
            m_aGroup[i].iCount = iCount;
        }
    }
}

void CMouseRectTable::Sample()
{
    f32 fX = 0.0f;
    f32 fY = 0.0f;
    if (m_pImage == nullptr || !ReadPointer(READ_POSITION, &fX, &fY)) {
        return;
    }
    // The current sample moves to the previous one before it is overwritten. With x sampled as
    // 100, 140, 140, READ_MOVED succeeds after the second sample and fails after the third. When
    // no position can be read, both samples keep their values.
    m_fPrevX = m_fX;
    m_fPrevY = m_fY;
    m_fX = fX;
    m_fY = fY;
}

bool CMouseRectTable::ReadPointer(s32 iMode, f32* pX, f32* pY, f32 fRefWidth, f32 fRefHeight)
{
    PointerSpace space;
    space.fWidth = fRefWidth;
    space.fHeight = fRefHeight;
    space.fScale = 1.0f;
    // Tested ahead of the switch, so suppression stops every mode, and Sample with them.
    if (IsMouseInputSuppressed()) {
        return false;
    }
    switch (iMode) {
    case READ_POSITION: {
        CursorPoint p;
        if (GetCursorInSpace(&p, 1, space) == 0) {
            return false;
        }
        *pX = p.fX;
        *pY = p.fY;
        return true;
    }
    // Answers from the two stored samples and not from the device, so it depends on Sample having
    // run this frame. The coordinates are in the default reference space that Sample reads in.
    case READ_MOVED:
        if (m_fX == m_fPrevX && m_fY == m_fPrevY) {
            return false;
        }
        *pX = m_fX;
        *pY = m_fY;
        return true;
    // The position comes from the pointer record, whose words 3 and 4 hold x and y as floats, and
    // not from where the cursor is now.
    case READ_CLICK: {
        PointerRecord record = {};
        if (GetPointerRecords(0, &record, 1, space) == 0) {
            return false;
        }
        *pX = record.aWord[3].f;
        *pY = record.aWord[4].f;
        return true;
    }
    case READ_HELD: {
        const s32 iState = GetLeftButtonState();
        if (iState != MOUSE_STATE_PRESSED && iState != MOUSE_STATE_HELD) {
            return false;
        }
        // Goes one level deep only, since READ_POSITION does not recurse.
        return ReadPointer(READ_POSITION, pX, pY, fRefWidth, fRefHeight);
    }
    default:
        return false;
    }
}

const u8* CMouseRectTable::GetGroup(s32 i) const
{
    // GetRectCount and FindRect index m_aGroup only after this returned non-null, so the range
    // check here covers them too.
    return (m_pImage != nullptr && i >= 0 && i < MOUSE_RECT_GROUPS) ? m_aGroup[i].pItem : nullptr;
}

s32 CMouseRectTable::GetRectCount(s32 iGroup) const
{
    return GetGroup(iGroup) != nullptr ? m_aGroup[iGroup].iCount : 0;
}

const MouseRectRecord* CMouseRectTable::FindRect(s32 iGroup, const char* pszName) const
{
    const u8* pItem = GetGroup(iGroup);
    if (pItem == nullptr || pszName == nullptr) {
        return nullptr;
    }
    // File order decides between several matches, and a match is a substring: "list_1" would find
    // "list_10". Names passed in should therefore be specific enough to single out one record.
    for (s32 i = 0; i < m_aGroup[iGroup].iCount; ++i) {
        const MouseRectRecord r = ReadRecord(pItem, i);
        // Names were checked to end inside the item at Bind.
        if (std::strstr(reinterpret_cast<const char*>(pItem + r.iNameOffset), pszName) != nullptr) {
            // Points into the bound image, possibly unaligned, and is valid only as long as that
            // image is. Copy the record out before reading its fields, as Query does.
            return reinterpret_cast<const MouseRectRecord*>(pItem + MOUSE_RECT_COUNT_BYTES +
                                                            sizeof(MouseRectRecord) * size_t(i));
        }
    }
    return nullptr;
}

// Takes either ppszNames or pEntries, the other being null; the Hit methods reject a null list
// before calling, because ppszNames is indexed here without a check. The result is an index into
// the caller's list.
s32 CMouseRectTable::Query(s32 iMode, s32 iGroup, const char* const* ppszNames, const MouseRectOffset* pEntries,
                           s32 n, MouseRectHit* pHits)
{
    f32 fX = 0.0f;
    f32 fY = 0.0f;
    // Leaving here does not touch pHits, so callers must go by the return value before they read
    // any hit record.
    if (m_pImage == nullptr || n <= 0 || !ReadPointer(iMode, &fX, &fY)) {
        return -1;
    }
    // Names past the 32nd are not tested, and their hit records are not written.
    if (n > MOUSE_RECT_QUERY_MAX) {
        n = MOUSE_RECT_QUERY_MAX;
    }
    for (s32 i = 0; i < n; ++i) {
        // Clears what an earlier query left in the slot. A name that is not found keeps this
        // zero-size rectangle, which the zero-size pointer can never overlap, so it counts as a
        // miss while the later indices still match the caller's list.
        s_aScratch[i] = MouseRect();
        s_aScratchOffset[i] = MouseRectOffset{nullptr, 0.0f, 0.0f};
        const char* pszName = pEntries != nullptr ? pEntries[i].pszName : ppszNames[i];
        if (pEntries != nullptr) {
            s_aScratchOffset[i] = pEntries[i];
        }
        // The record may lie at any address: copied, not dereferenced in place.
        const MouseRectRecord* pRecord = FindRect(iGroup, pszName);
        if (pRecord != nullptr) {
            MouseRectRecord r;
            std::memcpy(&r, pRecord, sizeof(r));
            s_aScratch[i].fX = r.fX;
            s_aScratch[i].fY = r.fY;
            s_aScratch[i].fWidth = r.fWidth;
            s_aScratch[i].fHeight = r.fHeight;
            s_aScratch[i].uAnchorX = r.uAnchorX;
            s_aScratch[i].uAnchorY = r.uAnchorY;
        }
    }
    return MouseRectFindHitAt(fX, fY, s_aScratch, n, pEntries != nullptr ? s_aScratchOffset : nullptr, pHits);
}

s32 CMouseRectTable::HitHover(s32 iGroup, const char* const* ppszNames, s32 n, MouseRectHit* pHits)
{
    return ppszNames != nullptr ? Query(READ_MOVED, iGroup, ppszNames, nullptr, n, pHits) : -1;
}

s32 CMouseRectTable::HitClick(s32 iGroup, const char* const* ppszNames, s32 n, MouseRectHit* pHits)
{
    return ppszNames != nullptr ? Query(READ_CLICK, iGroup, ppszNames, nullptr, n, pHits) : -1;
}

s32 CMouseRectTable::HitPress(s32 iGroup, const char* const* ppszNames, s32 n, MouseRectHit* pHits)
{
    return ppszNames != nullptr ? Query(READ_HELD, iGroup, ppszNames, nullptr, n, pHits) : -1;
}

s32 CMouseRectTable::HitHoverOffset(s32 iGroup, const MouseRectOffset* pEntries, s32 n, MouseRectHit* pHits)
{
    return pEntries != nullptr ? Query(READ_MOVED, iGroup, nullptr, pEntries, n, pHits) : -1;
}

s32 CMouseRectTable::HitClickOffset(s32 iGroup, const MouseRectOffset* pEntries, s32 n, MouseRectHit* pHits)
{
    return pEntries != nullptr ? Query(READ_CLICK, iGroup, nullptr, pEntries, n, pHits) : -1;
}

// ---- geometry

bool MouseRectOverlap(const MouseRect& a, const MouseRect& b, MouseRectHit* pHit)
{
    // Touching edges do not count. For a pointer of no size and a rectangle from 100 to 200, x =
    // 100 and x = 200 miss while 101 hits.
    if (a.fX >= b.fX + b.fWidth || b.fX >= a.fX + a.fWidth || a.fY >= b.fY + b.fHeight ||
        b.fY >= a.fY + a.fHeight) {
        return false;
    }
    if (pHit != nullptr) {
        pHit->bHit = 1;
        // Fractions of b's size: a pointer at x = 150 over a rectangle at 100 that is 200 wide
        // gives 0.25 for both left and right. A zero-size pointer gets here only if b has a
        // positive width and height, so it never divides by zero.
        pHit->fLeft = (a.fX - b.fX) / b.fWidth;
        pHit->fRight = (a.fX + a.fWidth - b.fX) / b.fWidth;
        pHit->fTop = (a.fY - b.fY) / b.fHeight;
        pHit->fBottom = (a.fY + a.fHeight - b.fY) / b.fHeight;
    }
    return true;
}

bool MouseRectTest(const MouseRect& point, const MouseRect& rect, f32 fDx, f32 fDy, MouseRectHit* pHit)
{
    MouseRect a = point;
    MouseRect b = rect;
    // Only the copies are changed, and from here on their fX and fY are left and top edges. A
    // centred rectangle at x = 500, 200 wide, becomes 400; an offset of 30, added afterwards,
    // makes it 430 whatever the anchor.
    ToEdges(point, &a.fX, &a.fY);
    ToEdges(rect, &b.fX, &b.fY);
    b.fX += fDx;
    b.fY += fDy;
    if (pHit != nullptr) {
        // Only the flag is cleared: after a miss the four fractions keep their old contents and
        // mean nothing.
        pHit->bHit = 0;
    }
    return MouseRectOverlap(a, b, pHit);
}

s32 MouseRectFindHit(const MouseRect& point, const MouseRect* pTable, s32 n, const MouseRectOffset* pOffsets,
                     MouseRectHit* pHits)
{
    s32 iFirst = -1;
    for (s32 i = 0; pTable != nullptr && i < n; ++i) {
        const f32 fDx = pOffsets != nullptr ? pOffsets[i].fDx : 0.0f;
        const f32 fDy = pOffsets != nullptr ? pOffsets[i].fDy : 0.0f;
        const bool bHit = MouseRectTest(point, pTable[i], fDx, fDy, pHits != nullptr ? &pHits[i] : nullptr);
        // Where rectangles overlap, the lowest index wins, so the order of the caller's list sets
        // the priority.
        if (bHit && iFirst < 0) {
            iFirst = i;
            if (pHits == nullptr) {
                return iFirst;
            }
        }
    }
    return iFirst;
}

s32 MouseRectFindHitAt(f32 fX, f32 fY, const MouseRect* pTable, s32 n, const MouseRectOffset* pOffsets,
                       MouseRectHit* pHits)
{
    // The defaults give it no size and a left/top anchor, so the edge conversion leaves the
    // position unchanged.
    MouseRect point;
    point.fX = fX;
    point.fY = fY;
    return MouseRectFindHit(point, pTable, n, pOffsets, pHits);
}
