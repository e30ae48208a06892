// Material animations stay records in a pack's section 6 and are read in
// place; when a pack makes its objects, every record is checked against its
// item (CheckMatAnimRecord) and a damaged one is dropped from the pack, so
// its lookups yield null. Registered once at start-up, before the first pack
// is read, beside the model and motion builders.
#pragma once

void RegisterMatAnimCatBuilder();
