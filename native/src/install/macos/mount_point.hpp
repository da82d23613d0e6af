#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "install/failure.hpp"

namespace vantel::install {

// One image in the output of `hdiutil info -plist`.
struct AttachedImage {
  std::string image_path;
  std::vector<std::string> devices;       // dev-entry of each system entity, in listed order
  std::vector<std::string> mount_points;  // every mount-point of its entities, in listed order
};

// The attached images listed by `hdiutil info -plist`. Members of an unexpected
// type count as absent; a document that is not a property list is an error.
FlowResult<std::vector<AttachedImage>> parse_hdiutil_info(std::string_view plist);

// The images whose image-path is one of `package_paths` (the spellings of one
// package file: as given, absolute, with links resolved).
std::vector<AttachedImage> images_of_package(const std::vector<AttachedImage>& images,
                                             const std::vector<std::string>& package_paths);

// The mount point of the package's image: the first of its mount points that
// is exactly one component below /Volumes/ (not empty, "." or ".."). Fails with "未找到以 'Vantel' 开头的挂载卷路径"
// when the package is not attached, is attached more than once or has no such mount point; a mount point holding a
// control character is refused. Errors have the kind Other.
FlowResult<std::string> package_mount_point(const std::vector<AttachedImage>& package_images);

// What to hand to `hdiutil detach` to take all of an image's volumes away at
// once: its whole-disk device (/dev/diskN), else its first mount point; empty
// when it has neither.
std::string detach_target(const AttachedImage& image);

}  // namespace vantel::install
