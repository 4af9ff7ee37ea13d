/*
 * Keeps the run's progress in two atomics that other threads read, and a share window that only
 * the run's thread moves. Counted bytes are clamped to the open share, and each published position
 * is clamped to the total and never lowered.
 */
#include "base/install_progress.h"

#include <algorithm>
#include <atomic>

namespace {

// Read by any thread.
std::atomic<uint64_t> Total{0}, Position{0};

// The run's thread alone.
uint64_t ShareStart = 0, ShareSize = 0, ShareWritten = 0;

void Publish(uint64_t position) {
  position = std::min(position, Total.load());
  if (position > Position.load())
    Position.store(position);
}

} // namespace

void StartProgress(uint64_t totalBytes) {
  ShareStart = ShareSize = ShareWritten = 0;
  // Total drops to 0 before Position is reset, so no reader pairs the old position with the new
  // total.
  Total.store(0);
  Position.store(0);
  Total.store(totalBytes);
}

void StartProgressShare(uint64_t bytes) {
  FinishProgressShare();
  ShareSize = bytes;
}

void CountBytesWritten(uint64_t bytes) {
  ShareWritten = AddBytes(ShareWritten, bytes);
  Publish(AddBytes(ShareStart, std::min(ShareWritten, ShareSize)));
}

void FinishProgressShare() {
  ShareStart = AddBytes(ShareStart, ShareSize);
  ShareSize = ShareWritten = 0;
  Publish(ShareStart);
}

ProgressReading ReadProgress() {
  ProgressReading reading;
  reading.total = Total.load();
  reading.position = std::min(Position.load(), reading.total);
  return reading;
}
