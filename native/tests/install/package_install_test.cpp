/*
 * Runs auto_install on disk images and installer packages with fake macOS tools first on PATH, and
 * checks its result, its log and the state of /Applications and /Volumes afterwards. Fixture
 * scripts build a signed bundle, which is wrapped in an image or a package; install then runs the
 * code with standard output captured. The fakes for open and installer record their arguments in
 * log files, so a missing log proves that a step was never reached. PATH, the private roots and
 * the logs are shared by the whole process, so tests with several installing cases call
 * reset_machine between them.
 */
#include "install/package_install.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/utf8_text.hpp"
#include "platform/process.hpp"
#include "support/macos_sandbox.hpp"

namespace vantel {
namespace {

namespace fs = std::filesystem;

// The text of ENOENT, which is what starting a program that is not on PATH comes down to.
const std::string kNotFound = "No such file or directory (os error 2)";
const std::string kAppCheck = "代码签名校验失败 (codesign --verify --deep --strict): ";
const std::string kPackageCheck = "安装包签名校验失败 (spctl --assess --type install): ";

// A missing file reads as an empty string. The polling of the launch log and the installed version
// both depend on that instead of failing.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement and
// tools may read it at once.
void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void expect_ok(const Result<void>& result) { EXPECT_TRUE(result) << result.error(); }

// Nothing may start for these, so no fake tools are needed.
TEST(AutoInstallDispatch, RejectsEveryExtensionButLowerCaseDmgAndPkg) {
  struct Case {
    const char* name;
    std::string path;
    std::string error;
  };
  // A leading dot does not start an extension, so ".dmg" has none, while a trailing dot gives an
  // empty one. Only the last component of the path counts, which is why the folder "v2.dmg" does
  // not help. An extension that is not UTF-8 is reported as None, and a quote inside one is
  // escaped in the message.
  const Case cases[] = {
      {"upper-case DMG", "/tmp/Vantel.DMG", "不支持的安装包类型: Some(\"DMG\")"},
      {"mixed-case Pkg", "/tmp/Vantel.Pkg", "不支持的安装包类型: Some(\"Pkg\")"},
      {"no extension", "/tmp/Vantel", "不支持的安装包类型: None"},
      {".dmg alone", "/tmp/.dmg", "不支持的安装包类型: None"},
      {"tar.gz", "/tmp/Vantel.tar.gz", "不支持的安装包类型: Some(\"gz\")"},
      {"trailing dot", "/tmp/Vantel.", "不支持的安装包类型: Some(\"\")"},
      {"dot only in a folder name", "/tmp/v2.dmg/Vantel", "不支持的安装包类型: None"},
      {"extension not UTF-8", "/tmp/Vantel.\xFF", "不支持的安装包类型: None"},
      {"quote in the extension", "/tmp/Vantel.d\"mg", "不支持的安装包类型: Some(\"d\\\"mg\")"},
  };
  for (const auto& c : cases) {
    auto result = auto_install(c.path);
    ASSERT_FALSE(result) << "case: " << c.name;
    EXPECT_EQ(result.error(), c.error) << "case: " << c.name;
  }
}

// Each test gets fresh private /Volumes and /Applications, the fake tools first
// on PATH, and scratch space for packages and the fakes' logs.
class PackageInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    auto roots = test::PrivateMacosRoots::mount();
    // Skipping returns from here with m_scratch still empty, which is how TearDown knows that
    // there is nothing to undo.
    if (!roots) GTEST_SKIP() << "needs root for a private mount namespace: " << roots.error();
    m_roots.emplace(std::move(*roots));
    // The template must be a writable array, because mkdtemp replaces the X characters in place.
    char name[] = "/tmp/vantel-install-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    m_scratch = name;
    m_saved_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    // The fakes go in front and the original PATH stays behind them, so they win over real tools
    // of the same name while the fixture scripts still find everything else.
    set_path(fake_bin().string() + ":" + m_saved_path);
    ::setenv("FAKE_OPEN_LOG", open_log().c_str(), 1);
    ::setenv("FAKE_INSTALLER_LOG", installer_log().c_str(), 1);
    ::unsetenv("FAKE_OSASCRIPT_EXIT");
  }

  void TearDown() override {
    // TearDown also runs after a skipped SetUp. Without this return it would set PATH to an empty
    // string, since m_saved_path was never filled.
    if (m_scratch.empty()) return;
    set_path(m_saved_path);
    ::unsetenv("FAKE_OPEN_LOG");
    ::unsetenv("FAKE_INSTALLER_LOG");
    ::unsetenv("FAKE_OSASCRIPT_EXIT");
    m_roots.reset();
    std::error_code ignored;
    fs::remove_all(m_scratch, ignored);
  }

  // Fresh roots and logs between the cases of one test.
  void reset_machine() {
    // The old roots are released before new ones are mounted. The scratch directory is kept, so
    // only the two tool logs have to be removed by hand; a log from the last case would look like
    // a launch in this one.
    m_roots.reset();
    auto roots = test::PrivateMacosRoots::mount();
    ASSERT_TRUE(roots) << roots.error();
    m_roots.emplace(std::move(*roots));
    fs::remove(open_log());
    fs::remove(installer_log());
  }

  static fs::path fake_bin() { return test::fake_macos_tools_dir() / "bin"; }
  static void set_path(const std::string& path) { ::setenv("PATH", path.c_str(), 1); }
  fs::path open_log() const { return m_scratch / "open.log"; }
  fs::path installer_log() const { return m_scratch / "installer.log"; }

  // A volume's contents as a release image has them: a signed bundle, an
  // Applications link and a read-me.
  fs::path make_volume(const std::string& volume, const std::string& version, const std::string& bundle = "Vantel.app") {
    // The last component becomes the volume's name under /Volumes. The number in front of it lets
    // two volumes share a name without sharing a directory.
    const fs::path dir = m_scratch / "volumes" / std::to_string(m_next_id++) / volume;
    fs::create_directories(dir);
    expect_ok(test::run_fixture_script("make-app-bundle", {(dir / bundle).string(), version}));
    // Signing comes last for the bundle, as a file changed afterwards no longer matches the
    // signature. The link and the read-me lie outside the bundle and do not affect it.
    expect_ok(test::run_fixture_script("sign-app-bundle", {(dir / bundle).string()}));
    fs::create_directory_symlink("/Applications", dir / "Applications");
    write_file(dir / "README.txt", "Drag Vantel to Applications.\n");
    return dir;
  }

  fs::path make_dmg(const fs::path& volume_dir, const fs::path& image) {
    expect_ok(test::run_fixture_script("make-dmg", {volume_dir.string(), image.string()}));
    return image;
  }

  fs::path make_pkg(const fs::path& package, const std::string& version, bool signed_package = true) {
    const fs::path payload = m_scratch / "payloads" / std::to_string(m_next_id++);
    fs::create_directories(payload / "Applications");
    expect_ok(test::run_fixture_script("make-app-bundle", {(payload / "Applications").string(), version}));
    expect_ok(test::run_fixture_script("sign-app-bundle", {(payload / "Applications/Vantel.app").string()}));
    std::vector<std::string> args = {payload.string(), package.string()};
    // Only the package's own signature is left out. The bundle inside is signed either way, so a
    // refusal is down to the package check.
    if (!signed_package) args.push_back("--unsigned");
    expect_ok(test::run_fixture_script("make-pkg", args));
    return package;
  }

  struct Outcome {
    Result<void> result;
    std::vector<std::string> lines;  // everything written to standard output, the tools' lines included
  };

  Outcome install(const fs::path& package) {
    const fs::path captured = m_scratch / "stdout";
    // Text still buffered from earlier output has to leave now, or a later flush would put it in
    // the captured file.
    std::fflush(stdout);
    // The redirection works on the descriptor, not on the stream, because the tools started by
    // auto_install inherit descriptor 1 and their lines are wanted too.
    const int saved = ::dup(STDOUT_FILENO);
    // The same file serves each call and is emptied here. The close-on-exec flag does not carry
    // over to the duplicate on descriptor 1, so child processes can write to that one.
    const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::dup2(file, STDOUT_FILENO);
    ::close(file);
    // Nothing between the two redirections may return early, or the rest of the test run would
    // write its output into the captured file.
    Outcome outcome{auto_install(package), {}};
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::string text = read_file(captured);
    // A last line without a line feed is kept as well: "a\nb" gives "a" and "b". Empty text gives
    // no lines.
    for (size_t start = 0; start < text.size();) {
      const size_t end = text.find('\n', start);
      outcome.lines.push_back(text.substr(start, end - start));
      start = end == std::string::npos ? text.size() : end + 1;
    }
    return outcome;
  }

  // The launch is not waited for; poll (bounded, only a hang guard) for its record.
  std::string wait_for_open_log() const {
    // At most 1500 waits of 20 ms, about 30 seconds. The line feed at the end marks a complete
    // record, so a half-written path is not returned.
    for (int i = 0; i < 1500; ++i) {
      const std::string text = read_file(open_log());
      if (!text.empty() && text.back() == '\n') return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // After the time limit the text is returned as it stands, and the caller's comparison then
    // shows what was there.
    return read_file(open_log());
  }

  // A volume counts as attached while its folder exists under /Volumes, so detaching has to remove
  // that folder.
  static bool attached(const std::string& volume) { return fs::exists("/Volumes/" + volume); }
  static bool applications_empty() { return fs::is_empty("/Applications"); }
  static std::string installed_version(const std::string& bundle = "Vantel.app") {
    return read_file(fs::path("/Applications") / bundle / "Contents/Resources/version.txt");
  }

  // A PATH directory holding only `tools` from the fakes, plus the real cp when listed.
  fs::path partial_path(const std::vector<std::string>& tools) {
    // None of the original PATH is added, so a tool that is not listed cannot be found by
    // accident.
    return test::path_with_only_tools(m_scratch / "partial-bin", tools);
  }

  // An hdiutil that removes itself after running `verb`, so the next hdiutil
  // step cannot be started.
  void add_vanishing_hdiutil(const fs::path& dir, const std::string& verb) {
    // The script passes its arguments to the fake, keeps the exit status and deletes itself when
    // the first argument is `verb`. With "attach" the attach succeeds and the following info finds
    // no program. Paths are absolute because PATH is reduced at that time. The cases using it
    // leave hdiutil out of their tool list.
    const fs::path script = dir / "hdiutil";
    write_file(script, "#!/bin/bash\n\"" + (fake_bin() / "hdiutil").string() + "\" \"$@\"\nstatus=$?\n[[ $1 == " + verb +
                           " ]] && /bin/rm -f -- \"" + script.string() + "\"\nexit $status\n");
    fs::permissions(script, fs::perms::owner_all);
  }

  std::optional<test::PrivateMacosRoots> m_roots;
  fs::path m_scratch;
  std::string m_saved_path;
  // Not set back by reset_machine: the scratch directory outlives a case, and a repeated number
  // would build into an old directory.
  int m_next_id = 0;
};

// `expected` must appear among `lines` in this order (tool output may sit between).
void expect_lines_in_order(const std::vector<std::string>& lines, const std::vector<std::string>& expected,
                           const std::string& label) {
  // The position only moves forward. With lines a, x, b the expectation a, b passes and b, a
  // fails.
  size_t at = 0;
  for (const auto& want : expected) {
    while (at < lines.size() && lines[at] != want) ++at;
    if (at == lines.size()) {
      ADD_FAILURE() << "case: " << label << ": missing log line, or out of order: " << want;
      return;
    }
    // Stepping past the match means that a line expected twice must also occur twice.
    ++at;
  }
}

TEST_F(PackageInstall, DiskImageIsVerifiedCopiedDetachedAndLaunched) {
  struct Case {
    const char* name;
    std::string volume;
    std::string bundle;
    std::string image_name;
    bool earlier_version_installed;
  };
  // The second row has quotes and an apostrophe in the image name and a bundle not called
  // Vantel.app, so the quoting in the log and the use of the bundle's own name are both tested.
  const Case cases[] = {
      {"volume name with spaces and a version", "Vantel 2.4.1", "Vantel.app", "Vantel-2.4.1.dmg", false},
      {"bundle keeps its own name", "Vantel", "Vantel Preview.app", "it's a \"new\" build.dmg", false},
      {"an earlier version is replaced, not copied into", "Vantel 2.4.1", "Vantel.app", "Vantel-2.4.1.dmg", true},
  };
  for (const auto& c : cases) {
    reset_machine();
    if (c.earlier_version_installed) {
      // The old bundle says 1.0.0, so the version read afterwards tells whether the new files
      // really took its place.
      expect_ok(test::run_fixture_script("make-app-bundle", {"/Applications/" + c.bundle, "1.0.0"}));
    }
    const fs::path image = make_dmg(make_volume(c.volume, "2.4.1", c.bundle), m_scratch / c.image_name);
    const Outcome outcome = install(image);
    ASSERT_TRUE(outcome.result) << "case: " << c.name << ": " << outcome.result.error();
    const std::string mount_point = "/Volumes/" + c.volume;
    // The order shows that the image is detached before the application is launched, so the launch
    // cannot depend on the mounted volume.
    expect_lines_in_order(outcome.lines,
                          {"开始自动安装: " + platform::debug_quoted(image.native()), "挂载路径: " + mount_point,
                           "找到 app: " + platform::debug_quoted(mount_point + "/" + c.bundle), "已复制到 /Applications",
                           "已卸载镜像", "应用已启动"},
                          c.name);
    EXPECT_EQ(installed_version(c.bundle), "2.4.1\n") << "case: " << c.name;
    EXPECT_TRUE(fs::exists(fs::path("/Applications") / c.bundle / "Contents/_CodeSignature/CodeResources"))
        << "case: " << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator("/Applications"), fs::directory_iterator()), 1)
        << "case: " << c.name << ": only the bundle, nothing set aside left behind";
    // cp -R into a bundle that already exists would put the new one inside it, as
    // Vantel.app/Vantel.app.
    EXPECT_FALSE(fs::exists(fs::path("/Applications") / c.bundle / c.bundle)) << "case: " << c.name;
    EXPECT_FALSE(attached(c.volume)) << "case: " << c.name;
    // The launched path is the copy in /Applications, not the bundle on the volume.
    EXPECT_EQ(wait_for_open_log(), "/Applications/" + c.bundle + "\n") << "case: " << c.name;
    EXPECT_TRUE(fs::exists(image)) << "case: " << c.name << ": the package file is kept";
  }
}

TEST_F(PackageInstall, FirstListedMatchingVolumeIsUsed) {
  // A volume left attached by an earlier run is listed before the new one.
  const fs::path leftover = make_dmg(make_volume("Vantel 1.0.0", "1.0.0"), m_scratch / "old.dmg");
  // This runs outside install, so the volume is already listed when auto_install attaches its own
  // image.
  auto attached_before = platform::run_to_completion("hdiutil", {"attach", leftover.string(), "-nobrowse"});
  ASSERT_TRUE(attached_before && attached_before->success());
  const fs::path image = make_dmg(make_volume("Vantel 2.4.1", "2.4.1"), m_scratch / "new.dmg");

  const Outcome outcome = install(image);
  ASSERT_TRUE(outcome.result) << outcome.result.error();
  expect_lines_in_order(outcome.lines, {"挂载路径: /Volumes/Vantel 1.0.0"}, "two volumes");
  // The mount point comes from the listing and not from the image just attached. The older volume
  // is therefore both the source of the copy and the one detached, and the new volume stays.
  EXPECT_EQ(installed_version(), "1.0.0\n");
  EXPECT_FALSE(attached("Vantel 1.0.0"));
  EXPECT_TRUE(attached("Vantel 2.4.1"));
}

TEST_F(PackageInstall, MissingOrUnreadableMountPointFails) {
  struct Case {
    const char* name;
    std::string volume;     // empty: the image is not an image at all
    fs::path image;
    std::string error;
  };
  // Stands for an external disk that holds the image. This loop does not call reset_machine,
  // because fresh roots would take the folder away.
  fs::create_directories("/Volumes/Vantel Downloads");
  const Case cases[] = {
      {"attach fails, so no mount line", "", m_scratch / "broken.dmg", "未找到以 'Vantel' 开头的挂载卷路径"},
      {"volume name without the word", "Installer 2.4.1", m_scratch / "other.dmg", "未找到以 'Vantel' 开头的挂载卷路径"},
      // The image's own path is listed first and taken as the mount point.
      {"image on a matching external volume", "Vantel 2.4.1", "/Volumes/Vantel Downloads/Vantel 2.4.1.dmg",
       "读取挂载卷失败: Not a directory (os error 20)"},
  };
  for (const auto& c : cases) {
    // A plain text file makes the attach fail. The error expected is still the one about the
    // missing mount point, so the listing is consulted after a failed attach.
    if (c.volume.empty()) {
      write_file(c.image, "not a disk image");
    } else {
      make_dmg(make_volume(c.volume, "2.4.1"), c.image);
    }
    const Outcome outcome = install(c.image);
    ASSERT_FALSE(outcome.result) << "case: " << c.name;
    // In the last row the image file itself is taken for the mount point, and listing a file as a
    // directory gives os error 20.
    EXPECT_EQ(outcome.result.error(), c.error) << "case: " << c.name;
    EXPECT_TRUE(applications_empty()) << "case: " << c.name;
    EXPECT_FALSE(fs::exists(open_log())) << "case: " << c.name;
  }
}

TEST_F(PackageInstall, ImageWithoutAppFailsAndStaysAttached) {
  const fs::path volume = m_scratch / "volume" / "Vantel 2.4.1";
  // Each entry comes close to matching: a folder without an extension, one ending in ".d", a
  // hidden file that is nothing but ".app", and an upper-case ".APP". A looser comparison of the
  // extension would pick one of them.
  fs::create_directories(volume / "Vantel");
  fs::create_directories(volume / "Vantel.app.d");
  write_file(volume / ".app", "hidden file, no extension");
  write_file(volume / "Vantel.APP", "upper case");
  write_file(volume / "README.txt", "no application here");
  const fs::path image = make_dmg(volume, m_scratch / "Vantel-2.4.1.dmg");

  const Outcome outcome = install(image);
  ASSERT_FALSE(outcome.result);
  EXPECT_EQ(outcome.result.error(), "未找到 .app 文件");
  // The failure returns before the detach step, so the volume remains for the user to look into.
  EXPECT_TRUE(attached("Vantel 2.4.1"));
  EXPECT_TRUE(applications_empty());
  EXPECT_FALSE(fs::exists(open_log()));
}

TEST_F(PackageInstall, AppFailingSignatureCheckIsNeitherCopiedNorLaunched) {
  struct Case {
    const char* name;
    void (*spoil)(const fs::path& app);
  };
  // Each row breaks the match between the bundle and its signature in another way: the seal is
  // gone, or a file was changed, added or removed after signing.
  const Case cases[] = {
      {"unsigned", [](const fs::path& app) { fs::remove(app / "Contents/_CodeSignature/CodeResources"); }},
      {"changed file", [](const fs::path& app) { write_file(app / "Contents/MacOS/Vantel", "#!/bin/sh\necho evil\n"); }},
      {"added file", [](const fs::path& app) { write_file(app / "Contents/MacOS/helper", "extra"); }},
      {"removed file", [](const fs::path& app) { fs::remove(app / "Contents/Resources/version.txt"); }},
  };
  for (const auto& c : cases) {
    reset_machine();
    const fs::path volume = make_volume("Vantel 2.4.1", "2.4.1");
    // The bundle has to be changed after make_volume has signed it and before the image is made
    // from the folder.
    c.spoil(volume / "Vantel.app");
    const fs::path image = make_dmg(volume, m_scratch / "Vantel-2.4.1.dmg");

    const Outcome outcome = install(image);
    ASSERT_FALSE(outcome.result) << "case: " << c.name;
    // The path in the message is the one on the mounted volume, so the check runs on the source
    // before anything is copied.
    EXPECT_EQ(outcome.result.error(), kAppCheck + "\"/Volumes/Vantel 2.4.1/Vantel.app\": exit status: 1")
        << "case: " << c.name;
    EXPECT_TRUE(applications_empty()) << "case: " << c.name;
    EXPECT_TRUE(attached("Vantel 2.4.1")) << "case: " << c.name;
    EXPECT_FALSE(fs::exists(open_log())) << "case: " << c.name;
  }
}

TEST_F(PackageInstall, FailedCopyIsReportedAndNothingIsLaunched) {
  struct Case {
    const char* name;
    bool read_only_applications;
    bool file_in_the_way;
  };
  // Both rows use a read-only /Applications. The second also has an entry with the bundle's name,
  // so the failure comes at a different step.
  const Case cases[] = {
      {"read-only /Applications", true, false},
      {"an earlier copy that cannot be replaced", true, true},
  };
  for (const auto& c : cases) {
    reset_machine();
    const fs::path image = make_dmg(make_volume("Vantel 2.4.1", "2.4.1"), m_scratch / "Vantel-2.4.1.dmg");
    // The file must be written first; once /Applications is read-only, this write would fail too.
    if (c.file_in_the_way) write_file("/Applications/Vantel.app", "not a bundle");
    if (c.read_only_applications) expect_ok(m_roots->make_applications_read_only());
    // With nothing in the way cp starts and reports status 1. With an earlier entry the failure is
    // a system call's own error, os error 30, so that entry is dealt with outside cp.
    const std::string error = c.file_in_the_way ? "复制到 Applications 失败: Read-only file system (os error 30)"
                                                : "复制到 Applications 失败: exit status: 1";

    const Outcome outcome = install(image);
    ASSERT_FALSE(outcome.result) << "case: " << c.name;
    EXPECT_EQ(outcome.result.error(), error) << "case: " << c.name;
    if (c.file_in_the_way) {
      // The failed replacement must leave the earlier entry as it was.
      EXPECT_EQ(read_file("/Applications/Vantel.app"), "not a bundle") << "case: " << c.name;
    }
    for (const auto& line : outcome.lines) EXPECT_NE(line, "已复制到 /Applications") << "case: " << c.name;
    EXPECT_TRUE(attached("Vantel 2.4.1")) << "case: " << c.name;
    EXPECT_FALSE(fs::exists(open_log())) << "case: " << c.name;
  }
}

TEST_F(PackageInstall, InstallerPackageRunsAsAdministratorThenLaunches) {
  // The second name goes through osascript on its way to the installer. Quotes, the backslash, the
  // line feed and the shell's $HOME, $(id) and `id` must arrive as plain characters, with nothing
  // expanded or split.
  const std::string names[] = {
      "Vantel-2.4.1.pkg",
      "it's \"quoted\" \\ $HOME $(id) `id` two words\nnew line.pkg",
  };
  for (const auto& name : names) {
    reset_machine();
    const fs::path package = make_pkg(m_scratch / name, "2.4.1");
    const Outcome outcome = install(package);
    ASSERT_TRUE(outcome.result) << "case: " << name << ": " << outcome.result.error();
    expect_lines_in_order(outcome.lines, {"开始 pkg 安装: " + platform::debug_quoted(package.native()), "应用已启动"}, name);
    // Built by count, because a string made from the literal "\0" would end at once and be empty.
    const std::string nul(1, '\0');
    // The fake ends each argument with a NUL byte. The second name holds spaces and a line feed,
    // so only NUL shows where an argument stops, and the log proves that exactly four were passed.
    EXPECT_EQ(read_file(installer_log()), "-pkg" + nul + package.native() + nul + "-target" + nul + "/" + nul)
        << "case: " << name;
    EXPECT_EQ(installed_version(), "2.4.1\n") << "case: " << name;
    EXPECT_EQ(wait_for_open_log(), "/Applications/Vantel.app\n") << "case: " << name;
    EXPECT_TRUE(fs::exists(package)) << "case: " << name << ": the package file is kept";
  }
}

TEST_F(PackageInstall, PackageFailingSignatureCheckNeverReachesThePrompt) {
  const fs::path unsigned_package = make_pkg(m_scratch / "unsigned.pkg", "2.4.1", false);
  // Signed, then one payload file changed and the archive rebuilt.
  const fs::path tampered = make_pkg(m_scratch / "tampered.pkg", "2.4.1");
  // Unpacking and packing again keeps the Signature entry while one payload file differs, so this
  // package carries a signature that no longer fits. The unsigned one has none.
  const fs::path unpacked = m_scratch / "unpacked";
  fs::create_directories(unpacked);
  auto unpack = platform::run_to_completion("tar", {"-xzf", tampered.string(), "-C", unpacked.string()});
  ASSERT_TRUE(unpack && unpack->success());
  write_file(unpacked / "Payload/Applications/Vantel.app/Contents/MacOS/Vantel", "#!/bin/sh\necho evil\n");
  auto repack = platform::run_to_completion("tar", {"-czf", tampered.string(), "-C", unpacked.string(), "Payload", "Signature"});
  ASSERT_TRUE(repack && repack->success());

  // Both packages use the same roots and logs without a reset, since a refused package must leave
  // them untouched.
  for (const fs::path& package : {unsigned_package, tampered}) {
    const Outcome outcome = install(package);
    ASSERT_FALSE(outcome.result) << "case: " << package;
    // Here the status is 3, the fake spctl's refusal; the bundle check reports codesign's 1.
    EXPECT_EQ(outcome.result.error(), kPackageCheck + platform::debug_quoted(package.native()) + ": exit status: 3")
        << "case: " << package;
    // The fake installer logs its arguments when it runs, so no log means that the administrator
    // step was not reached.
    EXPECT_FALSE(fs::exists(installer_log())) << "case: " << package;
    EXPECT_TRUE(applications_empty()) << "case: " << package;
    EXPECT_FALSE(fs::exists(open_log())) << "case: " << package;
  }
}

TEST_F(PackageInstall, CancelledAdministratorPromptLaunchesNothing) {
  // The package is valid and passes the signature check, so the refusal can only come from the
  // prompt, whose fake is told to exit with 1.
  const fs::path package = make_pkg(m_scratch / "Vantel-2.4.1.pkg", "2.4.1");
  ::setenv("FAKE_OSASCRIPT_EXIT", "1", 1);
  const Outcome outcome = install(package);
  ASSERT_FALSE(outcome.result);
  // An exit status from osascript gives this bare text. Only a failure to start it adds a reason
  // after a colon.
  EXPECT_EQ(outcome.result.error(), "pkg 安装失败");
  EXPECT_FALSE(fs::exists(installer_log()));
  EXPECT_TRUE(applications_empty());
  EXPECT_FALSE(fs::exists(open_log()));
}

TEST_F(PackageInstall, PackagePathThatIsNotUtf8IsRefused) {
  // The byte FF never occurs in UTF-8, yet it is allowed in a Linux file name, so the package
  // exists and only its name is the obstacle.
  const fs::path package = make_pkg(m_scratch / "Vantel-\xFF.pkg", "2.4.1");
  const Outcome outcome = install(package);
  ASSERT_FALSE(outcome.result);
  EXPECT_EQ(outcome.result.error(), "无效 pkg 路径");
  // The opening log line appears even for a refused path, with the bad byte written as an escape,
  // so it is printed before the name is rejected.
  expect_lines_in_order(outcome.lines, {"开始 pkg 安装: \"" + m_scratch.string() + "/Vantel-\\xFF.pkg\""}, "not UTF-8");
  EXPECT_FALSE(fs::exists(installer_log()));
  EXPECT_TRUE(applications_empty());
}

TEST_F(PackageInstall, ToolThatCannotBeStartedGivesItsStepsText) {
  struct Case {
    const char* name;
    bool disk_image;
    std::vector<std::string> tools;
    const char* hdiutil_vanishes_after;  // nullptr: none
    std::string error;
  };
  const std::string app = "\"/Volumes/Vantel 2.4.1/Vantel.app\"";
  const fs::path package = m_scratch / "Vantel-2.4.1.pkg";
  // Each row leaves out one tool, so the steps before it succeed and its own message is the one
  // returned. The rows for info and detach need hdiutil at first and lose it later: gone after
  // "attach" the listing cannot start, gone after "info" the detach cannot.
  const Case cases[] = {
      {"hdiutil for attach", true, {"codesign", "cp", "open"}, nullptr, "挂载失败: " + kNotFound},
      {"hdiutil for info", true, {"codesign", "cp", "open"}, "attach", "获取挂载信息失败: " + kNotFound},
      {"codesign", true, {"hdiutil", "cp", "open"}, nullptr, kAppCheck + app + ": 无法运行 codesign: " + kNotFound},
      {"cp", true, {"hdiutil", "codesign", "open"}, nullptr, "复制到 Applications 失败: " + kNotFound},
      {"hdiutil for detach", true, {"codesign", "cp", "open"}, "info", "卸载 dmg 失败: " + kNotFound},
      {"open after the copy", true, {"hdiutil", "codesign", "cp"}, nullptr, "启动应用失败: " + kNotFound},
      {"spctl", false, {"osascript", "installer", "open"}, nullptr,
       kPackageCheck + platform::debug_quoted(package.native()) + ": 无法运行 spctl: " + kNotFound},
      {"osascript", false, {"spctl", "installer", "open"}, nullptr, "pkg 安装失败: " + kNotFound},
      {"open after the installer", false, {"spctl", "osascript", "installer"}, nullptr, "启动应用失败: " + kNotFound},
  };
  for (const auto& c : cases) {
    reset_machine();
    // Images and packages are built while PATH is still complete, because the fixture scripts need
    // tools that the reduced directory lacks.
    const fs::path built = c.disk_image ? make_dmg(make_volume("Vantel 2.4.1", "2.4.1"), m_scratch / "Vantel-2.4.1.dmg")
                                        : make_pkg(package, "2.4.1");
    const fs::path dir = partial_path(c.tools);
    // This comes after partial_path, which sets up the directory the script is written to.
    if (c.hdiutil_vanishes_after != nullptr) add_vanishing_hdiutil(dir, c.hdiutil_vanishes_after);
    set_path(dir.string());
    const Outcome outcome = install(built);
    // PATH is restored before the checks, so a failed assertion does not leave it reduced, and the
    // next round can build its package.
    set_path(fake_bin().string() + ":" + m_saved_path);
    ASSERT_FALSE(outcome.result) << "case: " << c.name;
    EXPECT_EQ(outcome.result.error(), c.error) << "case: " << c.name;
  }
}

}  // namespace
}  // namespace vantel
