// A create context for the emitter kinds' tests: a binding with a resource
// list and a texture reference array (the names given, sorted by key), and
// both build areas of the given sizes over a block filled with 0xCD.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "effect/runtime/bm3_binding.h"
#include "effect/runtime/bm3_list.h"
#include "effect/runtime/bm3_name_key.h"
#include "effect/runtime/bm3_root.h"

// Wires a create context to a work block, a binding and a sorted texture array, all owned by the
// object itself. The constructor links these parts by raw pointers, so a Building must stay where
// it was constructed and outlive what uses its context. Tests may then resize the build areas and
// inspect the ends of the resource list.
struct Building {
    explicit Building(const CBm3File* pFile, std::vector<std::string> textures = {})
    {
        work = std::make_unique<Bm3WorkBlock>();
        Bm3ListInit(&work->resourceList);
        binding.pWork = work.get();
        binding.root.pFile = const_cast<CBm3File*>(pFile);
        records.resize(textures.size());
        for (size_t i = 0; i < textures.size(); ++i) {
            names.push_back(textures[i]);
        }
        // Runs after all names are stored: growing the vector can move short strings and
        // invalidate their c_str pointers.
        for (size_t i = 0; i < textures.size(); ++i) {
            records[i].pszName = names[i].c_str();
            entries.push_back(Bm3ReferenceEntry{{nullptr, nullptr}, BM3_RES_TEXTURE, &records[i],
                                                Bm3NameKey(names[i].c_str())});
        }
        std::sort(entries.begin(), entries.end(),
                  [](const Bm3ReferenceEntry& a, const Bm3ReferenceEntry& b) { return a.uKey < b.uKey; });
        array.pFirst = entries.data();
        array.uCount = static_cast<u32>(entries.size());
        binding.root.pTextures = textures.empty() ? nullptr : &array;
        Bm3InitCreateContext(&c, &binding, 1);
        Areas(4096, 4096);
    }
    void Areas(u64 uNode, u64 uRender)
    {
        // Reassigning may move the block, so pointers into earlier areas become invalid. Sixteen
        // filler bytes remain beyond both areas.
        block.assign(uNode + uRender + 16, 0xCD);
        Bm3SetCreateAreas(&c, block.data(), uNode, uRender);
    }
    Bm3ReferenceEntry* First() const
    {
        const Bm3ListNode* h = &work->resourceList;
        // A head that points to itself means an empty list.
        return h->pNext == h ? nullptr : Bm3ListOwner<Bm3ReferenceEntry>(h->pNext);
    }
    Bm3ReferenceEntry* Last() const
    {
        const Bm3ListNode* h = &work->resourceList;
        return h->pPrev == h ? nullptr : Bm3ListOwner<Bm3ReferenceEntry>(h->pPrev);
    }

    std::unique_ptr<Bm3WorkBlock> work;
    Bm3EffectBinding binding{};
    std::vector<std::string> names;
    std::vector<Bm3NameRecord> records;
    std::vector<Bm3ReferenceEntry> entries;
    Bm3ReferenceArray array{};
    Bm3CreateContext c{};
    std::vector<u8> block;
};
