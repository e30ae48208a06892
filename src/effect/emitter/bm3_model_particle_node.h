// The record of a model particle emitter node (node type 6): the byte
// offset of every field the model kind, its orientation stages, its stage
// bindings and its draw loops read, and a typed view that reads them from a
// node of an accepted file (a field past the record reads as 0, like every
// CBm3File field).
//
// Texture layer 1's eleven parameter words lie BM3_MODEL_LAYER_STEP bytes
// after layer 0's; the layer accessors take the layer (0 or 1).
#pragma once

#include "effect/runtime/bm3_file.h"

// Names (string slots).
constexpr u32 BM3_MODEL_SHAPE_MODEL_NAME = 48;     // model data of the mesh emit shapes
constexpr u32 BM3_MODEL_NAME = 64;                 // the model drawn
constexpr u32 BM3_MODEL_LAYER0_TEXTURE_NAME = 80;
constexpr u32 BM3_MODEL_LAYER1_TEXTURE_NAME = 96;
constexpr u32 BM3_MODEL_MODULE_COUNT = 16;
// Colours (vec3, a fourth float not read).
constexpr u32 BM3_MODEL_COLOR_BASE = 120;
constexpr u32 BM3_MODEL_COLOR_RANGE = 136;
constexpr u32 BM3_MODEL_RENDER_VEC = 152;          // three f32 copied into the render block
constexpr u32 BM3_MODEL_LAYER0_COLOR_BASE = 168;
constexpr u32 BM3_MODEL_LAYER0_COLOR_RANGE = 184;
constexpr u32 BM3_MODEL_LAYER1_COLOR_BASE = 200;
constexpr u32 BM3_MODEL_LAYER1_COLOR_RANGE = 216;
constexpr u32 BM3_MODEL_SHADING_A = 232;           // three words copied into nodeParams
constexpr u32 BM3_MODEL_SHADING_B = 248;           // three words copied into nodeParams
// Bytes.
constexpr u32 BM3_MODEL_DRAW_ENABLE = 264;
constexpr u32 BM3_MODEL_DEPTH_SORT = 266;
constexpr u32 BM3_MODEL_EMIT_OUTWARD = 270;
constexpr u32 BM3_MODEL_ALPHA_TEST = 273;
constexpr u32 BM3_MODEL_FACE_CULLING = 274;
constexpr u32 BM3_MODEL_DEPTH_WRITE = 275;
constexpr u32 BM3_MODEL_SHADER_OPTION_A = 276;
constexpr u32 BM3_MODEL_RENDER_BYTE = 279;         // render state; also a shader option
constexpr u32 BM3_MODEL_SHADER_OPTION_B = 280;
// Modes and their parameters.
constexpr u32 BM3_MODEL_LIFETIME_BASE = 300;       // s32
constexpr u32 BM3_MODEL_INHERIT_MODE = 308;
constexpr u32 BM3_MODEL_EMIT_SHAPE = 340;
constexpr u32 BM3_MODEL_POS_MODE = 344;
constexpr u32 BM3_MODEL_ROT_MODE = 348;
constexpr u32 BM3_MODEL_SCALE_MODE = 352;
constexpr u32 BM3_MODEL_COLOR_MODE = 356;
constexpr u32 BM3_MODEL_ALPHA_MODE = 360;
constexpr u32 BM3_MODEL_ALPHA_PHASE_RANGE = 364;   // u32
// Texture layer n's eleven words at BM3_MODEL_LAYER0 + n x BM3_MODEL_LAYER_STEP.
constexpr u32 BM3_MODEL_LAYER0 = 368;
constexpr u32 BM3_MODEL_LAYER_STEP = 44;
constexpr u32 BM3_MODEL_LAYER_PATTERN_MODE = 0;    // offsets inside a layer's words
constexpr u32 BM3_MODEL_LAYER_FLIP_MODE = 4;
constexpr u32 BM3_MODEL_LAYER_DURATION_SCALE = 8;
constexpr u32 BM3_MODEL_LAYER_RANDOM_START = 12;
constexpr u32 BM3_MODEL_LAYER_FRAMES_PER_CELL = 20;
constexpr u32 BM3_MODEL_LAYER_COLOR_MODE = 24;
constexpr u32 BM3_MODEL_LAYER_ALPHA_MODE = 28;
constexpr u32 BM3_MODEL_LAYER_UV_TRANS_MODE = 32;
constexpr u32 BM3_MODEL_LAYER_UV_ROT_MODE = 36;
constexpr u32 BM3_MODEL_LAYER_UV_SCALE_MODE = 40;
// Floats.
constexpr u32 BM3_MODEL_SORT_KEY = 460;
constexpr u32 BM3_MODEL_ALPHA_INHERITANCE = 464;
constexpr u32 BM3_MODEL_COLOR_INHERITANCE = 468;
constexpr u32 BM3_MODEL_EMIT_INNER_RATIO = 476;
constexpr u32 BM3_MODEL_EMIT_ANGLES = 480;         // four f32
constexpr u32 BM3_MODEL_ALPHA_BASE = 496;
constexpr u32 BM3_MODEL_ALPHA_RANGE = 500;
constexpr u32 BM3_MODEL_ALPHA_REF = 504;
constexpr u32 BM3_MODEL_RENDER_F508 = 508;         // render block; non-zero is also a shader option
constexpr u32 BM3_MODEL_RENDER_F512 = 512;
constexpr u32 BM3_MODEL_LAYER0_ALPHA_BASE = 516;
constexpr u32 BM3_MODEL_LAYER0_ALPHA_RANGE = 520;
constexpr u32 BM3_MODEL_LAYER1_ALPHA_BASE = 524;
constexpr u32 BM3_MODEL_LAYER1_ALPHA_RANGE = 528;
constexpr u32 BM3_MODEL_RENDER_F532 = 532;
constexpr u32 BM3_MODEL_SHADING_C = 536;           // word copied into nodeParams
constexpr u32 BM3_MODEL_SHADING_D = 540;           // f32 copied into nodeParams
constexpr u32 BM3_MODEL_SHADING_E = 544;           // f32 copied into nodeParams
constexpr u32 BM3_MODEL_ALPHA_INHERIT_MODE = 580;  // s32
// Curves (scalar).
constexpr u32 BM3_MODEL_ALPHA_CURVE = 608;
constexpr u32 BM3_MODEL_LAYER0_ALPHA_CURVE = 624;
constexpr u32 BM3_MODEL_LAYER1_ALPHA_CURVE = 640;
constexpr u32 BM3_MODEL_SHAPE_SOURCE = 656;        // u32; 4: mesh shapes read the model at 48
// Vectors.
constexpr u32 BM3_MODEL_EMIT_SIZE = 664;
constexpr u32 BM3_MODEL_EMIT_ROTATION = 676;
constexpr u32 BM3_MODEL_EMIT_MESH_SCALE = 688;
constexpr u32 BM3_MODEL_POS_PARAMS = 700;          // six vec3: base, range, vel base/range, acc base/range
constexpr u32 BM3_MODEL_ROT_PARAMS = 772;
constexpr u32 BM3_MODEL_SCALE_PARAMS = 844;
constexpr u32 BM3_MODEL_RENDER_VEC_B = 916;        // three f32 copied into the render block
constexpr u32 BM3_MODEL_LAYER0_UV_PIVOT = 928;
constexpr u32 BM3_MODEL_LAYER0_UV_TRANS = 940;     // six vec3 each
constexpr u32 BM3_MODEL_LAYER0_UV_ROT = 1012;
constexpr u32 BM3_MODEL_LAYER0_UV_SCALE = 1084;
constexpr u32 BM3_MODEL_LAYER1_UV_PIVOT = 1156;
constexpr u32 BM3_MODEL_LAYER1_UV_TRANS = 1168;
constexpr u32 BM3_MODEL_LAYER1_UV_ROT = 1240;
constexpr u32 BM3_MODEL_LAYER1_UV_SCALE = 1312;
// Curves (three-component unless noted).
constexpr u32 BM3_MODEL_POS_CURVE = 1392;
constexpr u32 BM3_MODEL_POS_RATE_CURVE = 1408;
constexpr u32 BM3_MODEL_ROT_CURVE = 1424;
constexpr u32 BM3_MODEL_ROT_RATE_CURVE = 1440;
constexpr u32 BM3_MODEL_SCALE_CURVE = 1456;
constexpr u32 BM3_MODEL_SCALE_RATE_CURVE = 1472;
constexpr u32 BM3_MODEL_LAYER0_UV_CURVES = 1488;   // translation, its rate, rotation, rate, scale, rate
constexpr u32 BM3_MODEL_LAYER1_UV_CURVES = 1584;
constexpr u32 BM3_MODEL_COLOR_CURVE = 1696;
constexpr u32 BM3_MODEL_LAYER0_COLOR_CURVE = 1712;
constexpr u32 BM3_MODEL_LAYER1_COLOR_CURVE = 1728;
// Render and texture words.
constexpr u32 BM3_MODEL_BLEND_MODE = 1744;
constexpr u32 BM3_MODEL_ALPHA_COMPARE = 1752;      // s32
constexpr u32 BM3_MODEL_DEPTH_COMPARE = 1756;      // s32; -1 no depth test
constexpr u32 BM3_MODEL_LAYER_BLEND_MODE = 1760;
constexpr u32 BM3_MODEL_LAYER0_ADDRESS = 1764;
constexpr u32 BM3_MODEL_LAYER1_ADDRESS = 1768;
constexpr u32 BM3_MODEL_LAYER0_FILTER = 1772;
constexpr u32 BM3_MODEL_LAYER1_FILTER = 1776;
constexpr u32 BM3_MODEL_SHADER_OPTION_C = 1780;
constexpr u32 BM3_MODEL_LAYER0_PATTERNS = 1824;
constexpr u32 BM3_MODEL_LAYER1_PATTERNS = 1840;
constexpr u32 BM3_MODEL_ORIENTATION = 1896;        // u32 0..5
constexpr u32 BM3_MODEL_FACING_TARGET = 1900;      // u32; 1: the camera position

// A node of type 6 read through its file; each accessor is named after the
// field it reads. Vector fields take the component (0..2), layer fields the
// layer (0 or 1).
class Bm3ModelNodeView {
public:
    Bm3ModelNodeView(const CBm3File* pFile, const Bm3FileNode* pNode) : m_pFile(pFile), m_pNode(pNode) {}

    const CBm3File* File() const { return m_pFile; }
    u32 nodeType() const { return U32(0); }
    u32 moduleCount() const { return U32(BM3_MODEL_MODULE_COUNT); }

    // Names; null when the slot holds none or an empty name.
    const char* shapeModelName() const { return Name(BM3_MODEL_SHAPE_MODEL_NAME); }
    const char* modelName() const { return Name(BM3_MODEL_NAME); }
    const char* layer0TextureName() const { return Name(BM3_MODEL_LAYER0_TEXTURE_NAME); }
    const char* layer1TextureName() const { return Name(BM3_MODEL_LAYER1_TEXTURE_NAME); }
    const char* layerTextureName(u32 l) const { return l == 0 ? layer0TextureName() : layer1TextureName(); }

    // Vectors.
    f32 colorBase(u32 c) const { return Vec(BM3_MODEL_COLOR_BASE, c); }
    f32 colorRange(u32 c) const { return Vec(BM3_MODEL_COLOR_RANGE, c); }
    f32 layer0ColorBase(u32 c) const { return Vec(BM3_MODEL_LAYER0_COLOR_BASE, c); }
    f32 layer0ColorRange(u32 c) const { return Vec(BM3_MODEL_LAYER0_COLOR_RANGE, c); }
    f32 layer1ColorBase(u32 c) const { return Vec(BM3_MODEL_LAYER1_COLOR_BASE, c); }
    f32 layer1ColorRange(u32 c) const { return Vec(BM3_MODEL_LAYER1_COLOR_RANGE, c); }
    f32 emitSize(u32 c) const { return Vec(BM3_MODEL_EMIT_SIZE, c); }
    f32 emitRotation(u32 c) const { return Vec(BM3_MODEL_EMIT_ROTATION, c); }
    f32 emitMeshScale(u32 c) const { return Vec(BM3_MODEL_EMIT_MESH_SCALE, c); }
    // A motion parameter of the position, rotation or scale module (its
    // block at uParams: BM3_MODEL_POS_PARAMS and the others): group g of six
    // (base, range, velocity base and range, acceleration base and range).
    f32 motion(u32 uParams, u32 g, u32 c) const { return Vec(uParams + 12 * (g < 6 ? g : 0), c); }
    f32 posBase(u32 c) const { return motion(BM3_MODEL_POS_PARAMS, 0, c); }
    f32 posRange(u32 c) const { return motion(BM3_MODEL_POS_PARAMS, 1, c); }
    f32 posVelBase(u32 c) const { return motion(BM3_MODEL_POS_PARAMS, 2, c); }
    f32 posVelRange(u32 c) const { return motion(BM3_MODEL_POS_PARAMS, 3, c); }
    f32 posAccBase(u32 c) const { return motion(BM3_MODEL_POS_PARAMS, 4, c); }
    f32 posAccRange(u32 c) const { return motion(BM3_MODEL_POS_PARAMS, 5, c); }
    f32 rotBase(u32 c) const { return motion(BM3_MODEL_ROT_PARAMS, 0, c); }
    f32 rotRange(u32 c) const { return motion(BM3_MODEL_ROT_PARAMS, 1, c); }
    f32 rotVelBase(u32 c) const { return motion(BM3_MODEL_ROT_PARAMS, 2, c); }
    f32 rotVelRange(u32 c) const { return motion(BM3_MODEL_ROT_PARAMS, 3, c); }
    f32 rotAccBase(u32 c) const { return motion(BM3_MODEL_ROT_PARAMS, 4, c); }
    f32 rotAccRange(u32 c) const { return motion(BM3_MODEL_ROT_PARAMS, 5, c); }
    f32 scaleBase(u32 c) const { return motion(BM3_MODEL_SCALE_PARAMS, 0, c); }
    f32 scaleRange(u32 c) const { return motion(BM3_MODEL_SCALE_PARAMS, 1, c); }
    f32 scaleVelBase(u32 c) const { return motion(BM3_MODEL_SCALE_PARAMS, 2, c); }
    f32 scaleVelRange(u32 c) const { return motion(BM3_MODEL_SCALE_PARAMS, 3, c); }
    f32 scaleAccBase(u32 c) const { return motion(BM3_MODEL_SCALE_PARAMS, 4, c); }
    f32 scaleAccRange(u32 c) const { return motion(BM3_MODEL_SCALE_PARAMS, 5, c); }
    f32 layer0UvPivot(u32 c) const { return Vec(BM3_MODEL_LAYER0_UV_PIVOT, c); }
    f32 layer1UvPivot(u32 c) const { return Vec(BM3_MODEL_LAYER1_UV_PIVOT, c); }
    // UV translation (a 0), rotation (1) or scale (2) of a layer: group g of six
    // (base, range, velocity base and range, acceleration base and range).
    f32 layerUv(u32 l, u32 a, u32 g, u32 c) const
    {
        const u32 uFirst = l == 0 ? BM3_MODEL_LAYER0_UV_TRANS : BM3_MODEL_LAYER1_UV_TRANS;
        return Vec(uFirst + 72 * (a < 3 ? a : 0) + 12 * (g < 6 ? g : 0), c);
    }

    // Bytes.
    u8 drawEnable() const { return U8(BM3_MODEL_DRAW_ENABLE); }
    u8 depthSort() const { return U8(BM3_MODEL_DEPTH_SORT); }
    u8 emitOutward() const { return U8(BM3_MODEL_EMIT_OUTWARD); }
    u8 alphaTest() const { return U8(BM3_MODEL_ALPHA_TEST); }
    u8 faceCulling() const { return U8(BM3_MODEL_FACE_CULLING); }
    u8 depthWrite() const { return U8(BM3_MODEL_DEPTH_WRITE); }
    u8 shaderOptionA() const { return U8(BM3_MODEL_SHADER_OPTION_A); }
    u8 renderByte() const { return U8(BM3_MODEL_RENDER_BYTE); }
    u8 shaderOptionB() const { return U8(BM3_MODEL_SHADER_OPTION_B); }

    // Modes and their integer parameters.
    s32 lifetimeBase() const { return S32(BM3_MODEL_LIFETIME_BASE); }
    u32 inheritMode() const { return U32(BM3_MODEL_INHERIT_MODE); }
    u32 emitShape() const { return U32(BM3_MODEL_EMIT_SHAPE); }
    u32 posMode() const { return U32(BM3_MODEL_POS_MODE); }
    u32 rotMode() const { return U32(BM3_MODEL_ROT_MODE); }
    u32 scaleMode() const { return U32(BM3_MODEL_SCALE_MODE); }
    u32 colorMode() const { return U32(BM3_MODEL_COLOR_MODE); }
    u32 alphaMode() const { return U32(BM3_MODEL_ALPHA_MODE); }
    u32 alphaPhaseRange() const { return U32(BM3_MODEL_ALPHA_PHASE_RANGE); }
    u32 shapeSource() const { return U32(BM3_MODEL_SHAPE_SOURCE); }
    s32 alphaInheritMode() const { return S32(BM3_MODEL_ALPHA_INHERIT_MODE); }

    // Texture-layer words.
    u32 patternMode(u32 l) const { return U32(Layer(l) + BM3_MODEL_LAYER_PATTERN_MODE); }
    u32 flipMode(u32 l) const { return U32(Layer(l) + BM3_MODEL_LAYER_FLIP_MODE); }
    s32 durationScale(u32 l) const { return S32(Layer(l) + BM3_MODEL_LAYER_DURATION_SCALE); }
    s32 randomStartRange(u32 l) const { return S32(Layer(l) + BM3_MODEL_LAYER_RANDOM_START); }
    s32 framesPerCell(u32 l) const { return S32(Layer(l) + BM3_MODEL_LAYER_FRAMES_PER_CELL); }
    u32 layerColorMode(u32 l) const { return U32(Layer(l) + BM3_MODEL_LAYER_COLOR_MODE); }
    u32 layerAlphaMode(u32 l) const { return U32(Layer(l) + BM3_MODEL_LAYER_ALPHA_MODE); }
    // uAttr 0 translation, 1 rotation, 2 scale.
    u32 uvSourceMode(u32 l, u32 uAttr) const
    {
        return U32(Layer(l) + BM3_MODEL_LAYER_UV_TRANS_MODE + 4 * (uAttr < 3 ? uAttr : 0));
    }

    // Floats.
    f32 sortKey() const { return F32(BM3_MODEL_SORT_KEY); }
    f32 alphaInheritance() const { return F32(BM3_MODEL_ALPHA_INHERITANCE); }
    f32 colorInheritance() const { return F32(BM3_MODEL_COLOR_INHERITANCE); }
    f32 emitInnerRatio() const { return F32(BM3_MODEL_EMIT_INNER_RATIO); }
    f32 emitAngles(u32 i) const { return F32(BM3_MODEL_EMIT_ANGLES + 4 * (i < 4 ? i : 0)); }
    f32 alphaBase() const { return F32(BM3_MODEL_ALPHA_BASE); }
    f32 alphaRange() const { return F32(BM3_MODEL_ALPHA_RANGE); }
    f32 alphaRef() const { return F32(BM3_MODEL_ALPHA_REF); }
    f32 layer0AlphaBase() const { return F32(BM3_MODEL_LAYER0_ALPHA_BASE); }
    f32 layer0AlphaRange() const { return F32(BM3_MODEL_LAYER0_ALPHA_RANGE); }
    f32 layer1AlphaBase() const { return F32(BM3_MODEL_LAYER1_ALPHA_BASE); }
    f32 layer1AlphaRange() const { return F32(BM3_MODEL_LAYER1_ALPHA_RANGE); }

    // Curves and pattern tables.
    CBm3Curve alphaCurve() const { return Curve(BM3_MODEL_ALPHA_CURVE); }
    CBm3Curve layer0AlphaCurve() const { return Curve(BM3_MODEL_LAYER0_ALPHA_CURVE); }
    CBm3Curve layer1AlphaCurve() const { return Curve(BM3_MODEL_LAYER1_ALPHA_CURVE); }
    CBm3Curve3 posCurve() const { return Curve3(BM3_MODEL_POS_CURVE); }
    CBm3Curve3 posRateCurve() const { return Curve3(BM3_MODEL_POS_RATE_CURVE); }
    CBm3Curve3 rotCurve() const { return Curve3(BM3_MODEL_ROT_CURVE); }
    CBm3Curve3 rotRateCurve() const { return Curve3(BM3_MODEL_ROT_RATE_CURVE); }
    CBm3Curve3 scaleCurve() const { return Curve3(BM3_MODEL_SCALE_CURVE); }
    CBm3Curve3 scaleRateCurve() const { return Curve3(BM3_MODEL_SCALE_RATE_CURVE); }
    // Curve of a layer's UV translation (a 0), rotation (1) or scale (2); its rate curve.
    CBm3Curve3 layerUvCurve(u32 l, u32 a, bool bRate) const
    {
        const u32 uFirst = l == 0 ? BM3_MODEL_LAYER0_UV_CURVES : BM3_MODEL_LAYER1_UV_CURVES;
        return Curve3(uFirst + 32 * (a < 3 ? a : 0) + (bRate ? 16 : 0));
    }
    CBm3Curve3 colorCurve() const { return Curve3(BM3_MODEL_COLOR_CURVE); }
    CBm3Curve3 layer0ColorCurve() const { return Curve3(BM3_MODEL_LAYER0_COLOR_CURVE); }
    CBm3Curve3 layer1ColorCurve() const { return Curve3(BM3_MODEL_LAYER1_COLOR_CURVE); }
    Bm3PatternTable layer0Patterns() const { return m_pFile->GetPatternTable(m_pNode, BM3_MODEL_LAYER0_PATTERNS); }
    Bm3PatternTable layer1Patterns() const { return m_pFile->GetPatternTable(m_pNode, BM3_MODEL_LAYER1_PATTERNS); }

    // Render and texture words.
    u32 blendMode() const { return U32(BM3_MODEL_BLEND_MODE); }
    s32 alphaCompare() const { return S32(BM3_MODEL_ALPHA_COMPARE); }
    s32 depthCompare() const { return S32(BM3_MODEL_DEPTH_COMPARE); }
    u32 layerBlendMode() const { return U32(BM3_MODEL_LAYER_BLEND_MODE); }
    // Address mode (word 0) and filtering (word 1) of a layer's textures.
    u32 layer0SamplerWords(u32 w) const { return U32(w == 0 ? BM3_MODEL_LAYER0_ADDRESS : BM3_MODEL_LAYER0_FILTER); }
    u32 layer1SamplerWords(u32 w) const { return U32(w == 0 ? BM3_MODEL_LAYER1_ADDRESS : BM3_MODEL_LAYER1_FILTER); }
    u32 layerSamplerWord(u32 l, u32 w) const { return l == 0 ? layer0SamplerWords(w) : layer1SamplerWords(w); }
    u32 shaderOptionC() const { return U32(BM3_MODEL_SHADER_OPTION_C); }
    u32 modelOrientation() const { return U32(BM3_MODEL_ORIENTATION); }
    u32 modelFacingTarget() const { return U32(BM3_MODEL_FACING_TARGET); }

    // Raw reads at a record offset.
    u8 U8(u32 uOffset) const { return m_pFile->GetField<u8>(m_pNode, uOffset); }
    u32 U32(u32 uOffset) const { return m_pFile->GetField<u32>(m_pNode, uOffset); }
    s32 S32(u32 uOffset) const { return m_pFile->GetField<s32>(m_pNode, uOffset); }
    f32 F32(u32 uOffset) const { return m_pFile->GetField<f32>(m_pNode, uOffset); }
    f32 Vec(u32 uOffset, u32 c) const { return F32(uOffset + 4 * (c < 3 ? c : 0)); }
    CBm3Curve Curve(u32 uOffset) const { return m_pFile->GetCurve(m_pNode, uOffset); }
    CBm3Curve3 Curve3(u32 uOffset) const { return m_pFile->GetCurve3(m_pNode, uOffset); }

private:
    static u32 Layer(u32 l) { return BM3_MODEL_LAYER0 + (l != 0 ? BM3_MODEL_LAYER_STEP : 0); }
    const char* Name(u32 uSlot) const
    {
        const char* psz = m_pFile->GetNodeName(m_pNode, uSlot);
        return psz != nullptr && psz[0] != 0 ? psz : nullptr;
    }

    const CBm3File* m_pFile;
    const Bm3FileNode* m_pNode;
};
