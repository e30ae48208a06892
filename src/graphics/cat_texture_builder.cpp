/*
 * Lets packs hold textures by building CTexture objects in storage the caller provides. The caller
 * reserves GetObjectSize bytes, Construct creates the object there and Make loads its data. Unload
 * then releases the contents, and Destroy ends the object without freeing the storage.
 */
#include "graphics/cat_texture_builder.h"

#include <cassert>
#include <new>

#include "graphics/ctexture.h"

namespace {

CCatTextureBuilder g_TextureBuilder;

constexpr size_t OBJECT_ALIGN = 16;
static_assert(alignof(CTexture) <= OBJECT_ALIGN);

}  // namespace

// Rounds up to a multiple of 16: a size of 100 would give 112.
size_t CCatTextureBuilder::GetObjectSize() const
{
    return (sizeof(CTexture) + OBJECT_ALIGN - 1) & ~(OBJECT_ALIGN - 1);
}

void CCatTextureBuilder::Construct(void* pObject, bool bRecover)
{
    CTexture* pTexture = new (pObject) CTexture();
    assert(static_cast<CCatTexture*>(pTexture) == pObject);  // a pack's handle is the object's address
    pTexture->Init();
    if (!bRecover) {
        pTexture->SetRecoverable(0);
    }
}

void CCatTextureBuilder::Make(void* pObject, void* pData, s32 iSize)
{
    // An entry without data stays an initialised, unloaded texture.
    if (iSize > 0) {
        static_cast<CTexture*>(pObject)->LoadInMemory(pData, size_t(iSize), nullptr);
    }
}

void CCatTextureBuilder::Unload(void* pObject, bool /*bRecover*/) { static_cast<CTexture*>(pObject)->Release(); }

void CCatTextureBuilder::Destroy(void* pObject) { static_cast<CTexture*>(pObject)->~CTexture(); }

CCatTextureBuilder& GetCatTextureBuilder() { return g_TextureBuilder; }

void InstallCatTextureBuilder() { SetCatObjectBuilder(CAT_OBJECT_TEXTURE, &g_TextureBuilder); }
