// What a drawing backend adds to the checked device.
//
// The checked device keeps every object, state and rule; a renderer
// attached to it (CheckedDevice::AttachRenderer) is told of each call the
// device has already validated, under the device lock, and puts pixels on a
// screen. Pixels then live in two places: the device's memory copy of each
// level (PixelLevel) and the renderer's copy. PixelLevel::bRendererNewer says
// the renderer's copy is newer (a draw or a clear wrote it); the device asks
// the renderer to bring it back (Download) before it reads or writes the
// memory copy, and bumps PixelLevel::uVersion after it wrote that copy, so
// the renderer uploads it before its next use. Buffers are written only
// through locks: BufferStore keeps the byte range written since the renderer
// last took it.
#pragma once

#include "platform/device.h"

namespace plat {

class CheckedObject;
class CheckedSurface;
struct DrawView;
struct MediaVideoFrame;
struct MediaWindowState;

class DeviceRenderer {
public:
    virtual ~DeviceRenderer() = default;

    // A validated draw of the device's bound state.
    virtual void Draw(const DrawView& rDraw) = 0;
    // A validated clear of the bound targets; false when the renderer could
    // not do it (the device then clears its memory copies).
    virtual bool Clear(u32 uRectCount, const Rect* pRects, u32 uFlags, u32 uColor, f32 fZ, u32 uStencil) = 0;
    // Copies the renderer may do itself (both rectangles resolved); false: the device copies in memory.
    virtual bool StretchRect(CheckedSurface* pSource, const Rect& rSource, CheckedSurface* pDest,
                             const Rect& rDest, u32 eFilter) = 0;
    virtual void EndScene() = 0;
    // Shows the back buffer; RESULT_OK or the failure Present reports.
    virtual Result Present(const Rect* pSource, const Rect* pDest) = 0;
    // After a successful Reset: the new back buffer and presentation.
    virtual void Reset(const PresentParams& rParams) = 0;
    // The renderer's pixels of a surface back into its memory copy.
    virtual void Download(CheckedSurface* pSurface) = 0;
    // An object is going away.
    virtual void Forget(CheckedObject* pObject) = 0;
    // A new shader's token stream; a failure makes its creation fail.
    virtual Result CheckShader(const u32* pTokens, u32 uTokenCount, bool bPixel) = 0;
    // Shows a movie picture in the device window instead of the back buffer
    // (see PresentVideoWindow); false when the renderer shows nothing.
    virtual bool ShowVideoPicture(const MediaVideoFrame& /*rFrame*/, const MediaWindowState& /*rWindow*/)
    {
        return false;
    }
};

}  // namespace plat
