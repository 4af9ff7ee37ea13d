#include "package/scramble.h"

#include <cstring>

void KeyTableBytesOf(const uint16_t table[KeyTableWordCount], uint8_t bytes[KeyTableBytes]) {
  for (unsigned k = 0; k < KeyTableWordCount; k++) {
    bytes[2 * k] = static_cast<uint8_t>(table[k]);
    bytes[2 * k + 1] = static_cast<uint8_t>(table[k] >> 8);
  }
}

void ScrambleAt(uint8_t *data, size_t size, uint64_t fileOffset, const uint8_t key[KeyTableBytes]) {
  size_t phase = static_cast<size_t>(fileOffset % KeyTableBytes);
  size_t i = 0;
  // Up to the next multiple of 256 in the file, then whole turns of the
  // table a word at a time: the shipped programs are built for size, and
  // the compiler then leaves a byte loop byte by byte.
  for (; i < size && phase != 0; i++, phase = (phase + 1) % KeyTableBytes)
    data[i] ^= key[phase];
  for (; i + KeyTableBytes <= size; i += KeyTableBytes)
    for (size_t k = 0; k < KeyTableBytes; k += sizeof(uint64_t)) {
      uint64_t word, mask;
      memcpy(&word, data + i + k, sizeof word);
      memcpy(&mask, key + k, sizeof mask);
      word ^= mask;
      memcpy(data + i + k, &word, sizeof word);
    }
  for (size_t k = 0; i < size; i++, k++)
    data[i] ^= key[k];
}
