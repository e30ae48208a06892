// The GPU particle emitter object of a type-5 node: the per-particle vertex
// buffer, six side x side state targets (state A and B of two sets, and the
// saved initial states), and four lookup textures filled once from the node
// record (alpha over life, pattern rectangles, initial shape positions and
// directions). Each draw of the instance runs the first-time initial pass,
// a restore of the initial states after a restart, one update pass when a
// step is due, and always the draw pass (point sprites), setting device
// states directly and putting back those it saves.
//
// Every emitter lives in one global list; the binding of an effect file
// creates one per GPU-emitter request of its resource list and destroys it
// with the binding; runtime shutdown releases what is left and the kit.
#pragma once

#include "base/types.h"
#include "effect/runtime/bm3_list.h"
#include "platform/device.h"

class CBm3File;
struct Bm3FileNode;
struct Bm3GpuEmitterState;

// Record offsets of a type-5 node (little-endian fields of the effect file).
enum Bm3GpuField : u32 {
    BM3_GPU_NAME_SHAPE_MODEL = 48,  // string slots
    BM3_GPU_NAME_TEXTURE = 64,
    BM3_GPU_NAME_POS_MODEL = 80,
    BM3_GPU_COLOR_BASE = 104,
    BM3_GPU_COLOR_RANGE = 120,
    BM3_GPU_VISIBLE = 136,
    BM3_GPU_RESPAWN = 137,
    BM3_GPU_SHAPE_DIRECTIONS = 139,
    BM3_GPU_UNIFORM_COLOR = 140,
    BM3_GPU_ALPHA_TEST = 141,
    BM3_GPU_DEPTH_WRITE = 142,
    BM3_GPU_DELAY_BASE = 152,
    BM3_GPU_DELAY_RANGE = 156,
    BM3_GPU_LIFE_BASE = 160,
    BM3_GPU_LIFE_RANGE = 164,
    BM3_GPU_COUNT = 172,
    BM3_GPU_SPREAD = 176,
    BM3_GPU_PATTERN_TIME = 180,
    BM3_GPU_GRID_TIME = 184,
    BM3_GPU_PRIORITY = 192,
    BM3_GPU_ALPHA_BLEND = 196,
    BM3_GPU_COLOR_BLEND = 200,
    BM3_GPU_SHAPE_INNER = 204,
    BM3_GPU_SHAPE_ANGLES = 208,
    BM3_GPU_DRAG = 224,
    BM3_GPU_TURB_START = 228,
    BM3_GPU_TURB_STRENGTH = 232,
    BM3_GPU_TURB_PERIOD = 236,
    BM3_GPU_SIZE_BASE = 240,
    BM3_GPU_SIZE_RANGE = 244,
    BM3_GPU_ALPHA_REF = 252,
    BM3_GPU_POS_INNER = 256,
    BM3_GPU_POS_ANGLES = 260,
    BM3_GPU_BLEND_START = 276,
    BM3_GPU_BLEND_END = 280,
    BM3_GPU_SPACE = 304,
    BM3_GPU_SHAPE = 316,
    BM3_GPU_MODEL_POINTS = 320,
    BM3_GPU_SHAPE_SIZE = 324,
    BM3_GPU_SHAPE_MODEL = 336,
    BM3_GPU_INIT_POS = 348,
    BM3_GPU_RANGE_POS = 360,
    BM3_GPU_INIT_VEL = 372,
    BM3_GPU_RANGE_VEL = 384,
    BM3_GPU_GRAVITY = 396,
    BM3_GPU_POS_SIZE = 408,
    BM3_GPU_POS_MODEL = 420,
    BM3_GPU_BLEND = 444,
    BM3_GPU_ALPHA_SOURCE = 448,
    BM3_GPU_ALPHA_CURVE = 456,
    BM3_GPU_ALPHA_COMPARE = 472,
    BM3_GPU_DEPTH_COMPARE = 476,
    BM3_GPU_FILTER = 480,
    BM3_GPU_PATTERN_SOURCE = 484,
    BM3_GPU_GRID = 488,
    BM3_GPU_PATTERN_TABLE = 496,    // the 16-byte pattern-table header (count at 498, width at 500, slot at 504)
    BM3_GPU_PATTERN_WIDTH = 500,
    BM3_GPU_POS_SHAPE = 512,
};

// More particles than this are not simulated (a side of 512 texels): the
// count is read from the file, and each particle costs 36 vertex bytes and
// six state texels.
constexpr u32 BM3_GPU_MAX_PARTICLES = 512u * 512u;
// Widest pattern texture.
constexpr u32 BM3_GPU_MAX_PATTERN = 8192;

enum Bm3GpuTarget : u32 {
    BM3_GPU_SET0_A = 0,
    BM3_GPU_SET0_B = 1,
    BM3_GPU_SET1_A = 2,
    BM3_GPU_SET1_B = 3,
    BM3_GPU_INITIAL_A = 4,
    BM3_GPU_INITIAL_B = 5,
    BM3_GPU_TARGETS = 6,
};

struct Bm3GpuEmitter {
    Bm3ListNode link;           // the global list of GPU emitters
    u32 uCount;                 // N
    u32 uSide;                  // ceil(sqrt(N))
    u32 uCurrent;               // the set holding the current states
    plat::Surface* apSurface[BM3_GPU_TARGETS];
    plat::Texture* apTarget[BM3_GPU_TARGETS];
    plat::VertexBuffer* pVertexBuffer;
    plat::Texture* pAlpha;      // 256 x 1 R32F
    plat::Texture* pPattern;    // W x 1 A32B32G32R32F
    plat::Texture* pShapePosition;   // side x side A32B32G32R32F; gone after the initial pass
    plat::Texture* pShapeDirection;
    u32 uPatternWidth;
    u32 uTimePerTexel;
    u8 bInitialised;
};

// The payload of a GPU-emitter request in an effect binding's resource list
// (kind 6): filed by the node's Create, filled by the binding.
struct Bm3GpuRequest {
    const Bm3FileNode* pNode;
    const void* pInitialModel;      // model data of the initial shape, or null
    const void* pPositionModel;     // model data of the emitter-position shape, or null
    Bm3GpuEmitter* pEmitter;        // filled by Bm3CreateGpuEmitter
    const CBm3File* pFile;          // the file the record is read through
};

// The pattern texture's width and time per texel for a record (0 width: the record is refused).
struct Bm3GpuPatternSize {
    u32 uWidth;
    u32 uTimePerTexel;
};
Bm3GpuPatternSize Bm3GpuPatternSizeOf(const CBm3File& file, const Bm3FileNode* pNode);
// The W rectangles (u, v, width, height) of the pattern texture; false when the record's entries do not make W.
bool Bm3GpuPatternFill(const CBm3File& file, const Bm3FileNode* pNode, u32 uWidth, f32* pOut);
// The side of the state textures for N particles: ceil(sqrt(N)) in single precision, at least enough texels.
u32 Bm3GpuSide(u32 uCount);

// Creates the emitter of a request (the kit first); false, with the request
// left without one, when the kit or any device object cannot be made.
bool Bm3CreateGpuEmitter(Bm3GpuRequest* pRequest);
// Fills an allocated emitter; false (and everything it made released) on any failure.
bool Bm3GpuEmitterInit(Bm3GpuEmitter* pEmitter, const Bm3GpuRequest* pRequest);
// The passes of one draw of the instance.
void Bm3GpuEmitterRun(Bm3GpuEmitter* pEmitter, Bm3GpuEmitterState* pState, const f32* pView,
                      const f32* pProjection);
// N of the state's emitter, 0 without one.
u32 Bm3GpuEmitterCount(const Bm3GpuEmitterState* pState);
// Releases, unlinks and frees the request's emitter (nothing without one).
void Bm3DestroyGpuEmitter(Bm3GpuRequest* pRequest);
// Releases and frees every emitter of the global list, then the kit.
void Bm3ReleaseAllGpuEmitters();
// Emitters in the global list.
u32 Bm3GpuEmitterLiveCount();
