// The subtree walks under the names the node types share: each takes a
// node's entry (or, for CountNodes, its record) and dispatches on the
// record's type, so a generator or a sub-effect reference walks its
// children and an emitter kind answers for itself.
//
//   CountNodes     runtime records below a record, at every level
//   Resume         withdraws an end request from every slot below
//   Release        the walk before the instance's memory is freed
//   CountCapacity  the kinds' draw sizes over their reserved particles
//   CountLive      the same over the particles listed this frame
#pragma once

#include "effect/runtime/bm3_node.h"

inline u32 CountNodes(const CBm3File* pFile, const Bm3FileNode* pNode)
{
    return Bm3NodeCountNodes(pFile, pNode);
}
inline void Resume(const Bm3NodeEntry& entry)
{
    Bm3NodeResume(entry);
}
inline void Release(const Bm3NodeEntry& entry)
{
    Bm3NodeRelease(entry);
}
inline u32 CountCapacity(const Bm3NodeEntry& entry)
{
    return Bm3NodeCountCapacity(entry);
}
inline u32 CountLive(const Bm3NodeEntry& entry)
{
    return Bm3NodeCountLive(entry);
}
inline u32 StateSize(u32 uType)
{
    return Bm3NodeStateSize(uType);
}
