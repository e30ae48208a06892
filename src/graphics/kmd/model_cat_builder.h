// The builder through which packs make their models (section 0): one
// CKmd_Toon per file, reset and built in place from the pack's bytes with
// instance capacity 1. A pack made while its set is recoverable registers
// its models with the device-recovery manager when it constructs them and
// unregisters them before unloading them on release. Registered once at
// start-up, before the first pack is read.
#pragma once

void RegisterModelCatBuilder();
