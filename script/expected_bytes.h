// What a product's installation is expected to write, learnt before it
// runs, for the install run's progress: the members' sizes of MUSIC.QPK,
// COMMONUI.QPK and of every package its section's Z and U lines name, as
// their central directories give them, and the sizes of the files its C
// lines copy. Lines under a condition count as if the condition held. It
// reads the distribution and the script, shows nothing and leaves
// ScriptCursor where it was.
#pragma once

#include <cstdint>

// The bytes for the product in `slot` of ProductSections.
uint64_t ExpectedProductBytes(int slot);
