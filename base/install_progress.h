// How far an install run has got, counted in the bytes it writes: every
// unpacked member's data and every C copy report here the bytes they write.
// The run gives each product a share of the total before the product
// starts (the bytes it is expected to write, as far as that can be known in
// advance) and says when the product is done. A product that writes more
// than its share stops at the share's end, and one that writes less jumps
// to it when it is done, so the position only ever moves forward and ends
// at the total.
//
// The run's thread starts the run and its shares and counts the bytes;
// any thread may read the position meanwhile.
#pragma once

#include <cstdint>

// A new run whose shares add up to `totalBytes`; the position is 0 again
// and no share is open.
void StartProgress(uint64_t totalBytes);

// A product starts with the share of `bytes`, after the shares of the
// products before it (one still open is finished first).
void StartProgressShare(uint64_t bytes);

// Bytes written to a file being made. Outside a share they move nothing.
void CountBytesWritten(uint64_t bytes);

// The product is done, however it went: the position moves to the end of
// its share.
void FinishProgressShare();

// Byte counts added up, stopping at the largest value rather than wrapping
// round: a package's directory may claim any sizes.
inline uint64_t AddBytes(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

struct ProgressReading {
  uint64_t position = 0; // never more than the total, never less than read before
  uint64_t total = 0;
};
ProgressReading ReadProgress();
