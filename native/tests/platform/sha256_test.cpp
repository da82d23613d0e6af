/*
 * Checks digests against known values, both from memory and from a file. The first test hashes an
 * input twice with separate hashers, once in a single call and once in growing slices, so a fault
 * in what is carried over between calls shows up beside a correct one-call digest. The second goes
 * through an open descriptor whose offset was moved beforehand, and then looks at that offset
 * again.
 */
#include "platform/sha256.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "platform/unique_fd.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace vantel::platform {
namespace {

// The FIPS 180-4 examples, plus lengths around the padding's block boundary,
// each fed whole and in uneven pieces.
TEST(Sha256, MatchesTheStandardsExamplesWholeAndInPieces) {
  struct Case {
    const char* name;
    std::string input;
    const char* digest;
  };
  const Case cases[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"two blocks of padding", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"55 bytes, one block", std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {"64 bytes", std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {"a million a", std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    Sha256 whole;
    whole.update(c.input);
    EXPECT_EQ(whole.finish_hex(), c.digest) << "case: " << c.name << ", whole";
    Sha256 pieces;
    std::string_view rest = c.input;
    // Slice sizes run 1, 4, 13, 40, 121 and on, so they cut the 64-byte blocks at uneven places:
    // 64 bytes go in as 1, 4, 13, 40 and a last 6. The empty input skips the loop, and its hasher
    // finishes without one update.
    for (std::size_t size = 1; !rest.empty(); size = size * 3 + 1) {
      const std::size_t taken = std::min(size, rest.size());
      pieces.update(rest.substr(0, taken));
      rest.remove_prefix(taken);
    }
    EXPECT_EQ(pieces.finish_hex(), c.digest) << "case: " << c.name << ", in pieces";
  }
}

// Read from byte 0 whatever the descriptor's offset, which stays where it was.
TEST(Sha256, OfAFileReadsItAllWithoutMovingTheOffset) {
  test::ScratchDir dir("vantel-sha256");
  const auto path = dir.path() / "package";
  test::write_bytes(path, "abc");
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_GE(fd.get(), 0);
  // From offset 2 a plain read would see just "c" and give another digest.
  ASSERT_EQ(::lseek(fd.get(), 2, SEEK_SET), 2);
  auto digest = sha256_hex_of_file(fd.get());
  ASSERT_TRUE(digest) << digest.error();
  EXPECT_EQ(*digest, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), 2);
  // A bad descriptor has to give an error, not the digest of empty input.
  EXPECT_FALSE(sha256_hex_of_file(-1));
}

}  // namespace
}  // namespace vantel::platform
