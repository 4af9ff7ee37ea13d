/*
 * Decides whether a BMP file held in memory, or read piece by piece, is fit to hand to the system,
 * and works out how big its pixel store must be. CheckBmpFile runs the stages in order:
 * CheckBmpFileHeader checks the 14-byte header against the real file length, then CheckDibInfo
 * reads the bytes between that header and the pixel offset. It takes them as a core or info
 * header, then checks dimensions, bit count, masks and colour table, and fills in DibFormat's row
 * and store sizes. Finally the declared pixel length is compared with that store.
 */
#include "picture/dib_header.h"

#include "base/little_endian.h"

namespace {

// Offsets in the file header.
namespace file_header {
enum : size_t { Signature = 0, FileSize = 2, PixelOffset = 10 };
}

// Offsets in BITMAPINFOHEADER.
namespace info_header {
enum : size_t { Size = 0, Width = 4, Height = 8, Planes = 12, BitCount = 14, Compression = 16, ClrUsed = 32 };
}
static_assert(info_header::ClrUsed + 8 == BmpInfoHeaderSize, "BITMAPINFOHEADER layout");

// Offsets in BITMAPCOREHEADER, whose width and height are unsigned 16-bit
// fields: a core picture is always stored bottom-up.
namespace core_header {
enum : size_t { Size = 0, Width = 4, Height = 6, Planes = 8, BitCount = 10 };
}
static_assert(core_header::BitCount + 2 == BmpCoreHeaderSize, "BITMAPCOREHEADER layout");

const uint16_t BmpSignature = 0x4D42; // "BM"

bool KnownBitCount(uint16_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

BmpCheck CheckBmpFileHeader(const uint8_t header[BmpFileHeaderSize], uint64_t fileLength, BmpFileLayout &layout) {
  if (fileLength < BmpFileHeaderSize || Le16(header + file_header::Signature) != BmpSignature)
    return BmpCheck::NotABitmap;
  layout.fileSize = Le32(header + file_header::FileSize);
  layout.pixelOffset = Le32(header + file_header::PixelOffset);
  // An offset of at least 26 keeps InfoLength at 12 or more, so its unsigned subtraction cannot
  // wrap.
  if (layout.pixelOffset < BmpFileHeaderSize + BmpCoreHeaderSize || layout.pixelOffset > fileLength)
    return BmpCheck::OffsetOutsideFile;
  // Not below the pixel offset, so PixelLength cannot wrap; not past the file, so the bytes it
  // counts exist.
  if (layout.fileSize < layout.pixelOffset || layout.fileSize > fileLength)
    return BmpCheck::SizeOutsideFile;
  return BmpCheck::Ok;
}

uint32_t DibRowBytes(int32_t width, uint16_t bitCount) {
  if (width <= 0)
    return 0;
  uint64_t bits = static_cast<uint64_t>(width) * bitCount;
  // Rounds up to whole 32-bit words: width 3 at 24 bits is 72 bits, (72 + 31) / 32 = 3 words, 12
  // bytes.
  uint64_t bytes = (bits + 31) / 32 * 4;
  return bytes > UINT32_MAX ? 0 : static_cast<uint32_t>(bytes);
}

uint32_t DibColorCount(uint16_t bitCount, uint32_t clrUsed) {
  // A large biClrUsed such as 1000 is cut to 256, so the table size stays small and its sum cannot
  // overflow.
  if (clrUsed != 0)
    return clrUsed < BmpMaxColorEntries ? clrUsed : uint32_t{BmpMaxColorEntries};
  // With biClrUsed 0, 8 bits gives 256 entries and 4 bits gives 16; above 8 bits there is no
  // table.
  return bitCount <= 8 ? 1u << bitCount : 0;
}

size_t PackedDibInfoSize(uint32_t headerSize, uint32_t compression, uint32_t colorCount) {
  // Only a 40-byte header is followed by separate masks, which longer headers carry inside
  // themselves. A 40-byte BI_BITFIELDS header with no table gives 52 bytes; a core header at 8
  // bits gives 12 + 256 × 3 = 780.
  size_t masks = compression == BmpCompressionMasks && headerSize == BmpInfoHeaderSize ? size_t{BmpMaskBytes} : 0;
  size_t entry = headerSize == BmpCoreHeaderSize ? size_t{BmpCoreColorEntrySize} : size_t{BmpColorEntrySize};
  return headerSize + masks + static_cast<size_t>(colorCount) * entry;
}

namespace {

// The fields of a core header, in the shape of an info header's.
void ReadCoreHeader(const uint8_t *info, DibFormat &format) {
  format.width = Le16(info + core_header::Width);
  format.height = Le16(info + core_header::Height);
  format.bitCount = Le16(info + core_header::BitCount);
  format.compression = BmpCompressionNone;
  // A core header has no biClrUsed, so a picture of 8 bits or fewer always has its full table.
  format.colorCount = DibColorCount(format.bitCount, 0);
}

// The fields of a BITMAPINFOHEADER, or of a longer header that begins with one.
BmpCheck ReadInfoHeader(const uint8_t *info, DibFormat &format) {
  format.width = static_cast<int32_t>(Le32(info + info_header::Width));
  format.height = static_cast<int32_t>(Le32(info + info_header::Height));
  format.bitCount = Le16(info + info_header::BitCount);
  format.compression = Le32(info + info_header::Compression);
  // Masks are taken only at 16 and 32 bits; any other compression value is refused.
  bool masked = format.compression == BmpCompressionMasks && (format.bitCount == 16 || format.bitCount == 32);
  if (format.compression != BmpCompressionNone && !masked)
    return BmpCheck::UnsupportedFormat;
  format.colorCount = DibColorCount(format.bitCount, Le32(info + info_header::ClrUsed));
  return BmpCheck::Ok;
}

} // namespace

BmpCheck CheckDibInfo(const uint8_t *info, size_t length, DibFormat &format) {
  if (length < sizeof(uint32_t))
    return BmpCheck::ShortInfoBlock;
  format.headerSize = Le32(info + info_header::Size);
  bool core = format.headerSize == BmpCoreHeaderSize;
  // Any size other than 12 must be at least 40, and the block must hold the whole header. That
  // keeps every field ReadInfoHeader reads, the last ending at byte 36, inside the block.
  if ((!core && format.headerSize < BmpInfoHeaderSize) || format.headerSize > length)
    return BmpCheck::ShortInfoBlock;

  if (core) {
    ReadCoreHeader(info, format);
  } else {
    BmpCheck check = ReadInfoHeader(info, format);
    if (check != BmpCheck::Ok)
      return check;
  }
  if (format.width < 1 || format.width > BmpMaxDimension || format.height == 0 ||
      format.height < -BmpMaxDimension || format.height > BmpMaxDimension)
    return BmpCheck::BadDimensions;
  if (!KnownBitCount(format.bitCount))
    return BmpCheck::UnsupportedFormat;

  // The masks and the colour table follow the header. The header fits in
  // the block and the table holds at most 256 entries, so the sum cannot wrap.
  uint64_t needed = PackedDibInfoSize(format.headerSize, format.compression, format.colorCount);
  if (needed > length)
    return BmpCheck::ShortColorTable;

  format.rowBytes = DibRowBytes(format.width, format.bitCount);
  // Rows is the absolute height. The check matters: width 32767 at 32 bits gives 131068-byte rows,
  // and 32767 of them make 4294705156 bytes, past INT32_MAX.
  uint64_t store = uint64_t{format.rowBytes} * format.Rows();
  if (format.rowBytes == 0 || store > INT32_MAX)
    return BmpCheck::BadDimensions;
  format.storeBytes = static_cast<uint32_t>(store);
  return BmpCheck::Ok;
}

BmpCheck CheckBmpFile(const uint8_t *bytes, size_t size, BmpFileLayout &layout, DibFormat &format) {
  if (size < BmpFileHeaderSize)
    return BmpCheck::NotABitmap;
  BmpCheck check = CheckBmpFileHeader(bytes, size, layout);
  if (check != BmpCheck::Ok)
    return check;
  // The info block is everything between the file header and the pixel offset, at least 12 bytes
  // by the header check.
  check = CheckDibInfo(bytes + BmpFileHeaderSize, layout.InfoLength(), format);
  if (check != BmpCheck::Ok)
    return check;
  // Pixel data shorter than the store is accepted; only longer data is refused.
  return layout.PixelLength() > format.storeBytes ? BmpCheck::PixelsExceedStore : BmpCheck::Ok;
}

const char *DescribeBmpCheck(BmpCheck check) {
  switch (check) {
  case BmpCheck::Ok:
    return "nothing: the picture is sound";
  case BmpCheck::NotABitmap:
    return "not a BMP file (no \"BM\" signature, or under 14 bytes)";
  case BmpCheck::OffsetOutsideFile:
    return "its pixel offset lies outside the file";
  case BmpCheck::SizeOutsideFile:
    return "its declared file size does not fit the file";
  case BmpCheck::ShortInfoBlock:
    return "its info header is short";
  case BmpCheck::BadDimensions:
    return "its width or height is out of range";
  case BmpCheck::UnsupportedFormat:
    return "its bit count or compression is not one the loader reads";
  case BmpCheck::ShortColorTable:
    return "its colour masks or table run past the info block";
  case BmpCheck::PixelsExceedStore:
    return "it declares more pixel bytes than the picture holds";
  }
  // Reached only for a value outside the listed enumerators.
  return "refused";
}
