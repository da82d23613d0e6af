/*
 * Turns the property list of attached disk images into a path to install from and a target to
 * detach. parse_hdiutil_info builds the list, images_of_package narrows it to one package, and
 * package_mount_point accepts that narrowed list only when it holds one image; detach_target works
 * on a single image. No tool is run and no state is kept, so the answers are only as fresh as the
 * text passed in.
 */
#include "install/macos/mount_point.hpp"

#include <algorithm>

#include "platform/plist_read.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::install {
namespace {

constexpr std::string_view kVolumes = "/Volumes/";
constexpr std::string_view kNoMountPoint = "未找到以 'Vantel' 开头的挂载卷路径";

// Exactly one component below /Volumes/: a prefix test alone lets
// "/Volumes/../elsewhere" climb out of it.
bool is_volume_path(std::string_view path) {
  if (!path.starts_with(kVolumes)) return false;
  const std::string_view name = path.substr(kVolumes.size());
  // "/Volumes/Vantel 1" leaves "Vantel 1" and passes; "/Volumes/" leaves nothing and
  // "/Volumes/Vantel/sub" still holds a slash, so both are rejected.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

bool is_whole_disk(std::string_view device) {
  constexpr std::string_view kDisk = "/dev/disk";
  // The size test is needed because all_of is true for an empty range, which would let a bare
  // "/dev/disk" pass. "/dev/disk4" passes, "/dev/disk4s1" stops at the "s".
  if (!device.starts_with(kDisk) || device.size() == kDisk.size()) return false;
  return std::all_of(device.begin() + kDisk.size(), device.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

FlowResult<std::vector<AttachedImage>> parse_hdiutil_info(std::string_view plist) {
  auto document = platform::read_xml_plist(plist);
  if (!document) return flow_fail(document.error());
  if (document->kind != platform::PlistValue::Kind::dict) return flow_fail("the property list is not a dictionary");
  std::vector<AttachedImage> images;
  const platform::PlistValue* listed = document->member("images");
  // A dictionary without an images array gives an empty list, not an error, so it reads as nothing
  // attached.
  if (listed == nullptr || listed->kind != platform::PlistValue::Kind::array) return images;
  for (const auto& entry : listed->values) {
    AttachedImage image;
    if (const std::string* path = entry.string_member("image-path")) image.image_path = *path;
    const platform::PlistValue* entities = entry.member("system-entities");
    if (entities != nullptr && entities->kind == platform::PlistValue::Kind::array) {
      for (const auto& entity : entities->values) {
        if (const std::string* device = entity.string_member("dev-entry")) image.devices.push_back(*device);
        // The two lists are filled independently: an entity may have a device and no mount point,
        // so equal indexes need not mean the same entity.
        if (const std::string* mount = entity.string_member("mount-point")) image.mount_points.push_back(*mount);
      }
    }
    images.push_back(std::move(image));
  }
  return images;
}

std::vector<AttachedImage> images_of_package(const std::vector<AttachedImage>& images,
                                             const std::vector<std::string>& package_paths) {
  std::vector<AttachedImage> found;
  for (const auto& image : images) {
    if (std::find(package_paths.begin(), package_paths.end(), image.image_path) != package_paths.end()) {
      found.push_back(image);
    }
  }
  return found;
}

FlowResult<std::string> package_mount_point(const std::vector<AttachedImage>& package_images) {
  if (package_images.size() != 1) {
    if (package_images.empty()) return flow_fail(std::string(kNoMountPoint));
    return flow_fail(std::string(kNoMountPoint) + ": 镜像被挂载了 " + std::to_string(package_images.size()) + " 次");
  }
  for (const auto& mount_point : package_images.front().mount_points) {
    // An unsuitable path is passed over, while a control character in a suitable one ends the
    // search with an error, even if a later mount point would do.
    if (!is_volume_path(mount_point)) continue;
    // A line feed or an escape in a volume name would otherwise reach the log
    // raw and, worse, the copy and launch steps.
    if (platform::has_control_character(mount_point)) {
      return flow_fail("挂载卷路径含有控制字符: " + platform::debug_quoted(mount_point));
    }
    return mount_point;
  }
  return flow_fail(std::string(kNoMountPoint));
}

std::string detach_target(const AttachedImage& image) {
  // Searches the whole list because the disk need not come first: "/dev/disk4s1", "/dev/disk4"
  // gives "/dev/disk4".
  for (const auto& device : image.devices) {
    if (is_whole_disk(device)) return device;
  }
  return image.mount_points.empty() ? std::string() : image.mount_points.front();
}

}  // namespace vantel::install
