// Pointer mapping (see pointer_map.h).
#include "system/pointer_map.h"

#include "system/input_host.h"
#include "system/mouse_input.h"

namespace {

// The limits lie 0.05 either side of 16:9, about 1.778. A screen between them, such as 1920 x
// 1080, counts as 16:9 and gets no bars.
constexpr f32 kTallAspect = 1.7277778f;
constexpr f32 kWideAspect = 1.8277777f;

f32 PointerMapClamp01(f32 f)
{
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

// v x scale x extent / screen, 0 when there is no screen.
f32 ScaleToSpace(s32 iValue, f32 fScale, f32 fExtent, s32 iScreen)
{
    if (iScreen <= 0) {
        return 0.0f;
    }
    // With scale 2 and extent 960, pixel 960 of a 1920-wide screen gives 960 * 2 * 960 / 1920 =
    // 960.
    return static_cast<f32>(iValue) * fScale * fExtent / static_cast<f32>(iScreen);
}

// A pair in window pixels into the space, through the bars when there are any.
void MapPair(f32* pX, f32* pY, s32 iX, s32 iY, const PointerSpace& rSpace, bool bLetterbox)
{
    if (bLetterbox) {
        f32 fNx = 0.0f;
        f32 fNy = 0.0f;
        MapCursorToPicture(&fNx, &fNy, iX, iY);
        *pX = rSpace.fWidth * fNx * rSpace.fScale;
        *pY = rSpace.fHeight * fNy * rSpace.fScale;
        return;
    }
    CInputHost* pHost = GetInputHost();
    *pX = ScaleToSpace(iX, rSpace.fScale, rSpace.fWidth, pHost->GetScreenWidth());
    *pY = ScaleToSpace(iY, rSpace.fScale, rSpace.fHeight, pHost->GetScreenHeight());
}

}  // namespace

int GetPictureRect(PictureRect* pOut, s32 iWidth, s32 iHeight)
{
    if (!pOut) {
        return 0;
    }
    *pOut = PictureRect{};
    if (iWidth <= 0 || iHeight <= 0) {
        return 1;
    }
    const f32 fW = static_cast<f32>(iWidth);
    const f32 fH = static_cast<f32>(iHeight);
    const f32 fAspect = fW / fH;
    if (fAspect < kTallAspect) {
        // Bars go above and below, and the picture is as wide as the screen. At 1280 x 1024 it is
        // 720 high, 0.703 of the screen, so it runs from about 0.148 to 0.852.
        const f32 fHalf = (fW * 0.0625f * 9.0f / fH) * 0.5f;
        pOut->fTop = 0.5f - fHalf;
        pOut->fBottom = 0.5f + fHalf;
    } else if (fAspect > kWideAspect) {
        // Bars go left and right. At 2560 x 1080 the picture is 1920 wide, 0.75 of the screen, and
        // runs from 0.125 to 0.875.
        const f32 fHalf = (fH / 9.0f * 16.0f / fW) * 0.5f;
        pOut->fLeft = 0.5f - fHalf;
        pOut->fRight = 0.5f + fHalf;
    }
    return 1;
}

void MapCursorToPicture(f32* pNx, f32* pNy, s32 iX, s32 iY)
{
    CInputHost* pHost = GetInputHost();
    PictureRect rect;
    GetPictureRect(&rect, pHost->GetDesktopWidth(), pHost->GetDesktopHeight());
    const bool bExclusive = pHost->IsExclusiveFullScreen();
    // The rectangle is in fractions of the screen, so the cursor is first divided by a size in
    // pixels: the display mode's in exclusive full screen, otherwise the desktop's.
    const s32 iW = bExclusive ? pHost->GetModeWidth() : pHost->GetDesktopWidth();
    const s32 iH = bExclusive ? pHost->GetModeHeight() : pHost->GetDesktopHeight();
    const f32 fX = iW > 0 ? static_cast<f32>(iX) / static_cast<f32>(iW) : 0.0f;
    const f32 fY = iH > 0 ? static_cast<f32>(iY) / static_cast<f32>(iH) : 0.0f;
    const f32 fSpanX = rect.fRight - rect.fLeft;
    const f32 fSpanY = rect.fBottom - rect.fTop;
    // Either output may be null. The clamp holds a cursor over a bar at the picture's edge: with
    // sides at 0.125 and 0.875, 0.5 maps to 0.5 and 0.05 to 0.
    if (pNx) {
        *pNx = fSpanX > 0.0f ? PointerMapClamp01((fX - rect.fLeft) / fSpanX) : 0.0f;
    }
    if (pNy) {
        *pNy = fSpanY > 0.0f ? PointerMapClamp01((fY - rect.fTop) / fSpanY) : 0.0f;
    }
}

int GetCursorInSpace(CursorPoint* pOut, s32 iCount, const PointerSpace& rSpace)
{
    if (!pOut || iCount <= 0 || !IsMouseReady()) {
        return 0;
    }
    s32 iX = 0;
    s32 iY = 0;
    GetLatchedCursor(&iX, &iY);
    pOut->fZ = 1.0f;
    MapPair(&pOut->fX, &pOut->fY, iX, iY, rSpace, GetInputHost()->IsLetterboxed());
    return 1;
}

int GetPointerRecords(s32 iQuery, PointerRecord* pRecords, s32 iCount, const PointerSpace& rSpace)
{
    if (iQuery < 0 || iQuery > 3 || !pRecords || iCount <= 0) {
        return 0;
    }
    // A button number other than 2 means the left button.
    const s32 iButton = rSpace.iButton == 2 ? MOUSE_BUTTON_RIGHT : MOUSE_BUTTON_LEFT;
    const bool bLetterbox = GetInputHost()->IsLetterboxed();

    if (iQuery == 0 || iQuery == 3) {
        // A click: the unfiltered state, so the release that ends a drag counts.
        if (IsMouseInputSuppressed() || GetMouseButtonRawState(iButton) != MOUSE_STATE_RELEASED) {
            return 0;
        }
        MouseReport report;
        GetButtonReport(&report, iButton);
        f32 fX = 0.0f;
        f32 fY = 0.0f;
        MapPair(&fX, &fY, report.iCursorX, report.iCursorY, rSpace, bLetterbox);
        // Each record gets the same click position. Word 6 holds the integer 2 here but a float
        // for queries 1 and 2, so a reader must know which query filled it.
        for (s32 i = 0; i < iCount; ++i) {
            pRecords[i].aWord[3].f = fX;
            pRecords[i].aWord[4].f = fY;
            pRecords[i].aWord[6].i = 2;
        }
        return iCount;
    }

    MouseReport report;
    const bool bActive = GetActiveButtonReport(&report, iButton) != 0;
    f32 aPairs[6] = {};
    MapPair(&aPairs[0], &aPairs[1], report.iMotionX, report.iMotionY, rSpace, bLetterbox);
    MapPair(&aPairs[2], &aPairs[3], report.iCursorX, report.iCursorY, rSpace, bLetterbox);
    MapPair(&aPairs[4], &aPairs[5], report.iPressX, report.iPressY, rSpace, bLetterbox);
    // The records are filled even when the button is not active; only the return value of 0 tells.
    // Words 3 and 4 take the motion, 6 and 7 the cursor, 9 and 10 the press point, and the others
    // are left as they were.
    for (s32 i = 0; i < iCount; ++i) {
        PointerWord* pWord = pRecords[i].aWord;
        pWord[3].f = aPairs[0];
        pWord[4].f = aPairs[1];
        pWord[6].f = aPairs[2];
        pWord[7].f = aPairs[3];
        pWord[9].f = aPairs[4];
        pWord[10].f = aPairs[5];
    }
    return bActive ? iCount : 0;
}

int GetPointerRecordsDefault(s32 iQuery, PointerRecord* pRecords, s32 iCount, s32 iButton)
{
    PointerSpace space;
    // With scale 2 the range is 1920 x 1088, so a cursor at the right edge of the screen gives
    // 1920.
    space.fWidth = 960.0f;
    space.fHeight = 544.0f;
    space.fScale = 2.0f;
    space.iButton = iButton;
    return GetPointerRecords(iQuery, pRecords, iCount, space);
}
