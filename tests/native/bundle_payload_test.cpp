// The bundle reader over bundles made here: members found where they were
// written, plain and signed programs told from bundles, and every cut,
// changed byte or table that points outside the payload refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/bundle_payload.h"
#include "tests/support/bundle_builder.h"
#include "tests/support/pe_builder.h"

namespace {

using bundle_builder::At;
using bundle_builder::Member;

// A script, a 3000-byte member, one whose name holds a subfolder and an empty one, so that lookups
// and bounds are tried on each kind.
const std::vector<Member> Members = {{"SETUP.CTL", "#00000000 script\r\nL01=Reed Runner\r\n"},
                                     {"REEDRUN.QPK", std::string(3000, 'r')},
                                     {"sub\\README.TXT", "read me"},
                                     {"EMPTY.TXT", ""}};

// A built program with no payload; its size is where a bundle's payload must begin.
std::string Program() { return pe_builder::ProjectProgram("SETUP.EXE"); }

BundleCheck Read(const std::string &file, Bundle &bundle, std::string &reason) {
  // Wraps the string's bytes in a source so that ReadBundle reads memory rather than a file.
  MemoryByteSource source(file.data(), file.size());
  return ReadBundle(source, bundle, reason);
}

// For tests that only want the result; the reason goes to a local string when none is asked for.
BundleCheck Read(const std::string &file, std::string *reason = nullptr) {
  Bundle bundle;
  std::string ignored;
  return Read(file, bundle, reason ? *reason : ignored);
}

TEST(BundlePayload, FindsEveryMemberWhereItWasWritten) {
  // Each bundle is read as made and again after signing, which per the check below appends a
  // 64-byte certificate.
  for (bool sign : {false, true}) {
    SCOPED_TRACE(sign ? "signed" : "unsigned");
    std::string file = bundle_builder::MakeBundle(Program(), Members);
    if (sign)
      file = bundle_builder::Signed(file);
    Bundle bundle;
    std::string reason;
    ASSERT_EQ(Read(file, bundle, reason), BundleCheck::Ok) << reason;
    // The payload begins at the first byte after the program's own bytes, signed or not.
    EXPECT_EQ(bundle.payloadAt, Program().size());
    EXPECT_EQ(bundle.program.certificateSize, sign ? 64u : 0u);
    ASSERT_EQ(bundle.members.size(), Members.size());
    for (size_t i = 0; i < Members.size(); i++) {
      EXPECT_EQ(bundle.members[i].name, Members[i].name);
      // Member offsets are positions in the whole file, so substr gives back exactly the bytes
      // written, the empty member included.
      EXPECT_EQ(file.substr(bundle.members[i].offset, bundle.members[i].size), Members[i].bytes);
    }
  }
}

// Names are compared as Windows compares file names.
TEST(BundlePayload, LooksNamesUpAsWindowsDoes) {
  Bundle bundle;
  std::string reason;
  ASSERT_EQ(Read(bundle_builder::MakeBundle(Program(), Members), bundle, reason), BundleCheck::Ok) << reason;
  struct Case {
    const char *name, *found;
  };
  // Lookups ignore case, take '/' for '\', drop trailing dots and spaces, and never match by a
  // part of the path, a path above it or an empty name.
  for (const Case &c :
       {Case{"SETUP.CTL", "SETUP.CTL"}, Case{"reedrun.qpk", "REEDRUN.QPK"}, Case{"SUB/readme.txt", "sub\\README.TXT"},
        Case{"REEDRUN.QPK. ", "REEDRUN.QPK"}, Case{"REEDRUN", nullptr}, Case{"..\\SETUP.CTL", nullptr},
        Case{"README.TXT", nullptr}, Case{"", nullptr}}) {
    SCOPED_TRACE(c.name);
    const BundleMember *member = FindBundleMember(bundle, c.name);
    // Maps a null result to "(none)" on both sides so that a miss and a wrong match print alike.
    EXPECT_EQ(member ? member->name : "(none)", c.found ? c.found : "(none)");
  }
}

TEST(BundlePayload, TellsPlainProgramsFromBundles) {
  struct Case {
    const char *what;
    std::string file;
    BundleCheck check;
  };
  const std::string bundle = bundle_builder::MakeBundle(Program(), Members);
  // A program with no payload is NoPayload whether signed or not; bytes after it, nonzero padding
  // before a certificate, or no program at all are Damaged.
  const Case cases[] = {
      {"a plain program", Program(), BundleCheck::NoPayload},
      {"a plain program, signed", bundle_builder::Signed(Program()), BundleCheck::NoPayload},
      {"a bundle", bundle, BundleCheck::Ok},
      {"a bundle, signed", bundle_builder::Signed(bundle), BundleCheck::Ok},
      {"a bundle of no members", bundle_builder::MakeBundle(Program(), {}), BundleCheck::Ok},
      {"a plain program with bytes after it", Program() + "PK\x03\x04", BundleCheck::Damaged},
      {"a signed program whose padding is not zero", bundle_builder::Signed(Program() + "x"), BundleCheck::Damaged},
      {"a text file", "#00000000 not a program\r\n", BundleCheck::Damaged},
  };
  for (const Case &c : cases) {
    std::string reason;
    EXPECT_EQ(Read(c.file, &reason), c.check) << c.what << ": " << reason;
  }
}

// A download cut short anywhere after the program is refused; cut exactly
// where the program ends it is that program alone, and is taken for one.
TEST(BundlePayload, RefusesEveryCutOfTheDownload) {
  for (bool sign : {false, true}) {
    SCOPED_TRACE(sign ? "signed" : "unsigned");
    std::string file = bundle_builder::MakeBundle(Program(), Members);
    if (sign)
      file = bundle_builder::Signed(file);
    // Tries every length from the bare program up to one byte short of the whole file.
    for (size_t length = Program().size(); length < file.size(); length++) {
      // Only the unsigned file cut exactly at the program's end reads as a plain program; every
      // other cut must be Damaged.
      BundleCheck expected = length == Program().size() && !sign ? BundleCheck::NoPayload : BundleCheck::Damaged;
      ASSERT_EQ(Read(file.substr(0, length)), expected) << "cut to " << length << " of " << file.size();
    }
  }
}

// Every byte is checked, the program's as well as the payload's, except the
// two fields that signing rewrites.
TEST(BundlePayload, RefusesEveryChangedByte) {
  const std::string file = bundle_builder::MakeBundle(Program(), Members);
  // Gives the offsets of the checksum field and the security directory entry, which signing
  // rewrites.
  const ProgramLayout layout = bundle_builder::LayoutOf(file);
  for (size_t at = 0; at < file.size(); at++) {
    std::string changed = file;
    // Flips bit 0x10 of one byte per pass, so every byte of the file gets changed once.
    changed[at] = static_cast<char>(changed[at] ^ 0x10);
    // The security entry's offset means nothing while its size is 0; a
    // size names a certificate table, which then is not at the file's end.
    bool rewritten = (at >= layout.checksumFieldAt && at < layout.checksumFieldAt + 4) ||
                     (at >= layout.securityEntryAt && at < layout.securityEntryAt + 4);
    std::string reason;
    // Only those two fields may change and still read as Ok; anything else must be Damaged.
    ASSERT_EQ(Read(changed, &reason), rewritten ? BundleCheck::Ok : BundleCheck::Damaged)
        << "byte " << at << " of " << file.size() << ": " << reason;
  }
}

// Tables a hostile or broken writer could make, each sealed with a checksum
// that matches: the reader's own bounds must refuse them.
TEST(BundlePayload, RefusesTablesThatPointOutsideThePayload) {
  const std::string good = bundle_builder::MakeBundle(Program(), Members);
  const ProgramLayout layout = bundle_builder::LayoutOf(good);
  // The trailer fills the last BundleTrailerSize bytes of the payload.
  const uint64_t trailer = layout.payloadEnd - BundleTrailerSize;
  // The trailer stores the table's offset from the program's end, so adding imageEnd gives its
  // position in the file.
  const uint64_t table = layout.imageEnd + Le64(reinterpret_cast<const uint8_t *>(&good[trailer + TrailerTableOffset]));
  const uint64_t tableOffset = table - layout.imageEnd;
  // Entry i's fields: each entry is 18 bytes and its name.
  auto entry = [&](size_t index) {
    // Walks the entries in the order Members lists them, each taking 18 fixed bytes and then its
    // name: entry(1) lies at table + 18 + 9 for "SETUP.CTL".
    uint64_t at = table;
    for (size_t i = 0; i < index; i++)
      at += BundleEntryFixedSize + Members[i].name.size();
    return at;
  };
  struct Case {
    const char *what;
    // Each edit gets the file, the trailer's and table's positions, the stored table offset and
    // the positions of entries 0 and 1; an entry holds an 8-byte offset, an 8-byte size at +8, a
    // 2-byte name length at +16 and the name at +18.
    void (*edit)(std::string &file, uint64_t trailer, uint64_t table, uint64_t tableOffset, uint64_t first,
                 uint64_t second);
    const char *reason;
  };
  // Offsets put into entries are counted from the payload's start, as the stored table offset is;
  // 0 points into the payload's head, and ~0 as a size makes offset plus size wrap around 64 bits.
  const Case cases[] = {
      {"a member that starts in the table",
       [](std::string &f, uint64_t, uint64_t, uint64_t t, uint64_t e, uint64_t) { PutLe64(At(f, e), t); },
       "lies outside the payload"},
      {"a member that runs into the table",
       [](std::string &f, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t e) { PutLe64(At(f, e + 8), 3008); },
       "lies outside the payload"},
      {"a member whose end wraps around",
       [](std::string &f, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t e) { PutLe64(At(f, e + 8), ~0ull); },
       "lies outside the payload"},
      {"a member in the payload's head",
       [](std::string &f, uint64_t, uint64_t, uint64_t, uint64_t e, uint64_t) { PutLe64(At(f, e), 0); },
       "lies outside the payload"},
      {"a name that runs past the table",
       [](std::string &f, uint64_t, uint64_t, uint64_t, uint64_t e, uint64_t) { PutLe16(At(f, e + 16), 200); },
       "past the table"},
      {"a name of no length",
       [](std::string &f, uint64_t, uint64_t, uint64_t, uint64_t e, uint64_t) { PutLe16(At(f, e + 16), 0); },
       "no length"},
      {"a name with a control character",
       [](std::string &f, uint64_t, uint64_t, uint64_t, uint64_t e, uint64_t) { f[e + 18] = '\n'; },
       "control character"},
      {"two members of one name but for case",
       [](std::string &f, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t e) { f.replace(e + 18, 11, "setup.ctl  "); },
       "twice"},
      {"more members than entries",
       [](std::string &f, uint64_t t, uint64_t, uint64_t, uint64_t, uint64_t) {
         // A count of 5 over four entries makes the reader run out of table inside a fifth.
         PutLe32(At(f, t + TrailerMemberCount), 5);
       },
       "ends inside an entry"},
      {"fewer members than entries",
       [](std::string &f, uint64_t t, uint64_t, uint64_t, uint64_t, uint64_t) {
         // A count of 3 leaves an entry's bytes in the table unread.
         PutLe32(At(f, t + TrailerMemberCount), 3);
       },
       "more than its entries"},
      {"a table past the trailer",
       [](std::string &f, uint64_t t, uint64_t, uint64_t o, uint64_t, uint64_t) {
         // Moves the table 64 bytes later, so it begins beyond the trailer.
         PutLe64(At(f, t + TrailerTableOffset), o + 64);
       },
       "outside the payload"},
      {"a table longer than the payload",
       [](std::string &f, uint64_t t, uint64_t, uint64_t, uint64_t, uint64_t) {
         // A table length close to 4 GiB, larger than any payload here.
         PutLe32(At(f, t + TrailerTableLength), 0xFFFFFF00u);
       },
       "outside the payload"},
      {"a payload length that is not the payload's",
       [](std::string &f, uint64_t t, uint64_t, uint64_t, uint64_t, uint64_t) {
         // A payload length 8 bytes short no longer matches where the payload truly begins.
         PutLe64(At(f, t + TrailerPayloadLength), Le64(At(f, t + TrailerPayloadLength)) - 8);
       },
       "cut short or has bytes added"},
      {"another format",
       [](std::string &f, uint64_t t, uint64_t, uint64_t, uint64_t, uint64_t) { f[t + TrailerVersion] = 2; },
       "another format"},
  };
  for (const Case &c : cases) {
    std::string file = good;
    c.edit(file, trailer, table, tableOffset, entry(0), entry(1));
    // Recomputes the checksum after each edit, so only the reader's bounds and format checks can
    // refuse the table.
    bundle_builder::Seal(file);
    std::string reason;
    EXPECT_EQ(Read(file, &reason), BundleCheck::Damaged) << c.what;
    // The reason must name the fault found, not just any fault.
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
  }
  // A certificate table must end the file.
  std::string reason;
  // Bytes after a certificate table leave it short of the file's end, and that is refused too.
  EXPECT_EQ(Read(bundle_builder::Signed(good) + "appended", &reason), BundleCheck::Damaged);
  EXPECT_NE(reason.find("certificate table is not where the file ends"), std::string::npos) << reason;
}

} // namespace
