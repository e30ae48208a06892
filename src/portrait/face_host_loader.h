// Loading a portrait: the instance from its motion block, the base texture
// from its texture block, and the optional side files of a portrait folder
// (settings, base maps, a layer list naming per-layer textures and gray
// maps); and freeing all of it again.
//
// Textures are 32-bit ARGB, one level, in the managed pool, so they survive
// a device reset. Gray maps are malloc blocks of width × height bytes stored
// bottom row first.
//
// Error contract: loaders return 1 or 0 (0: nothing made, the out slot as
// stated per function); FaceHostLoadFolder returns the instance or null and
// leaves nothing allocated on null. Every offset and count of a texture
// block is checked against the size given; side-file names are used only
// as plain names inside the folder given (never as paths of their own).
#pragma once

#include <cstddef>

#include "base/types.h"
#include "portrait/face_backend.h"
#include "portrait/face_instance.h"

inline constexpr s32 FACE_HOST_FIXED_SLOTS = 21;   // fixed-part textures
inline constexpr s32 FACE_HOST_LAYER_SLOTS = 131;  // ";DRAW" textures
inline constexpr s32 FACE_HOST_NAME_MAX = 255;     // longest name in the layer list
inline constexpr s32 FACE_HOST_LINE_MAX = 511;     // longest line of a side text
inline constexpr s32 FACE_HOST_ZMAP_FIRST = 3;     // ids 0..2 are the base maps
inline constexpr s32 FACE_HOST_ZMAP_LAST = 33;
inline constexpr s32 FACE_HOST_TORSOMAP_LAST = 32;

// Load modes: 1 registers ";DRAW" textures as own textures, 2 as
// alternate-mode textures when a base texture was loaded.
inline constexpr s32 FACE_HOST_MODE_OWN = 1;
inline constexpr s32 FACE_HOST_MODE_ALT = 2;

// Texture block ("TEX" item), little-endian 32-bit words:
//   +0  offset of the image area from the start of the block
//   +4  image count n (at least 1)
//   +8  end of the image area, relative to the image area
//   +12 n offsets of the images, relative to the image area
// Image 0 runs from its offset to the offset of image 1 (n > 1) or to the
// area's end (n = 1); only image 0 is used.
struct FaceTexBlockHeader {
    u32 uImageArea;   // +0
    u32 uImageCount;  // +4
    u32 uAreaEnd;     // +8
};
static_assert(sizeof(FaceTexBlockHeader) == 12);
inline constexpr u32 FACE_TEX_OFFSETS_AT = 12;

// Image 0 of a texture block of uSize bytes: true with its bytes and length
// when the header, the offset table and the image lie inside the block and
// the image is not empty; false otherwise (outs untouched).
bool FaceFindTexImage(const void* pBlock, size_t uSize, const u8** ppImage, size_t* puImageSize);

// Where the gray-map refusal text goes (null: nowhere, the default).
using FaceHostDebugSink = void (*)(const char* pszText);
void FaceHostSetDebugSink(FaceHostDebugSink pSink);

// "folder/name" into pOut (of uOutSize bytes): false when the folder is null
// or empty, the name is not a plain name (empty, ".", "..", with '/', '\\'
// or ':'), or the path does not fit.
bool FaceHostJoinPath(const char* pszFolder, const char* pszName, char* pOut, size_t uOutSize);
// True for a plain file name (see FaceHostJoinPath).
bool FaceHostIsPlainName(const char* pszName);

// Byte size of a file, 0 when it cannot be opened.
u32 FaceHostGetFileSize(const char* pszPath);
// The whole file folder/name in a zero-filled calloc block (the caller
// frees it with free): 1, or 0 with the outs untouched.
s32 FaceHostReadFile(const char* pszFolder, const char* pszName, u32* puSize, u8** ppData);

// Texture from an image file in memory: 32-bit ARGB, managed pool; a
// luminance source becomes colour nColour with alpha = its gray level.
// 1 with a new FaceTexture in *ppOut, or 0 (nothing made).
s32 FaceHostLoadImageTexture(FaceHostContext* pContext, const void* pData, size_t uSize, s32 nColour,
                             FaceTexture** ppOut);
// Image 0 of a texture block (uSize bytes) as a texture.
s32 FaceHostLoadBaseTexture(const void* pBlock, size_t uSize, s32 nColour, FaceTexture** ppOut,
                            FaceHostContext* pContext);
// The file folder/name as a texture.
s32 FaceHostLoadLayerTexture(const char* pszFolder, const char* pszName, s32 nColour, FaceTexture** ppOut,
                             FaceHostContext* pContext);
// Releases the texture (when present) and deletes the holder; nothing for null.
void FaceHostFreeTexture(FaceTexture* pTexture);

// An 8-bit luminance image file as a gray map, bottom row first. Any other
// pixel format is refused (the debug sink hears of it). 1 with the block and
// its size; 0 otherwise (a block made before a failed lock stays in *ppOut
// for the caller to free).
s32 FaceHostLoadGrayMap(const char* pszPath, u8** ppOut, s32* pWidth, s32* pHeight, FaceHostContext* pContext);
// Base map 0 ("facez.tga"), 1 ("torso_factor.tga") or 2 ("hairz.tga") of a
// folder; other ids 0.
s32 FaceHostLoadBaseMap(const char* pszFolder, s32 nId, s32* pWidth, s32* pHeight, u8** ppOut,
                        FaceHostContext* pContext);

// The settings file folder/"Config.txt": line 1 two integers (not used),
// line 2 the depth scale and head-pivot depth given to FaceSetDepth. True
// when both lines were read and the depth set.
bool FaceHostReadSettings(FaceInstance* pInst, const char* pszFolder);

// The gray maps a layer list loads, by id (z-maps 3..33, torso maps 0..32).
struct FaceHostMapSlots {
    u8* apZMap[FACE_Z_MAPS];
    u8* apTorsoMap[FACE_TORSO_MAPS];
};
// The layer list folder/"layername.txt": lines of at most 511 bytes, cut at
// the first CR or LF, empty lines skipped; ";DRAW", ";ZMAP", ";TORSOMAP"
// (exactly) switch the section, other ';' lines are comments; lines before
// a header are ";DRAW". ";DRAW" "id [name] file": the file (when it exists)
// loaded into the next of the 131 layer slots and registered for the id
// (alternate mode with mode 2 and a base texture). ";ZMAP" "id file x"
// (ids 3..33) and ";TORSOMAP" "id file" (ids 0..32): gray maps registered
// by id (once base maps are set, only maps of their size: the set-up samples
// every map at that size). Fields over 255 bytes, names that are not plain, out-of-range ids
// and lines past the 131st texture are skipped. Returns the layer slots used.
s32 FaceHostReadLayerList(FaceInstance* pInst, const char* pszFolder, FaceTexture** ppLayers, FaceTexture** ppBase,
                          s32 nMode, FaceHostMapSlots* pMaps, FaceHostContext* pContext);
// Frees the blocks of the slots, clearing the instance's pointers to them.
void FaceHostFreeMapSlots(FaceInstance* pInst, FaceHostMapSlots* pMaps);

// Builds an instance from the motion block (uModelSize bytes), the base
// texture from the texture block, and, when a folder is given, its side
// files; then finishes it (FaceSetup). Slots: 21 fixed-part and 131 layer
// texture pointers, one base texture, and null or 3 base-map blocks (base
// maps are read only when given; a missing one, or one of another size than
// the face's depth map "facez.tga", fails the load). Null on
// failure, with everything the load made freed.
FaceInstance* FaceHostLoadFolder(const void* pModel, size_t uModelSize, const char* pszFolder, const void* pTexBlock,
                                 size_t uTexSize, FaceTexture** ppFixed, FaceTexture** ppLayers,
                                 FaceTexture** ppBase, u8** ppBaseMaps, s32 nMode, FaceHostContext* pContext);
// Frees the textures (fixed parts 0..13, 0..9 for a model type other than
// 0; layers 0..130; the base), the base maps (0..2, 0..1) when given, and
// destroys the instance. Every freed slot is left null.
void FaceHostFreeFolder(FaceInstance* pInst, FaceTexture** ppFixed, FaceTexture** ppLayers, FaceTexture** ppBase,
                        u8** ppBaseMaps);
