// A story character on stage: placement types, entrances, exits and moves,
// the frame step and the drawing.
#include "adv/adv_character.h"

#include "adv/adv_effect_layer.h"
#include "adv/adv_zoom_layer.h"
#include "graphics/ccamera.h"
#include "system/cvsync.h"
#include "system/matrix.h"
#include "system/shared_state.h"

namespace {

// The layout screen the effect widgets are placed on.
constexpr f32 ADV_LAYOUT_WIDTH = 960.0f;

// Going through s32 drops the fraction toward zero: 333.84 becomes 333 and −3.7 becomes −3.
s16 ToS16(f32 f)
{
    return static_cast<s16>(static_cast<s32>(f));
}

s16 ToS16(s32 n)
{
    return static_cast<s16>(n);
}

// Integer halving, truncating toward zero.
s32 Half(s32 n)
{
    return n / 2;
}

f32 F(s32 n)
{
    return static_cast<f32>(n);
}

// from + (to − from)·t, carried on coordinates shifted by nOrigin (so that
// the truncation works on screen-edge distances) and shifted back.
s16 Lerp(s16 nFrom, s16 nTo, f32 t, s32 nOrigin)
{
    // The cast truncates toward zero, which would round differently on either side of the screen
    // centre. Adding half the screen first makes on-screen coordinates positive, so they all round
    // down. From 0 to −5 at t = 0.5 with origin 480: 480 − 2.5 = 477.5, cut to 477, gives −3;
    // without the shift it would be −2.
    const s32 nFrom2 = nFrom + nOrigin;
    const s32 nTo2 = nTo + nOrigin;
    return ToS16(static_cast<s32>(F(nFrom2) + F(nTo2 - nFrom2) * t) - nOrigin);
}

}  // namespace

// Every x below mixes integer halvings with single-precision arithmetic in
// the one order that puts the characters where the art expects them.
void GetCharaPlacementAt(AdvPlacementRect* pOut, s32 nType, s32 W)
{
    *pOut = {0, 0, 0, 0};
    // A is the reference size and the S values are the size classes derived from it. At width 960:
    // A = 480 + 64 = 544, S0 = 464, S2 = 624, S3 = 504, S5 = 407 and A24 = 504. Each division
    // truncates on its own, so merging them would shift characters by a pixel.
    const s32 A = W / 2 + W / 15;
    const s32 W7 = W / 7, W12 = W / 12, W24 = W / 24, W48 = W / 48, W70 = W / 70;
    const s32 S0 = A - W12;
    const s32 S2 = A + W12;
    const s32 S3 = A - W12 + W24;
    const s32 S5 = A - W7;
    const s32 A24 = A - W24;
    s32 nSize = 0;
    s32 y = 0;
    f32 x = 0.0f;
    // Worked at width 960: type 0 gives −(248 + 0.25·464) + 0.25·80 = −344, and type 1 gives (496
    // + 171.68) / 2 = 333.84, stored as 333.
    switch (nType) {
    case 0: x = -(F(Half(W - S0)) + 0.25f * F(S0)) + 0.25f * F(W12); break;
    case 1: x = (F(W - S0) + 0.37f * F(S0)) / 2.0f; break;
    case 2: x = F(Half(-(W - S0))) + 0.3f * F(W12); break;
    case 3: x = F(Half(W - S0)) - 0.3f * F(W12); break;
    case 5: x = -(F(W - A) + 0.43f * F(A)) / 2.0f; break;
    case 6: x = (F(W - A) + 0.34f * F(A)) / 2.0f; break;
    // Half of the free width puts the left edge on the screen edge: at 960 the centre is −208 and
    // half the size is 272, so the edge lies at −480.
    case 7: x = F(Half(-(W - A))); break;
    case 8: x = F(Half(W - A)) - 0.05f * F(A); break;
    case 10: x = -(F(Half(W - S2)) + 0.15f * F(S2)); break;
    case 11: x = (F(W - S2) + 0.3f * F(S2)) / 2.0f; break;
    case 12: x = F(Half(-(W - S2))) + 0.04f * F(S2); break;
    case 13: x = F(Half(W - S2)) - 0.04f * F(S2); break;
    case 15: x = -(F(W) - 0.55f * F(S3)) / 2.0f + 0.3f * F(W24); break;
    case 16: x = (F(W) - 0.55f * F(S3)) / 2.0f - 0.36f * F(W24); break;
    case 17: x = F(-A24 / 4) + 0.2f * F(W24); break;
    case 18: x = F(A24 / 4) - 0.3f * F(W24); break;
    case 19: x = F(Half(W - S5) - Half(S5) - W12); break;
    case 20: x = F(Half(W - S5)) + 1.23f * F(W12); break;
    case 21: x = F(Half(W - S5)) - 0.55f * F(S5); break;
    case 22: x = F(Half(W - S5)) + 0.03f * F(S5); break;
    case 23: x = (F(Half(W - S5)) + 0.65f * F(W7)) / 2.0f; break;
    case 24: x = -(F(W) - 0.56f * F(S0)) / 2.0f; break;
    case 25: x = -(F(W) - 1.2f * F(A24)) / 2.0f; break;
    case 26: x = (F(W) - 1.18f * F(A24)) / 2.0f; break;
    case 27: x = (F(W) - 0.55f * F(S0)) / 2.0f; break;
    default: break;  // 4, 9, 14: centred
    }
    // The type also picks the size class and how far the square sits below the centre. At 960,
    // type 0 ends as x −344, y −40, w and h 464.
    if ((nType >= 0 && nType <= 4) || nType == 24 || nType == 27) {
        nSize = S0;
        y = -W24;
    } else if (nType >= 5 && nType <= 9) {
        nSize = A;
    } else if (nType >= 10 && nType <= 14) {
        nSize = S2;
    } else if (nType == 15 || nType == 16) {
        nSize = S3;
        y = -W48;
    } else if (nType == 17 || nType == 18 || nType == 25 || nType == 26) {
        // A24 + W24 is A again, so these types are as large as types 5..9 and differ in position
        // only.
        nSize = A24 + W24;
        y = -W48;
    } else if (nType >= 19 && nType <= 23) {
        nSize = S5;
        y = -W70;
    } else {
        // Types outside 0..27 leave here, before the final write, so the caller gets the zeros
        // stored at the top.
        return;
    }
    *pOut = {ToS16(x), ToS16(y), ToS16(nSize), ToS16(nSize)};
}

void GetCharaPlacement(AdvPlacementRect* pOut, s32 nType)
{
    GetCharaPlacementAt(pOut, nType, GetScreenWidth());
}

s32 CAdvCharacter::GetPlacementWidth() const
{
    if (nPlacement < 0) {
        return 0;
    }
    AdvPlacementRect rc;
    GetCharaPlacement(&rc, nPlacement);
    return rc.w;
}

// ---- entrances, exits, moves

void CAdvCharacter::Enter(s32 nType, s32 nKind, s32 nFrames)
{
    nPlacement = static_cast<s16>(nType);
    GetCharaPlacement(&rcCur, nType);
    if (nKind == ADV_CHAR_FADE) {
        nFadeState = 0;
        nFadeFrames = static_cast<s16>(nFrames);
        fFadeTime = 0.0f;
    } else {
        const s32 W = GetScreenWidth();
        nMoveState = 0;
        nMoveFrames = static_cast<s16>(nFrames);
        fMoveTime = 0.0f;
        rcFrom = rcCur;
        rcTo = rcCur;
        if (nKind == ADV_CHAR_SLIDE_RIGHT) {
            // A full width beyond the edge keeps the whole portrait off screen at the start: at
            // 960 with w = 464 the centre is 944 and the left edge 712, past 480.
            rcFrom.x = ToS16(W / 2 + rcFrom.w);
        } else if (nKind == ADV_CHAR_SLIDE_LEFT) {
            rcFrom.x = ToS16(W / -2 - rcFrom.w);
        } else if (nKind == ADV_CHAR_SLIDE_BELOW) {
            rcFrom.y = ToS16(-GetScreenHeight());
        }
    }
    // Starts from expression 0 and drops the widget of an earlier appearance. The call is not
    // forced, so a running portrait motion keeps its expression.
    SetExpression(0, false);
    AttachEffect(nullptr);
}

// A fade-out leaves the rectangle alone, and Update clears bShown when it ends. A slide leaves
// bShown set and only carries the rectangle off screen.
void CAdvCharacter::Leave(s32 nKind, s32 nFrames)
{
    if (nKind == ADV_CHAR_FADE) {
        nFadeState = 1;
        nFadeFrames = static_cast<s16>(nFrames);
        fFadeTime = 0.0f;
        return;
    }
    const s32 W = GetScreenWidth();
    nMoveState = 0;
    nMoveFrames = static_cast<s16>(nFrames);
    fMoveTime = 0.0f;
    rcFrom = rcCur;
    rcTo = rcCur;
    if (nKind == ADV_CHAR_SLIDE_RIGHT) {
        rcTo.x = ToS16(W / 2 + rcTo.w);
    } else if (nKind == ADV_CHAR_SLIDE_LEFT) {
        rcTo.x = ToS16(W / -2 - rcTo.w);
    } else if (nKind == ADV_CHAR_SLIDE_BELOW) {
        rcTo.y = ToS16(-GetScreenHeight());
    }
}

void CAdvCharacter::MoveTo(s32 nType, s32 nFrames)
{
    nPlacement = static_cast<s16>(nType);
    nMoveState = 0;
    nMoveFrames = static_cast<s16>(nFrames);
    fMoveTime = 0.0f;
    // Starts from the present rectangle, so a move given during another one carries on from where
    // the character is. nPlacement already names the target, so an attached effect takes the new
    // size class at once.
    rcFrom = rcCur;
    GetCharaPlacement(&rcTo, nType);
}

// ---- frame step

void CAdvCharacter::Update(AdvZoomLayer* pZoom)
{
    const f32 fStep = GetElapsedFrames();
    const s32 W = GetScreenWidth();
    const s32 H = GetScreenHeight();

    // The fade only times the entrance; a finished fade-out hides the
    // character (the portrait itself is always drawn opaque).
    if (nFadeState != -1) {
        fFadeTime += fStep;
        const bool bDone = fFadeTime >= F(nFadeFrames);
        if (bDone) {
            // The clamp makes the last value exact, which the comparison with 0 below relies on. A
            // 10-frame fade-out in steps of 3 runs 3, 6, 9, 12, is cut to 10, and 1 − 10/10 is
            // exactly 0, so the character is hidden.
            fFadeTime = F(nFadeFrames);
        }
        f32 fValue = 0.0f;
        if (nFadeState == 0) {
            fValue = nFadeFrames == 0 ? 1.0f : fFadeTime / F(nFadeFrames);
        } else {
            fValue = nFadeFrames == 0 ? 0.0f : 1.0f - fFadeTime / F(nFadeFrames);
        }
        if (fValue == 0.0f) {
            bShown = 0;
        }
        if (bDone) {
            nFadeState = -1;
        }
    }

    if (nMoveState != -1) {
        fMoveTime += fStep;
        const bool bDone = fMoveTime >= F(nMoveFrames);
        if (bDone) {
            fMoveTime = F(nMoveFrames);
        }
        // A move of 0 frames lands on its target in one step, and the test keeps the division away
        // from zero.
        const f32 t = nMoveFrames == 0 ? 1.0f : fMoveTime / F(nMoveFrames);
        rcCur.x = Lerp(rcFrom.x, rcTo.x, t, W / 2);
        rcCur.y = Lerp(rcFrom.y, rcTo.y, t, H / 2);
        rcCur.w = Lerp(rcFrom.w, rcTo.w, t, 0);
        rcCur.h = Lerp(rcFrom.h, rcTo.h, t, 0);
        if (bDone) {
            nMoveState = -1;
        }
    }

    s32 x = rcCur.x;
    s32 y = rcCur.y;
    s32 w = rcCur.w;
    s32 h = rcCur.h;
    // The shake is added to local copies, so it never builds up in rcCur or disturbs a running
    // move.
    if (pZoom != nullptr && pZoom->IsShaking()) {
        const Vector4& v = pZoom->GetShakeOffsetRef();
        x = static_cast<s32>(F(x) + v.x);
        y = static_cast<s32>(F(y) + v.y);
    }

    // Waits for the motion to end, since an unforced expression is refused while one runs;
    // clearing the flag makes the restore happen once per motion.
    if (bExprRestore != 0 && IsMotionIdle()) {
        ReapplyExpression();
        bExprRestore = 0;
    }

    portrait.Update(&x, &y, &w, &h);
    // Taken after portrait.Update, which receives the rectangle by address. The live shift enters
    // only here, so rcCur and the moves built on it stay unshifted.
    rcDraw = {ToS16(F(x) + fShiftX), ToS16(y), ToS16(w), ToS16(h)};

    if (bClockStarted == 0) {
        portrait.RestartClock();
        bClockStarted = 1;
    }

    // An ended widget is let go before it is touched again: the effect layer's GetFree may hand it
    // to another character from then on.
    if (pEffectUi != nullptr && IsUiStateEnd(pEffectUi)) {
        pEffectUi = nullptr;
    }
    if (pEffectUi != nullptr) {
        // The widget follows the character on the layout screen and scales
        // with its size class.
        pEffectUi->Calc();
        const s32 nClassA = W / 2 + W / 15;
        // The scale is the placement's width over the reference size A: at 960, type 0 gives 464 /
        // 544, about 0.85, and types 5..9 give 1.
        const f32 s = nClassA > 0 ? F(GetPlacementWidth()) / F(nClassA) : 0.0f;
        const f32 fToLayout = W > 0 ? ADV_LAYOUT_WIDTH / F(W) : 0.0f;
        f32 ox = 0.0f;
        f32 oy = 0.0f;
        pEffectUi->GetOffset(&ox, &oy);
        Matrix44 mScale;
        Matrix44 mMove;
        Matrix44 mWorld;
        Mat44ScalingUniform(&mScale, s);
        // Only x follows the character, converted to layout units: on a 1920-wide back buffer x =
        // 100 becomes 50. Height comes from the widget's offset alone. rcCur is used, so neither
        // shake nor live shift moves the effect.
        Mat44Translation(&mMove, F(rcCur.x) * fToLayout + ox * s, oy * s, 0.0f);
        Mat44Multiply(&mWorld, mScale, mMove);
        pEffectUi->SetWorldMatrix(mWorld);
    }
}

// ---- drawing

void CAdvCharacter::Draw()
{
    if (bShown == 0) {
        return;
    }
    const s32 W = GetScreenWidth();
    const s32 H = GetScreenHeight();
    const s32 x = rcDraw.x;
    const s32 y = rcDraw.y;
    const s32 w = rcDraw.w;
    const s32 h = rcDraw.h;
    if (x >= W / 2 || x + w <= 0 || y >= H / 2 || y + h <= 0) {
        return;
    }
    // The prepare and finish calls bracket the portrait's drawing and come after the early
    // returns, so a skipped character opens no pair.
    FaceHostPrepareDraw();
    portrait.Draw(x, y, w, h);
    FaceHostFinishDraw();
}

void CAdvCharacter::DrawEffect(const CCamera* pCamera)
{
    // Hiding the character stops only the drawing; Update goes on advancing an attached widget
    // until its animation ends.
    if (bShown == 0 || pCamera == nullptr || pEffectUi == nullptr) {
        return;
    }
    Matrix44 mView;
    Matrix44 mProj;
    pCamera->GetView(&mView);
    pCamera->GetProjection(&mProj);
    pEffectUi->Draw(mView, mProj);
}
