/*
 * Holds the hash to known digests and requires three routes to agree: a string hashed at once, the
 * same string fed in pieces to a Sha256 object, and a file read from disk. Such an object serves
 * one digest, since after finishing it refuses both more data and a second finish. Files are
 * written into a TempFolder, which removes them when the test's scope ends.
 */
#include "base/Sha256.h"

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/Files.h"
#include "base/TempFolder.h"

namespace tiko {
namespace {

struct Vector {
  const char* name;
  std::string input;
  const char* digest;
};

// The 448-bit text is 56 bytes long, so the padding byte and the 8-byte length no longer fit its
// 64-byte block and a second block is needed.
std::vector<Vector> KnownVectors() {
  return {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"million a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
}

TEST(Sha256, KnownVectorsInMemoryInPiecesAndFromFiles) {
  TempFolder temp;
  for (const Vector& v : KnownVectors()) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(Sha256Hex(v.input), v.digest);
    Sha256 pieces;
    // 7777 is 121 blocks of 64 bytes plus 33, so pieces end inside a block and the rest has to be
    // carried over. The empty input skips the loop and finishes an object that was never updated.
    for (std::size_t at = 0; at < v.input.size(); at += 7777) pieces.Update(std::string_view(v.input).substr(at, 7777));
    EXPECT_EQ(pieces.FinishHex(), v.digest);
    std::string path = temp / "input";
    WriteText(path, v.input);
    EXPECT_EQ(Sha256FileHex(path), v.digest);
  }
}

TEST(Sha256, FileLargerThanOneChunk) {
  TempFolder temp;
  std::string text(3 * 1024 * 1024 + 5, 'a');
  WriteText(temp / "big", text);
  EXPECT_EQ(Sha256FileHex(temp / "big"), Sha256Hex(text));
}

TEST(Sha256, FileErrorsAndMisuse) {
  TempFolder temp;
  EXPECT_THROW(Sha256FileHex(temp / "none"), IoError);
  // On Linux a folder can be opened for reading and fails only at the read itself, so that step
  // has to report errors too.
  EXPECT_THROW(Sha256FileHex(temp.Path()), IoError);
  Sha256 digest;
  digest.FinishHex();
  EXPECT_THROW(digest.Update("x"), InvalidOperation);
  EXPECT_THROW(digest.Finish(), InvalidOperation);
}

TEST(Sha256, HexText) {
  const std::uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(HexLower(bytes), "000fa0ff");
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", true},
      {"E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855", false},
      {"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b85", false},
      {"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b8555", false},
      {"g3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSha256Hex(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace tiko
