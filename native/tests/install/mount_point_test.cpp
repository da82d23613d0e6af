/*
 * Feeds find_mount_point text shaped like the output of hdiutil info and compares the path it
 * picks, or the lack of one. The rule pinned down here is textual: the first line with the word
 * Vantel somewhere after /Volumes/ wins, and the result runs from that line's first /Volumes/ to
 * its end. Nothing is mounted, so the function sees only the strings in the table.
 */
#include "install/mount_point.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace vantel {
namespace {

// The header block and one image entry as `hdiutil info` prints them.
std::string image_entry(const std::string& image_path, const std::string& mount_line) {
  // The image path stands above the mount line. A path that itself lies under a matching /Volumes/
  // folder is therefore met first, which one of the cases relies on.
  return "================================================\n"
         "image-path      : " + image_path + "\n"
         "image-alias     : " + image_path + "\n"
         "shadow-path     : <none>\n"
         "image-type      : UDIF read-only compressed (zlib)\n"
         "writeable       : FALSE\n"
         "/dev/disk4\tGUID_partition_scheme\t\n" + mount_line + "\n";
}
// Neither line holds /Volumes/, so the header alone gives no mount point.
const std::string kHeader = "framework       : 671.100.2\ndriver          : 671.100.2\n";

TEST(FindMountPoint, TakesTheRestOfTheFirstLineNamingTheVolume) {
  struct Case {
    const char* name;
    std::string output;
    std::optional<std::string> mount_point;
  };
  // Several rows fix what is not tidied up. Trailing spaces stay, and a carriage return goes only
  // when a line feed follows it. In "/Volumes/a -> /Volumes/Vantel" the result starts at the first
  // /Volumes/, although the word comes after the second. Bytes that are not UTF-8 become one
  // U+FFFD each, so two bad bytes give two.
  const Case cases[] = {
      {"volume name with spaces and a version",
       kHeader + image_entry("/Users/me/Downloads/Vantel-2.4.1.dmg", "/dev/disk4s1\tApple_HFS\t/Volumes/Vantel 2.4.1"),
       "/Volumes/Vantel 2.4.1"},
      {"first of two matching volumes",
       kHeader + image_entry("/tmp/old.dmg", "/dev/disk4s1\tApple_HFS\t/Volumes/Vantel 1.0.0") +
           image_entry("/tmp/new.dmg", "/dev/disk5s1\tApple_HFS\t/Volumes/Vantel 2.4.1"),
       "/Volumes/Vantel 1.0.0"},
      {"other volume listed first",
       kHeader + image_entry("/tmp/a.dmg", "/dev/disk4s1\tApple_HFS\t/Volumes/Backup") +
           image_entry("/tmp/b.dmg", "/dev/disk5s1\tApple_HFS\t/Volumes/Vantel"),
       "/Volumes/Vantel"},
      {"word anywhere after /Volumes/", "/dev/disk4s1\tApple_HFS\t/Volumes/Install Vantel Now\n",
       "/Volumes/Install Vantel Now"},
      {"image path on a matching external volume comes first",
       kHeader + image_entry("/Volumes/Vantel Disk/Vantel.dmg", "/dev/disk5s1\tApple_HFS\t/Volumes/Vantel 2.4.1"),
       "/Volumes/Vantel Disk/Vantel.dmg"},
      {"word only before /Volumes/", "Vantel\t/Volumes/Backup\n", std::nullopt},
      {"word without /Volumes/", "image-path      : /Users/me/Vantel.dmg\n", std::nullopt},
      {"case matters", "/Volumes/vantel 2\n/Volumes/VANTEL 2\n", std::nullopt},
      {"rest taken whole, second /Volumes/ included", "/Volumes/a -> /Volumes/Vantel\n",
       "/Volumes/a -> /Volumes/Vantel"},
      {"carriage return before a line feed dropped", "/dev/disk4s1\tApple_HFS\t/Volumes/Vantel 2\r\nnext\r\n",
       "/Volumes/Vantel 2"},
      {"carriage return at the very end kept", "/Volumes/Vantel 2\r", "/Volumes/Vantel 2\r"},
      {"trailing spaces kept", "/Volumes/Vantel 2 \n", "/Volumes/Vantel 2 "},
      {"last line without a line feed", "header\n/Volumes/Vantel", "/Volumes/Vantel"},
      {"malformed bytes become U+FFFD", "/Volumes/Vantel \xFF\xFE\n", "/Volumes/Vantel \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"empty output", "", std::nullopt},
      {"header only", kHeader, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_mount_point(c.output), c.mount_point) << "case: " << c.name;
  }
}

}  // namespace
}  // namespace vantel
