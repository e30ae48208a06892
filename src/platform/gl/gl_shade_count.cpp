// OpenGL renderer: counting the pixels a frame shades (see gl_renderer.h).
//
// A frame is counted from the first draw after a picture is shown to the
// next picture shown. Clears and copies shade nothing and are not counted.
// Counting each draw (SHADE_DRAWS) waits for every draw's count; it tells
// which kinds of draw shade most: a kind is the target's size, the
// programs, the first texture's size, the blending, depth and primitive
// counts, which between them name the draw's maker.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "platform/gl/gl_renderer.h"
#include "platform/checked/checked_objects.h"

namespace plat {

// Switches the counting mode and starts every figure from zero. The work is handed to m_thread,
// and nothing changes when Entered yields null.
void GlRenderer::SetShadeCounting(ShadeCounting eCounting)
{
    m_thread.Run([&] {
        const Entered entered(*this);
        if (entered.Get() == nullptr) return;
        // A query still open under the old mode is closed before the mode changes, since OpenGL
        // refuses a second glBeginQuery on the same target. Its result is dropped.
        if (m_bShadeActive) {
            glEndQuery(m_eShadeTarget);
            m_bShadeActive = false;
        }
        m_eShade = eCounting;
        // Target and query name are settled once, on the first call. A query object keeps the type
        // of its first glBeginQuery, so m_eShadeTarget must not change after that.
        if (m_uShadeQuery == 0) {
            // Where the driver counts shader invocations, they are what a frame shades (discarded pixels too).
            GLint iCount = 0;
            glGetIntegerv(GL_NUM_EXTENSIONS, &iCount);
            for (GLint i = 0; i < iCount; ++i) {
                const char* psz = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
                if (psz != nullptr && std::string(psz) == "GL_ARB_pipeline_statistics_query") {
                    m_eShadeTarget = GL_FRAGMENT_SHADER_INVOCATIONS_ARB;
                }
            }
            glGenQueries(1, &m_uShadeQuery);
        }
        m_shade = ShadeFigures{};
        // Set again after the reset above, because ShadeReport uses it to name the unit that was
        // counted.
        m_shade.bInvocations = m_eShadeTarget == GL_FRAGMENT_SHADER_INVOCATIONS_ARB;
        m_uShadeFrame = m_uShadeSpanTotal = m_uShadeSpanMost = m_uShadeSpanFrames = 0;
        m_shadeDraws.clear();
    });
}

// Returns the totals gathered since the last SetShadeCounting; the periodic reports do not reset
// them. The copy is made through m_thread, like the updates in SetShadeCounting.
GlRenderer::ShadeFigures GlRenderer::GetShadeFigures()
{
    ShadeFigures figures;
    m_thread.Run([&] { figures = m_shade; });
    return figures;
}

// In SHADE_FRAMES mode a single query spans the whole frame. The first call opens it and later
// calls return at once, until ShadeFrameEnd closes it.
void GlRenderer::ShadeFrameBegin()
{
    if (m_eShade != SHADE_FRAMES || m_bShadeActive) return;
    glBeginQuery(m_eShadeTarget, m_uShadeQuery);
    m_bShadeActive = true;
}

// In SHADE_FRAMES mode this only makes sure the frame's query is open. In SHADE_DRAWS mode it
// opens a query for this one draw, which ShadeDrawEnd must close before the next draw begins.
void GlRenderer::ShadeDrawBegin()
{
    ShadeFrameBegin();
    if (m_eShade != SHADE_DRAWS) return;
    glBeginQuery(m_eShadeTarget, m_uShadeQuery);
    m_bShadeActive = true;
}

// Files the draw's count under a key built from m_pBound, so it has to run while the state the
// draw used is still bound.
void GlRenderer::ShadeDrawEnd(const DrawView& rDraw, const GlProgram& rProgram)
{
    if (m_eShade != SHADE_DRAWS || !m_bShadeActive) return;
    glEndQuery(m_eShadeTarget);
    m_bShadeActive = false;
    GLuint64 uPixels = 0;
    glGetQueryObjectui64v(m_uShadeQuery, GL_QUERY_RESULT, &uPixels);
    // In this mode the frame's total is the sum of its draws; ShadeFrameEnd takes it from here.
    m_uShadeFrame += uPixels;
    const BoundState& d = *m_pBound;
    const StateBlock& s = *d.pStates;
    const PixelLevel& rTarget = d.apTargets[0]->Pixels();
    u32 uTexW = 0, uTexH = 0;
    if (d.apTextures[0] != nullptr) {
        const PixelLevel& rLevel = d.apTextures[0]->Level(0);
        uTexW = rLevel.uWidth;
        uTexH = rLevel.uHeight;
    }
    char szKey[256];
    std::snprintf(szKey, sizeof(szKey),
                  "target %u %ux%u program %u%s vs %u ps %u texture0 %ux%u blend %u:%u/%u:%u z %u/%u prims %u",
                  d.apTargets[0]->Serial(), rTarget.uWidth, rTarget.uHeight, rProgram.uProgram, rProgram.bFixedFunction ? " (fixed)" : "",
                  d.pVertexShader != nullptr ? d.pVertexShader->Serial() : 0,
                  d.pPixelShader != nullptr ? d.pPixelShader->Serial() : 0, uTexW, uTexH,
                  s.renderStates[RS_ALPHA_BLEND_ENABLE], s.renderStates[RS_SRC_BLEND],
                  s.renderStates[RS_DEST_BLEND], s.renderStates[RS_BLEND_OP], s.renderStates[RS_DEPTH_ENABLE],
                  s.renderStates[RS_DEPTH_WRITE_ENABLE], rDraw.uPrimitiveCount);
    // Only draws that shade at least a fiftieth of their own target are listed singly: on 800x600
    // that is 480000 / 50 = 9600 pixels. The cast to u64 keeps the area from overflowing 32 bits.
    if (uPixels * 50 >= static_cast<u64>(rTarget.uWidth) * rTarget.uHeight) {
        char szLine[320];
        std::snprintf(szLine, sizeof(szLine), "%.3f windows: %s", static_cast<f64>(uPixels) /
                      static_cast<f64>(std::max<u64>(1, static_cast<u64>(rTarget.uWidth) * rTarget.uHeight)), szKey);
        m_shadeFrameDraws.emplace_back(szLine);
    }
    // Draws with equal keys share one tally, in whichever frame of the span they occur;
    // ShadeReport empties the map.
    ShadeTally& rTally = m_shadeDraws[szKey];
    rTally.uPixels += uPixels;
    ++rTally.uDraws;
}

// Closes the frame's count and adds it to two sets of figures: m_shade, which runs on until the
// mode is set again, and the span, which ShadeReport resets.
void GlRenderer::ShadeFrameEnd()
{
    if (m_eShade == SHADE_OFF) return;
    u64 uPixels = m_uShadeFrame;
    if (m_eShade == SHADE_FRAMES && m_bShadeActive) {  // else nothing was drawn: 0
        glEndQuery(m_eShadeTarget);
        m_bShadeActive = false;
        GLuint64 uResult = 0;
        // Waits until the GPU has finished the frame's draws, so this mode waits once a frame.
        glGetQueryObjectui64v(m_uShadeQuery, GL_QUERY_RESULT, &uResult);
        uPixels = uResult;
    }
    m_uShadeFrame = 0;
    // Keeps the finished frame's lines for ShadeReport and leaves an empty list for the next
    // frame. This has to come before the report below.
    m_shadeLastFrameDraws.swap(m_shadeFrameDraws);
    m_shadeFrameDraws.clear();
    CheckedSurface* pBack = m_pDevice->m_pBackBuffer;
    // Without a back buffer the last known window size stays in use.
    if (pBack != nullptr) {
        m_shade.uWindow = static_cast<u64>(pBack->Pixels().uWidth) * pBack->Pixels().uHeight;
    }
    ++m_shade.uFrames;
    m_shade.uLast = uPixels;
    m_shade.uMost = std::max(m_shade.uMost, uPixels);
    m_shade.uTotal += uPixels;
    ++m_uShadeSpanFrames;
    m_uShadeSpanTotal += uPixels;
    m_uShadeSpanMost = std::max(m_uShadeSpanMost, uPixels);
    if (m_uShadeSpanFrames >= SHADE_REPORT_FRAMES) ShadeReport();
}

// Prints the span's figures and starts a new span. It divides by m_uShadeSpanFrames, which must
// therefore be at least 1; ShadeFrameEnd counts the frame before calling.
void GlRenderer::ShadeReport()
{
    // One window is the back buffer's area: at 1280x720 a mean of 1843200 pixels prints as 2.00
    // windows. While no size is known the divisor is 1 and the figures are plain pixels.
    const f64 fWindow = m_shade.uWindow > 0 ? static_cast<f64>(m_shade.uWindow) : 1.0;
    const f64 fMean = static_cast<f64>(m_uShadeSpanTotal) / static_cast<f64>(m_uShadeSpanFrames);
    std::fprintf(stderr,
                 "gl: shaded over %" PRIu64 " frames: mean %.0f, most %" PRIu64 " pixels a frame; "
                 "%.2f and %.2f windows of %" PRIu64 " (%s)\n",
                 m_uShadeSpanFrames, fMean, m_uShadeSpanMost, fMean / fWindow,
                 static_cast<f64>(m_uShadeSpanMost) / fWindow, m_shade.uWindow,
                 m_shade.bInvocations ? "fragment-shader invocations" : "samples passed");
    if (m_eShade == SHADE_DRAWS) {
        // Holds pointers to the keys inside m_shadeDraws, so the map may be cleared only after the
        // listing.
        std::vector<std::pair<u64, const std::string*>> order;
        for (const auto& [sKey, rTally] : m_shadeDraws) order.emplace_back(rTally.uPixels, &sKey);
        // Sorted by total pixels, so many small draws can rank above one large one.
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (size_t i = 0; i < order.size() && i < 16; ++i) {
            const ShadeTally& rTally = m_shadeDraws[*order[i].second];
            // Averages over all frames of the span, including those without this kind of draw: 30
            // draws in 60 frames print as 0.5. The windows here are back buffers, not the draw's
            // own target as in ShadeDrawEnd.
            std::fprintf(stderr, "gl:   %.3f windows a frame, %.1f draws a frame: %s\n",
                         static_cast<f64>(rTally.uPixels) / fWindow / static_cast<f64>(m_uShadeSpanFrames),
                         static_cast<f64>(rTally.uDraws) / static_cast<f64>(m_uShadeSpanFrames),
                         order[i].second->c_str());
        }
        m_shadeDraws.clear();
        std::fprintf(stderr, "gl:   the last frame's draws of a fiftieth of the target or more, in order:\n");
        for (const std::string& sLine : m_shadeLastFrameDraws) std::fprintf(stderr, "gl:     %s\n", sLine.c_str());
    }
    std::fflush(stderr);
    m_uShadeSpanFrames = m_uShadeSpanTotal = m_uShadeSpanMost = 0;
}

}  // namespace plat
