// The game's long-lived objects: one explicit construction routine that runs
// before the entry point and one destruction routine that runs after it,
// in one fixed order (the objects themselves are blank-constructed statics
// of their own files; these routines give the order its single place).
//
//   ConstructGlobalObjects();   // before WinMain's first step
//   ...WinMain...
//   DestroyGlobalObjects();     // after WinMain returns, also after an early return
//
// Construction goes through the table by step, an array element by element
// from the first; it acquires nothing except the platform callback record's
// registration (step 58). Destruction runs in the reverse order, an array
// from its last element to its first: the callback record is unregistered
// when the platform marked it registered, the platform is shut down when it
// was started (step 57), then every object gives back what it still holds.
// Every destruction accepts an object that never received resources.
//
// Objects whose contents are constant (plain records, handles, locks and
// task records of file scope) have no construction of their own: their row
// keeps their place in the order. The objects reached through accessors are
// made in their row, so they are destroyed at exit in the reverse order.
#pragma once

#include "base/types.h"

void ConstructGlobalObjects();
void DestroyGlobalObjects();
bool AreGlobalObjectsConstructed();

// Observer of every construction and destruction, as "construct <step> <name>
// [<element>]" and "destroy <step> <name> [<element>]"; null removes it.
typedef void (*GlobalObjectObserver)(const char* pszEvent);
void SetGlobalObjectObserver(GlobalObjectObserver pfnObserver);
