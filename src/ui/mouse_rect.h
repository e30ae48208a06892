// Mouse rectangles: the named clickable rectangles of every screen, from the
// rectangle file ("MENU"/"RECT", a cat container read in place). Section 0
// holds up to 16 items, one per group (8 the paged message box, 13 the
// yes/no buttons, 14 the save/load list); an item is a count and that many
// 24-byte records (MouseRectRecord) followed by their names. Coordinates are
// pixels of the 1920 x 1080 reference space of the 16:9 picture, y down.
//
// Lifetime: Reset; Load (loader side) into the pool's buffer; Bind once the
// load has finished; Sample once a frame before the menus run; queries in
// the update passes; Reset at release. Until a file is bound every query
// answers -1.
//
// Bad files: Bind checks every group once: a group whose count runs past its
// item, or a record whose name offset lies outside the item or whose name is
// not terminated inside it, reads as empty. Queries never read outside the
// bytes loaded. Queries share static scratch tables: not reentrant, which is
// sound because only one pass runs at a time.
#pragma once

#include <cstddef>

#include "base/types.h"

class CTask;

constexpr s32 MOUSE_RECT_GROUPS = 16;
// Groups of this subsystem.
constexpr s32 MOUSE_RECT_GROUP_PAGES = 8;      // "page_l", "page_r"
constexpr s32 MOUSE_RECT_GROUP_YESNO = 13;     // "sel2_yes", "sel2_no"
constexpr s32 MOUSE_RECT_GROUP_SAVELOAD = 14;  // "list_01" .. "list_10", "list_bar"
constexpr s32 MOUSE_RECT_QUERY_MAX = 32;
constexpr s32 MOUSE_RECT_BUFFER_SIZE = 0x10000;
constexpr f32 MOUSE_RECT_REF_WIDTH = 1920.0f;
constexpr f32 MOUSE_RECT_REF_HEIGHT = 1080.0f;
// The in-memory key of the rectangle file's pool.
constexpr const char* MOUSE_RECT_POOL = "UIRECT_MEM";

// One record of a group item (little-endian).
struct MouseRectRecord {
    s32 iNameOffset;    // +0 from the start of the item
    f32 fX;             // +4 anchor point
    f32 fY;             // +8
    f32 fWidth;         // +12
    f32 fHeight;        // +16
    u8 uAnchorX;        // +20 0 left edge, 1 centre, 2 right edge
    u8 uAnchorY;        // +21 0 top edge, 1 middle, 2 bottom edge
    u8 auReserved[2];   // +22
};
static_assert(sizeof(MouseRectRecord) == 24);
static_assert(offsetof(MouseRectRecord, fWidth) == 12);
static_assert(offsetof(MouseRectRecord, uAnchorX) == 20);
constexpr size_t MOUSE_RECT_COUNT_BYTES = 4;

// A rectangle in anchor form.
struct MouseRect {
    f32 fX = 0.0f;
    f32 fY = 0.0f;
    f32 fWidth = 0.0f;
    f32 fHeight = 0.0f;
    u8 uAnchorX = 0;
    u8 uAnchorY = 0;
};

// What a query found for one name.
struct MouseRectHit {
    u8 bHit;
    f32 fLeft;      // pointer's left edge across the rectangle (0 left, 1 right)
    f32 fRight;     // its right edge
    f32 fTop;       // down the rectangle (0 top, 1 bottom)
    f32 fBottom;
};

// A name with the offset its rectangle is moved by (rows that scroll).
struct MouseRectOffset {
    const char* pszName;
    f32 fDx;
    f32 fDy;
};

class CMouseRectTable {
public:
    enum : s32 { READ_POSITION = 0, READ_MOVED = 1, READ_CLICK = 2, READ_HELD = 3 };

    void Reset();
    // Makes the pool and its buffer and requests the file under pTask (or
    // queues it when pTask is the loader task). False when the registry has
    // no "MENU"/"RECT" entry or the request cannot be made.
    bool Load(CTask* pTask);
    // Takes the loaded buffer as the file image, checked group by group.
    void Bind();
    // Binds bytes held by the caller (tests and tools); they must outlive the binding.
    void BindImage(const void* pImage, size_t uSize);
    // 0 when a file image is bound, -1 otherwise.
    s32 IsReady() const { return m_pImage != nullptr ? 0 : -1; }
    void Sample();

    s32 HitHover(s32 iGroup, const char* const* ppszNames, s32 n, MouseRectHit* pHits);
    s32 HitClick(s32 iGroup, const char* const* ppszNames, s32 n, MouseRectHit* pHits);
    s32 HitPress(s32 iGroup, const char* const* ppszNames, s32 n, MouseRectHit* pHits);
    s32 HitHoverOffset(s32 iGroup, const MouseRectOffset* pEntries, s32 n, MouseRectHit* pHits);
    s32 HitClickOffset(s32 iGroup, const MouseRectOffset* pEntries, s32 n, MouseRectHit* pHits);
    // The pointer in a reference space (default 1920 x 1080, scale 1); true when written.
    bool ReadPointer(s32 iMode, f32* pX, f32* pY, f32 fRefWidth = MOUSE_RECT_REF_WIDTH,
                     f32 fRefHeight = MOUSE_RECT_REF_HEIGHT);

    // The group's item (null when absent, bad or the index is out of range).
    const u8* GetGroup(s32 i) const;
    s32 GetRectCount(s32 iGroup) const;
    // The first record of the group whose name contains pszName.
    const MouseRectRecord* FindRect(s32 iGroup, const char* pszName) const;

    f32 GetX() const { return m_fX; }
    f32 GetY() const { return m_fY; }
    f32 GetPrevX() const { return m_fPrevX; }
    f32 GetPrevY() const { return m_fPrevY; }

private:
    struct Group {
        const u8* pItem = nullptr;
        s32 iCount = 0;
    };
    s32 Query(s32 iMode, s32 iGroup, const char* const* ppszNames, const MouseRectOffset* pEntries, s32 n,
              MouseRectHit* pHits);

    const u8* m_pImage = nullptr;
    f32 m_fX = 0.0f;
    f32 m_fY = 0.0f;
    f32 m_fPrevX = 0.0f;
    f32 m_fPrevY = 0.0f;
    Group m_aGroup[MOUSE_RECT_GROUPS];
};

CMouseRectTable& GetMouseRectTable();

// Geometric tests. Rectangles are in anchor form; a hit is strictly inside.
bool MouseRectOverlap(const MouseRect& a, const MouseRect& b, MouseRectHit* pHit);
bool MouseRectTest(const MouseRect& point, const MouseRect& rect, f32 fDx, f32 fDy, MouseRectHit* pHit);
// The first rectangle of the table that the point hits (every one is tested
// when hit records are given), -1 for none; offsets may be null.
s32 MouseRectFindHit(const MouseRect& point, const MouseRect* pTable, s32 n, const MouseRectOffset* pOffsets,
                     MouseRectHit* pHits);
s32 MouseRectFindHitAt(f32 fX, f32 fY, const MouseRect* pTable, s32 n, const MouseRectOffset* pOffsets,
                       MouseRectHit* pHits);
