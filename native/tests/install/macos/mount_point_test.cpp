/*
 * Checks how the mount point of a package is found in the property list that hdiutil prints. Two
 * helpers build such output from image paths and mount points; the test then follows the real path
 * through the code: parse the output, keep the images that belong to the package, pick the one
 * volume. Further tests cover output that cannot be parsed and the choice of what to detach.
 * Errors are compared by their full text, so a changed message has to be changed here too.
 */
#include "install/macos/mount_point.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantel::install {
namespace {

// One image as `hdiutil info -plist` lists it: the whole disk, then one entity
// per given mount point.
std::string image_entry(const std::string& image_path, const std::vector<std::string>& mount_points) {
  // Path and mount points go in unescaped, so a case has to supply valid XML text itself. That is
  // what lets the cases pass entities such as &amp; through to the parser. The whole-disk entity
  // has no mount point, so it must not yield a volume.
  std::string entry = "<dict><key>image-path</key><string>" + image_path +
                      "</string><key>system-entities</key><array>"
                      "<dict><key>content-hint</key><string>GUID_partition_scheme</string>"
                      "<key>dev-entry</key><string>/dev/disk4</string></dict>";
  // Slices count from 1: two mount points become /dev/disk4s1 and /dev/disk4s2.
  int slice = 1;
  for (const auto& mount_point : mount_points) {
    entry += "<dict><key>dev-entry</key><string>/dev/disk4s" + std::to_string(slice++) +
             "</string><key>mount-point</key><string>" + mount_point + "</string></dict>";
  }
  return entry + "</array><key>writeable</key><false/></dict>";
}

// An empty list still gives a well-formed document with an empty images array, which means nothing
// is attached and is not a parse error.
std::string info(const std::vector<std::string>& entries) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n<dict><key>framework</key><string>671.100.2</string><key>images</key><array>";
  for (const auto& entry : entries) text += entry;
  return text + "</array></dict>\n</plist>\n";
}

const std::string kPackage = "/private/tmp/Vantel-2.5.0.dmg";
// The error for no usable volume. It is also the beginning of the text for a package attached
// twice, where the number of images is added.
const std::string kNone = "未找到以 'Vantel' 开头的挂载卷路径";

TEST(PackageMountPoint, TakesOnlyTheVolumesOfThePackagesOwnImage) {
  // found tells how to read mount_point_or_error: as the path when true, as the error text when
  // false.
  struct Case {
    const char* name;
    std::string output;
    std::string mount_point_or_error;
    bool found;
  };
  const Case cases[] = {
      {"the package's volume", info({image_entry(kPackage, {"/Volumes/Vantel 2.5.0"})}), "/Volumes/Vantel 2.5.0", true},
      {"an older image listed first is passed over",
       info({image_entry("/private/tmp/Vantel-2.4.1.dmg", {"/Volumes/Vantel"}),
             image_entry(kPackage, {"/Volumes/Vantel 1"})}),
       "/Volumes/Vantel 1", true},
      {"an image path under /Volumes/ is never a mount point",
       info({image_entry("/Volumes/Vantel Disk/Vantel.dmg", {"/Volumes/Vantel Disk"}),
             image_entry(kPackage, {"/Volumes/Vantel 2.5.0"})}),
       "/Volumes/Vantel 2.5.0", true},
      {"mount points outside /Volumes/ are skipped",
       info({image_entry(kPackage, {"/private/var/vm", "/Volumes/", "/Volumes/Vantel"})}), "/Volumes/Vantel", true},
      {"name needs no Vantel", info({image_entry(kPackage, {"/Volumes/Installer"})}), "/Volumes/Installer", true},
      {"entities decoded", info({image_entry(kPackage, {"/Volumes/R&amp;D &lt;1&gt; &#x56;antel"})}),
       "/Volumes/R&D <1> Vantel", true},
      {"package not attached (a failed attach beside an old volume)",
       info({image_entry("/private/tmp/Vantel-2.0.0.dmg", {"/Volumes/Vantel"})}), kNone, false},
      {"package without a mounted volume", info({image_entry(kPackage, {})}), kNone, false},
      {"nothing attached", info({}), kNone, false},
      {"package attached twice", info({image_entry(kPackage, {"/Volumes/A"}), image_entry(kPackage, {"/Volumes/B"})}),
       kNone + ": 镜像被挂载了 2 次", false},
      {"line feed in the volume name", info({image_entry(kPackage, {"/Volumes/Vantel\nOther"})}),
       "挂载卷路径含有控制字符: \"/Volumes/Vantel\\nOther\"", false},
      {"escape character as a reference", info({image_entry(kPackage, {"/Volumes/Vantel&#27;[2J"})}),
       "挂载卷路径含有控制字符: \"/Volumes/Vantel\\u{1b}[2J\"", false},
      {"C1 control character", info({image_entry(kPackage, {"/Volumes/Vantel\xC2\x85"})}),
       "挂载卷路径含有控制字符: \"/Volumes/Vantel\\u{85}\"", false},
      // Exactly one component below /Volumes/; these name other places and are passed over.
      {"climbs out with ..", info({image_entry(kPackage, {"/Volumes/../tmp/evilvol"})}), kNone, false},
      {"climbs out after .", info({image_entry(kPackage, {"/Volumes/./../.."})}), kNone, false},
      {"empty component", info({image_entry(kPackage, {"/Volumes//x"})}), kNone, false},
      {"deeper path", info({image_entry(kPackage, {"/Volumes/Vantel/inner"})}), kNone, false},
      {"trailing slash", info({image_entry(kPackage, {"/Volumes/Vantel/"})}), kNone, false},
      {"only .", info({image_entry(kPackage, {"/Volumes/."})}), kNone, false},
      {"only ..", info({image_entry(kPackage, {"/Volumes/.."})}), kNone, false},
      {"a climbing one listed before the real one",
       info({image_entry(kPackage, {"/Volumes/../private/evil", "/Volumes/Vantel 2.5.0"})}), "/Volumes/Vantel 2.5.0",
       true},
  };
  for (const auto& c : cases) {
    auto images = parse_hdiutil_info(c.output);
    // Every case here is well-formed, so a parse failure ends the test before the images are used.
    ASSERT_TRUE(images) << "case: " << c.name << ": " << images.error().text;
    // The package is given under two paths because /tmp on macOS is a link to /private/tmp. The
    // cases list it only in the second form, and matching either one is enough.
    auto mount_point = package_mount_point(images_of_package(*images, {"/tmp/Vantel-2.5.0.dmg", kPackage}));
    // Must stop the test on a mismatch, since the next line reads the value or the error according
    // to found.
    ASSERT_EQ(mount_point.has_value(), c.found) << "case: " << c.name;
    EXPECT_EQ(c.found ? *mount_point : mount_point.error().text, c.mount_point_or_error) << "case: " << c.name;
  }
}

TEST(PackageMountPoint, OutputThatIsNotAPropertyListIsAnError) {
  // In turn: no output, a plain text listing, a root that is no dictionary, an array left open,
  // and text after the end of the document.
  const std::string cases[] = {
      "",
      "framework       : 671.100.2\n/dev/disk4s1\tApple_HFS\t/Volumes/Vantel\n",
      "<plist><array></array></plist>",
      "<plist><dict><key>images</key><array></dict></plist>",
      "<plist><dict><key>images</key><array/></dict></plist> trailing",
  };
  for (const auto& output : cases) EXPECT_FALSE(parse_hdiutil_info(output)) << "case: " << output;
}

TEST(DetachTarget, WholeDiskElseFirstMountPoint) {
  // The whole disk wins although its slice is listed first. With a slice alone the first mount
  // point is used, and with neither the result is an empty string, which callers have to expect.
  EXPECT_EQ(detach_target({"/x.dmg", {"/dev/disk4s1", "/dev/disk4"}, {"/Volumes/V"}}), "/dev/disk4");
  EXPECT_EQ(detach_target({"/x.dmg", {"/dev/disk4s1"}, {"/Volumes/V"}}), "/Volumes/V");
  EXPECT_EQ(detach_target({"/x.dmg", {}, {}}), "");
}

}  // namespace
}  // namespace vantel::install
