/*
 * Drives auto_install end to end against fake macOS command-line tools and private /Volumes and
 * /Applications folders, and checks what ends up on disk, in the output and in the fakes' logs. A
 * typical case resets the machine, builds a signed disk image or installer package with the
 * fixture scripts, bends one tool or folder, calls install(), and compares error text, failure
 * kind, phases and leftovers. The fakes are found through PATH and steered by environment
 * variables, so both must be set before install() and put back before the next fixture is built.
 * Later tests also kill or run the staged copy in a child process.
 */
#include "install/macos/package_install.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "install/macos/apple_script.hpp"
#include "install/macos/staged_copy.hpp"
#include "platform/path_swap.hpp"
#include "platform/process.hpp"
#include "platform/running_apps.hpp"
#include "platform/utf8_text.hpp"
#include "support/child_process.hpp"
#include "support/files.hpp"
#include "support/macos_sandbox.hpp"
#include "support/scoped_env.hpp"
#include "support/scratch_dir.hpp"

namespace vantel::install {
namespace {

namespace fs = std::filesystem;

// The text for a program that could not be started because PATH has no such file; the missing-tool
// cases append it to the failing step's own prefix.
const std::string kNotFound = "No such file or directory (os error 2)";
// Prefix for runs without a Team ID, where codesign gets no -R requirement. The tests append the
// quoted bundle path and the exit status.
const std::string kAppCheck = "代码签名校验失败 (codesign --verify --deep --strict): ";
const std::string kPackageCheck = "安装包签名校验失败 (spctl --assess --type install): ";
const std::string kTeam = "STANDIN000";  // the team the fixtures sign as by default
// The team is spelled out inside this literal, and again in one of the publisher cases, so a
// change to kTeam must be made there too.
const std::string kPinnedAppCheck =
    "代码签名校验失败 (codesign --verify --deep --strict -R=anchor apple generic and certificate "
    "leaf[subject.OU] = \"STANDIN000\"): ";
// The publisher step comes on top of the spctl one: a package of another team passes spctl and is
// stopped here, while an unsigned one is stopped by spctl.
const std::string kPublisherCheck = "安装包发布者校验失败 (pkgutil --check-signature): ";
// Compared as exact text, so the cases using it rely on the fake hdiutil giving the busy image the
// device disk4.
const std::string kBusy = "exit status: 16: hdiutil: couldn't unmount \"disk4\" - Resource busy";
// Tests that need other limits or callbacks copy this and change the copy, which keeps the shared
// value the same for all cases.
const InstallOptions kPinned{.team_id = kTeam};

using test::read_file;

// The streamed error() is evaluated only when the expectation fails, so a successful result is not
// asked for an error. The failure is not fatal and the calling test goes on.
void expect_ok(const Result<void>& result) { EXPECT_TRUE(result) << result.error(); }

// Switches that make a fake misbehave. They are unset in SetUp and again by reset_machine, so one
// case's setting does not reach the next. FAKE_INSTALLER_KEEP is left out because its test sets it
// once before a loop that calls reset_machine; listing it here would wipe it before the first
// install.
const char* const kFakeEnvironment[] = {"FAKE_OSASCRIPT_EXIT",      "FAKE_HDIUTIL_BUSY", "FAKE_HDIUTIL_BUSY_TRIES",
                                        "FAKE_HDIUTIL_FORCE_FAILS", "FAKE_OPEN_EXIT",    "FAKE_OPEN_HANG"};

// Nothing may start for these, so no fake tools are needed.
TEST(AutoInstallDispatch, RejectsEveryExtensionButLowerCaseDmgAndPkg) {
  struct Case {
    const char* name;
    std::string path;
    std::string error;
  };
  // The extension is what follows the last dot of the last path component. "Vantel.tar.gz" gives
  // "gz", "Vantel." gives an empty but present extension, and ".dmg" has none because its dot
  // leads the name. The text is quoted with escapes, so d"mg shows as "d\"mg". Bytes that are not
  // UTF-8 count as no extension.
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
    // Called directly, without the fixture's install(), because a rejected path needs neither the
    // private folders nor captured output.
    auto result = auto_install(c.path);
    ASSERT_FALSE(result) << "case: " << c.name;
    EXPECT_EQ(result.error().text, c.error) << "case: " << c.name;
  }
}

// Each test gets fresh private /Volumes and /Applications, the fake tools first
// on PATH, and scratch space for packages and the fakes' logs.
class PackageInstall : public ::testing::Test {
 protected:
  // Order matters here: the private folders come first, since without them the test would work on
  // the machine's real /Applications.
  void SetUp() override {
    auto roots = test::PrivateMacosRoots::mount();
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so m_roots is set in any
    // body that does run.
    if (!roots) GTEST_SKIP() << "needs root for a private mount namespace: " << roots.error();
    m_roots.emplace(std::move(*roots));
    // Kept before the first set_path, because tests build their own PATH values from it and return
    // to it afterwards. An unset PATH is stored as an empty string.
    m_saved_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    // PATH search takes the first match, so a fake hides a real tool of the same name while other
    // programs are still found.
    set_path(fake_bin().string() + ":" + m_saved_path);
    // The fakes write to these files when they run. Tests therefore read a missing log as "this
    // tool did not run", which holds only if the log was removed beforehand.
    m_env.set("FAKE_OPEN_LOG", open_log().string());
    m_env.set("FAKE_INSTALLER_LOG", installer_log().string());
    m_env.set("FAKE_OSASCRIPT_PROMPT_LOG", prompt_log().string());
    for (const char* name : kFakeEnvironment) m_env.unset(name);
  }

  // Fresh roots and logs between the cases of one test.
  void reset_machine() {
    // The old roots are destroyed before the new ones are mounted. Without this line emplace()
    // would destroy them after the new mount, in the wrong order.
    m_roots.reset();
    auto roots = test::PrivateMacosRoots::mount();
    ASSERT_TRUE(roots) << roots.error();
    m_roots.emplace(std::move(*roots));
    // fs::remove returns false for a missing file instead of failing, so this also works before
    // the first case, when no log has been written.
    fs::remove(open_log());
    fs::remove(installer_log());
    fs::remove(prompt_log());
    // Callers set their switches after reset_machine for this reason; one set earlier is lost
    // here.
    for (const char* name : kFakeEnvironment) m_env.unset(name);
  }

  // Absolute location of the fakes, used for PATH and also by wrapper scripts that must reach a
  // fake while a script of the same name hides it.
  static fs::path fake_bin() { return test::fake_macos_tools_dir() / "bin"; }
  // Replaces the whole PATH; nothing is added to the old value, so callers join the directories
  // themselves in search order.
  void set_path(const std::string& path) { m_env.set("PATH", path); }
  // The three logs lie in the scratch folder and outlive a change of roots, which is why
  // reset_machine removes them by name.
  fs::path open_log() const { return m_scratch / "open.log"; }
  fs::path installer_log() const { return m_scratch / "installer.log"; }
  fs::path prompt_log() const { return m_scratch / "prompt.log"; }

  // A volume's contents as a release image has them: a signed bundle, an
  // Applications link and a read-me. `signing`: the arguments of sign-app-bundle
  // after the bundle ({"--team", id}, {"--adhoc"}), or {"unsigned"}.
  fs::path make_volume(const std::string& volume, const std::string& version, const std::string& bundle = "Vantel.app",
                       const std::vector<std::string>& signing = {}) {
    // The last folder's name becomes the volume's name, so the number goes in the folder above it.
    // Two volumes called "Vantel" can then exist side by side, as volumes/0/Vantel and
    // volumes/1/Vantel.
    const fs::path dir = m_scratch / "volumes" / std::to_string(m_next_id++) / volume;
    fs::create_directories(dir);
    add_bundle(dir / bundle, version, signing);
    // The link and the read-me are there so that the search for a bundle has to pass over entries
    // that are not apps.
    fs::create_directory_symlink("/Applications", dir / "Applications");
    test::write_bytes(dir / "README.txt", "Drag Vantel to Applications.\n");
    return dir;
  }

  // Static, so the case tables can call it from lambdas that capture nothing. It builds first and
  // signs second; files added to the bundle later need a new signature to pass the check.
  static void add_bundle(const fs::path& app, const std::string& version,
                         const std::vector<std::string>& signing = {}) {
    expect_ok(test::run_fixture_script("make-app-bundle", {app.string(), version}));
    // The one-element list {"unsigned"} is a mark for this helper and is not passed on to
    // sign-app-bundle.
    if (signing == std::vector<std::string>{"unsigned"}) return;
    std::vector<std::string> args = {app.string()};
    // With an empty `signing` the script gets the bundle alone and signs as the default team.
    args.insert(args.end(), signing.begin(), signing.end());
    expect_ok(test::run_fixture_script("sign-app-bundle", args));
  }

  // Attaches an image as an earlier run (or another program) left it.
  static void attach_beforehand(const fs::path& image) {
    // A failure here matters as much as one in the installer: without the earlier volume the case
    // would pass without testing anything.
    auto attached = test::run_tool("hdiutil", {"attach", image.string(), "-nobrowse"});
    ASSERT_TRUE(attached) << image << ": " << attached.error();
  }

  // Returns the path it was given, so that building the volume, building the image and attaching
  // it can be nested in one expression.
  fs::path make_dmg(const fs::path& volume_dir, const fs::path& image) {
    expect_ok(test::run_fixture_script("make-dmg", {volume_dir.string(), image.string()}));
    return image;
  }

  // `signing`: the arguments of make-pkg after the output ({"--unsigned"},
  // {"--certificate", leaf}); none for the stand-in team's certificate.
  fs::path make_pkg(const fs::path& package, const std::string& version, const std::vector<std::string>& signing = {}) {
    // A fresh numbered folder per package keeps files of an earlier payload out of the next
    // archive.
    const fs::path payload = m_scratch / "payloads" / std::to_string(m_next_id++);
    fs::create_directories(payload / "Applications");
    // The app inside is signed as the default team whatever `signing` says; the argument varies
    // the signature of the package alone.
    add_bundle(payload / "Applications/Vantel.app", version);
    std::vector<std::string> args = {payload.string(), package.string()};
    args.insert(args.end(), signing.begin(), signing.end());
    expect_ok(test::run_fixture_script("make-pkg", args));
    return package;
  }

  // What one run gave back and showed. The result, the lines and the phases come from three
  // separate channels, so a test can tell a wrong message from a wrong step.
  struct Outcome {
    FlowResult<void> result;
    std::vector<std::string> lines;        // everything written to standard output, the tools' lines included
    std::vector<std::string_view> phases;  // as told through the options
    // Gives a fixed text on success, so a test that expected an error prints a readable mismatch
    // and does not read an error that is not there.
    std::string error() const { return result ? std::string("(succeeded)") : result.error().text; }
    // Compares whole lines; a line that merely contains the text does not count.
    bool has_line(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  };

  // Runs auto_install in this process with standard output sent to a file. `options` is taken by
  // value because its phase callback is replaced; one set by a caller is dropped, so tests read
  // Outcome::phases instead.
  Outcome install(const fs::path& package, InstallOptions options = {}) {
    std::vector<std::string_view> phases;
    options.phase = [&](InstallPhase phase) { phases.push_back(phase_name(phase)); };
    const fs::path captured = m_scratch / "stdout";
    // Text still in the stdio buffer would otherwise be written to the capture file after the
    // switch and show up as the installer's.
    std::fflush(stdout);
    // Keeps the real standard output open under another number, so it can be put back after the
    // run.
    const int saved = ::dup(STDOUT_FILENO);
    // O_TRUNC drops the previous case's output. O_CLOEXEC applies to this descriptor; the copy
    // dup2 makes does not carry it, so the tools started by the run still inherit standard output.
    const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::dup2(file, STDOUT_FILENO);
    ::close(file);
    // The phases are left empty here and filled in on the next line, since the callback is still
    // adding to the local vector while this expression is evaluated.
    Outcome outcome{auto_install(package, options), {}, {}};
    outcome.phases = std::move(phases);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    // Read after the descriptor is restored. The tools' own output is among the lines, as they
    // wrote to the same file.
    outcome.lines = test::split_lines(read_file(captured));
    return outcome;
  }

  // A volume counts as attached while its mount folder exists, so `volume` must be the name under
  // /Volumes, including any suffix such as " 1".
  static bool attached(const std::string& volume) { return fs::exists("/Volumes/" + volume); }
  // Hidden entries count as well, so a forgotten staging copy makes this false.
  static bool applications_empty() { return fs::is_empty("/Applications"); }
  // Reads the version from a file inside the bundle. The text ends in a line feed, which is why
  // the tests compare with "2.5.0\n".
  static std::string installed_version(const std::string& bundle = "Vantel.app") {
    return read_file(fs::path("/Applications") / bundle / "Contents/Resources/version.txt");
  }

  // A PATH directory holding only `tools` from the fakes, plus the real cp when listed.
  fs::path partial_path(const std::vector<std::string>& tools) {
    return test::path_with_only_tools(m_scratch / "partial-bin", tools);
  }

  // An hdiutil that removes itself after its `nth` run with `verb`, so the
  // next hdiutil step cannot be started.
  void add_vanishing_hdiutil(const fs::path& dir, const std::string& verb, int nth) {
    // The wrapper hides the fake by lying in `dir` under its name. This needs `dir` to hold no
    // hdiutil of its own, so the cases using it leave that tool out of their list.
    const fs::path script = dir / "hdiutil";
    const fs::path count = m_scratch / ("hdiutil-" + verb + "-runs");
    // A count left by an earlier case would make the script vanish too soon.
    fs::remove(count);
    // The script passes the call to the fake by absolute path, keeps its status, and for a
    // matching verb adds an empty line to the count file. Once that file has `nth` lines it
    // deletes itself. For "info" and 2, the first info leaves one line and the script stays; the
    // second makes it two, so the detach that follows finds no hdiutil. wc and rm are absolute
    // because PATH may hold almost nothing.
    test::write_bytes(script, "#!/bin/bash\n\"" + (fake_bin() / "hdiutil").string() + "\" \"$@\"\nstatus=$?\n" +
                                  "if [[ $1 == " + verb + " ]]; then echo >> \"" + count.string() + "\"\n" +
                                  "  (( $(/usr/bin/wc -l < \"" + count.string() + "\") >= " + std::to_string(nth) +
                                  " )) && /bin/rm -f -- \"" + script.string() + "\"\nfi\nexit $status\n");
    fs::permissions(script, fs::perms::owner_all);
  }

  // A `cp` that first creates `marker`, then waits `seconds` before copying,
  // placed before the fakes on PATH.
  void add_slow_cp(const fs::path& marker, int seconds) {
    // Kept in a folder of its own, so that putting PATH back is enough to get the normal cp again.
    const fs::path dir = m_scratch / "slow-cp";
    fs::create_directories(dir);
    // An absolute path is needed: a plain "cp" inside the script would find the script itself
    // first on PATH.
    const std::string real_cp = fs::exists("/usr/bin/cp") ? "/usr/bin/cp" : "/bin/cp";
    // The marker is created before the wait, so a callback watching for it sees the close while
    // the copy is under way. exec hands cp's exit status straight to the installer.
    test::write_bytes(dir / "cp", "#!/bin/bash\n: > \"" + marker.string() + "\"\n/bin/sleep " +
                                      std::to_string(seconds) + "\nexec " + real_cp + " \"$@\"\n");
    fs::permissions(dir / "cp", fs::perms::owner_all);
    // Stays in force until PATH is set again, which the caller has to do after the run.
    set_path(dir.string() + ":" + fake_bin().string() + ":" + m_saved_path);
  }

  // Members are destroyed in reverse order: the environment first, then the scratch folder, and
  // the private roots last. Optional because mounting can fail and because reset_machine replaces
  // it.
  std::optional<test::PrivateMacosRoots> m_roots;
  test::ScratchDir m_scratch{"vantel-install"};
  test::ScopedEnv m_env;
  std::string m_saved_path;
  // Not set back by reset_machine, since the scratch folder and its numbered folders last for the
  // whole test.
  int m_next_id = 0;
};

// `expected` must appear among `lines` in this order (tool output may sit between).
void expect_lines_in_order(const std::vector<std::string>& lines, const std::vector<std::string>& expected,
                           const std::string& label) {
  // Position after the last match. It only moves forward, so lines {B, A} fail for expected {A,
  // B}: A is found at index 1 and the search for B starts at index 2, the end.
  size_t at = 0;
  for (const auto& want : expected) {
    while (at < lines.size() && lines[at] != want) ++at;
    if (at == lines.size()) {
      // Reports the first missing line and stops; later ones would be reported as missing too,
      // since the search has already reached the end.
      ADD_FAILURE() << "case: " << label << ": missing log line, or out of order: " << want;
      return;
    }
    // Steps past the matched line, so a text expected twice needs two lines.
    ++at;
  }
}

// The normal course for a disk image: log lines in order, the two phases, then the state of
// /Applications, /Volumes, the launch log and the package file. Each case uses other names for
// volume, bundle and image, since none of them may be assumed to be "Vantel".
TEST_F(PackageInstall, DiskImageIsVerifiedCopiedDetachedAndLaunched) {
  struct Case {
    const char* name;
    std::string volume;
    std::string bundle;
    std::string image_name;
    bool earlier_version_installed;
  };
  // The second case has quotes and spaces in the file name, to show the path reaches hdiutil as
  // one argument, and a bundle that is accepted under another name because it is the only one. The
  // last has a volume name that gives no hint of the app.
  const Case cases[] = {
      {"volume name with spaces and a version", "Vantel 2.4.1", "Vantel.app", "Vantel-2.4.1.dmg", false},
      {"the only bundle keeps its own name", "Vantel", "Vantel Preview.app", "it's a \"new\" build.dmg", false},
      {"an earlier version is replaced, not copied into", "Vantel 2.4.1", "Vantel.app", "Vantel-2.4.1.dmg", true},
      {"a volume name without the word", "Installer", "Vantel.app", "Vantel-2.4.1.dmg", false},
  };
  for (const auto& c : cases) {
    reset_machine();
    if (c.earlier_version_installed) {
      // Version 1.0.0 goes in with make-app-bundle alone, without the signing step, as the copy
      // being replaced does not have to pass the signature check.
      expect_ok(test::run_fixture_script("make-app-bundle", {"/Applications/" + c.bundle, "1.0.0"}));
    }
    const fs::path image = make_dmg(make_volume(c.volume, "2.4.1", c.bundle), m_scratch / c.image_name);
    const Outcome outcome = install(image, kPinned);
    ASSERT_TRUE(outcome.result) << "case: " << c.name << ": " << outcome.error();
    const std::string mount_point = "/Volumes/" + c.volume;
    // Detaching must come after the copy, which reads from the volume, and the launch comes last,
    // so a failed detach cannot delay or mix with the started app's output.
    expect_lines_in_order(outcome.lines,
                          {"开始自动安装: " + platform::debug_quoted(image.native()), "挂载路径: " + mount_point,
                           "找到 app: " + platform::debug_quoted(mount_point + "/" + c.bundle),
                           "已复制到 /Applications", "已卸载镜像", "应用已启动"},
                          c.name);
    // A disk image goes straight to "installing" here: no app is running and the folder is
    // writable, so neither of the waiting phases appears.
    EXPECT_EQ(outcome.phases, (std::vector<std::string_view>{"installing", "opening"})) << "case: " << c.name;
    EXPECT_EQ(installed_version(c.bundle), "2.4.1\n") << "case: " << c.name;
    // The signature's file has to be copied along with the rest; without it the installed bundle
    // would no longer verify.
    EXPECT_TRUE(fs::exists(fs::path("/Applications") / c.bundle / "Contents/_CodeSignature/CodeResources"))
        << "case: " << c.name;
    // Counts directory entries, hidden ones included, so exactly 1 also rules out a staging or
    // set-aside copy.
    EXPECT_EQ(std::distance(fs::directory_iterator("/Applications"), fs::directory_iterator()), 1)
        << "case: " << c.name << ": only the bundle, nothing set aside left behind";
    // cp -R onto an existing folder puts the source inside it, which would give
    // Vantel.app/Vantel.app. The update case would show that here.
    EXPECT_FALSE(fs::exists(fs::path("/Applications") / c.bundle / c.bundle)) << "case: " << c.name;
    EXPECT_FALSE(attached(c.volume)) << "case: " << c.name;
    // The whole log is compared, so a second launch, which would add a line, fails as well.
    EXPECT_EQ(read_file(open_log()), "/Applications/" + c.bundle + "\n") << "case: " << c.name << ": launched once";
    EXPECT_TRUE(fs::exists(image)) << "case: " << c.name << ": the package file is kept";
  }
}

// Volumes other than the one just attached from the package never stand in for it.
TEST_F(PackageInstall, MountPointIsThePackagesOwnVolume) {
  // `before` sets up the volumes that could be mistaken for the package's; `mount_point` is the
  // one the run has to report, and `volumes_left` what may still be attached at the end.
  struct Case {
    const char* name;
    fs::path image;
    // Run before the installation, with the image's path; may attach other images.
    std::function<void(const fs::path&)> before;
    std::string mount_point;
    std::vector<std::string> volumes_left;  // attached afterwards
  };
  // In the first case the name "Vantel" is taken, so the new volume appears at "/Volumes/Vantel 1"
  // and the old one stays. In the second the old volume came from the same path, so it is detached
  // first and the new one gets "/Volumes/Vantel". In the third the package's own path starts with
  // /Volumes/, which must not be read as a mount point.
  const Case cases[] = {
      {"a stale volume of an older package beside the new one",
       m_scratch / "Vantel-2.5.0.dmg",
       [this](const fs::path&) {
         attach_beforehand(make_dmg(make_volume("Vantel", "2.4.1"), m_scratch / "Vantel-2.4.1.dmg"));
       },
       "/Volumes/Vantel 1",
       {"Vantel"}},
      {"a stale volume of the same package path, left by a failed detach",
       m_scratch / "Vantel.dmg",
       [this](const fs::path& image) {
         attach_beforehand(make_dmg(make_volume("Vantel", "2.4.1"), image));
         fs::remove(image);  // the next download writes the new version to the same path
       },
       "/Volumes/Vantel",
       {}},
      {"the package lies on a volume under /Volumes/",
       "/Volumes/Vantel Downloads/Vantel 2.5.0.dmg",
       [](const fs::path& image) { fs::create_directories(image.parent_path()); },
       "/Volumes/Vantel",
       {"Vantel Downloads"}},
  };
  for (const auto& c : cases) {
    reset_machine();
    // Must run before the image is built: the second case removes the file at that path, and the
    // third creates the folder the image is written to.
    c.before(c.image);
    make_dmg(make_volume("Vantel", "2.5.0"), c.image);

    const Outcome outcome = install(c.image, kPinned);
    ASSERT_TRUE(outcome.result) << "case: " << c.name << ": " << outcome.error();
    // With two volumes attached, the reported mount path shows which one was used; the version
    // check below shows it again from the copied files.
    expect_lines_in_order(outcome.lines, {"挂载路径: " + c.mount_point, "已卸载镜像", "应用已启动"}, c.name);
    EXPECT_EQ(installed_version(), "2.5.0\n") << "case: " << c.name;
    EXPECT_EQ(read_file(open_log()), "/Applications/Vantel.app\n") << "case: " << c.name;
    std::vector<std::string> left;
    // Dot entries are skipped. No sorting is needed, as no case expects more than one volume and a
    // surplus one fails whatever the order.
    for (const auto& entry : fs::directory_iterator("/Volumes")) {
      if (!entry.path().filename().native().starts_with(".")) left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, c.volumes_left) << "case: " << c.name;
  }
}

// The package's volume cannot be used, while in each case some other volume is attached that a
// careless search could pick up instead. The checks are that nothing was copied or launched and
// that the other volume is still there.
TEST_F(PackageInstall, MountFailuresInstallAndLaunchNothing) {
  struct Case {
    const char* name;
    // Run after reset_machine, because the volumes it attaches would be gone with the old roots.
    std::function<fs::path()> prepare;  // returns the package to install
    const char* busy_volume;            // FAKE_HDIUTIL_BUSY, or nullptr
    std::string error;
    std::vector<std::string> volumes_left;
    // Only the damaged image sets its own kind; the other two rows use this default.
    FailureKind kind = FailureKind::Other;
  };
  const Case cases[] = {
      {"a failed attach beside an old volume",
       [this] {
         attach_beforehand(make_dmg(make_volume("Vantel 2.0.0", "2.0.0"), m_scratch / "Vantel-2.0.0.dmg"));
         // A web page saved under the package's name, as a failed download leaves it. hdiutil
         // refuses it, and the kind is Damaged.
         test::write_bytes(m_scratch / "Vantel-2.5.0.dmg", "<html>404 Not Found</html>");
         return m_scratch / "Vantel-2.5.0.dmg";
       },
       nullptr,
       "挂载失败: exit status: 1: hdiutil: attach failed - image not recognized",
       {"Vantel 2.0.0"},
       FailureKind::Damaged},
      {"a volume name with a line feed, beside a volume named like its first line",
       [this] {
         // Splitting the mount path at the line feed would leave "/Volumes/Vantel", which exists
         // here and holds Other.app 9.9.9. The run must refuse the name instead of installing from
         // the wrong volume; the new volume is detached, the old one stays.
         const fs::path other = make_volume("Vantel", "9.9.9", "Other.app");
         attach_beforehand(make_dmg(other, m_scratch / "other.dmg"));
         return make_dmg(make_volume("Vantel\nOther", "2.5.0"), m_scratch / "Vantel-2.5.0.dmg");
       },
       nullptr,
       "挂载卷路径含有控制字符: \"/Volumes/Vantel\\nOther\"",
       {"Vantel"}},
      {"a stale volume of the same package that cannot be detached",
       [this] {
         // The image is attached already and its volume is set busy below, so the detach that has
         // to come before a new attach fails and the run stops there.
         const fs::path image = make_dmg(make_volume("Vantel", "2.4.1"), m_scratch / "Vantel.dmg");
         attach_beforehand(image);
         return image;
       },
       "/Volumes/Vantel",
       "挂载失败: 之前挂载的同一镜像无法卸载 (\"/dev/disk4\"): " + kBusy,
       {"Vantel"}},
  };
  for (const auto& c : cases) {
    reset_machine();
    const fs::path package = c.prepare();
    // Set after reset_machine, which unsets it, and after prepare(), so the setup itself is not
    // affected.
    if (c.busy_volume != nullptr) m_env.set("FAKE_HDIUTIL_BUSY", c.busy_volume);
    const Outcome outcome = install(package, kPinned);
    ASSERT_FALSE(outcome.result) << "case: " << c.name;
    EXPECT_EQ(outcome.error(), c.error) << "case: " << c.name;
    EXPECT_EQ(outcome.result.error().failure.kind, c.kind) << "case: " << c.name;
    EXPECT_TRUE(applications_empty()) << "case: " << c.name;
    EXPECT_FALSE(fs::exists(open_log())) << "case: " << c.name;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator("/Volumes")) {
      if (!entry.path().filename().native().starts_with(".")) left.push_back(entry.path().filename());
    }
    // Directory iteration has no defined order.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.volumes_left) << "case: " << c.name;
  }
}

// A volume still busy after the copy is tried again, then forced; one that
// stays attached is logged and the installation goes on.
TEST_F(PackageInstall, BusyVolumeAfterTheCopyIsTriedAgainThenForced) {
  const std::string kForcing = "强制卸载 dmg: \"/Volumes/Vantel 2.5.0\"";
  // Builds the log line for a failed try, counted from 1, so kTry(2) is the second plain detach.
  const auto kTry = [](int n) { return "卸载 dmg 失败 (第 " + std::to_string(n) + " 次): " + kBusy; };
  // `busy_tries` limits how many plain detaches fail; with nullptr they fail without limit and the
  // forced detach decides.
  struct Case {
    const char* name;
    const char* busy_tries;  // FAKE_HDIUTIL_BUSY_TRIES, or nullptr: every plain detach
    bool force_fails;
    std::vector<std::string> lines;  // in this order between the copy and the launch
    bool still_attached;
  };
  // With "2" the first two tries fail and the third works, so no forced detach follows. Without a
  // limit three tries fail and the forced one is made. If that fails too the error is logged, the
  // volume stays, and the result is still a success, because the app has been copied.
  const Case cases[] = {
      {"free at the third try", "2", false, {kTry(1), kTry(2), "已卸载镜像"}, false},
      {"busy until forced", nullptr, false, {kTry(1), kTry(2), kTry(3), kForcing, "已卸载镜像"}, false},
      {"busy even forced", nullptr, true, {kTry(1), kTry(2), kTry(3), kForcing, "卸载 dmg 失败: " + kBusy}, true},
  };
  for (const auto& c : cases) {
    reset_machine();
    const fs::path image = make_dmg(make_volume("Vantel 2.5.0", "2.5.0"), m_scratch / "Vantel-2.5.0.dmg");
    m_env.set("FAKE_HDIUTIL_BUSY", "/Volumes/Vantel 2.5.0");
    if (c.busy_tries != nullptr) m_env.set("FAKE_HDIUTIL_BUSY_TRIES", c.busy_tries);
    if (c.force_fails) m_env.set("FAKE_HDIUTIL_FORCE_FAILS", "1");
    InstallOptions options = kPinned;
    // The pause between tries is shortened so that the three cases do not wait for real.
    options.tool_limits.detach_pause = std::chrono::milliseconds(1);
    const Outcome outcome = install(image, options);
    ASSERT_TRUE(outcome.result) << "case: " << c.name << ": " << outcome.error();
    // The fixed first and last lines frame the case's own, which shows that the tries lie between
    // the copy and the launch.
    std::vector<std::string> expected = {"已复制到 /Applications"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    expected.push_back("应用已启动");
    expect_lines_in_order(outcome.lines, expected, c.name);
    // The in-order check lets extra lines pass, so a needless forced detach would go unseen there.
    // This compares the line's presence with whether the case lists it.
    EXPECT_EQ(outcome.has_line(kForcing), std::ranges::count(c.lines, kForcing) == 1) << "case: " << c.name;
    EXPECT_EQ(installed_version(), "2.5.0\n") << "case: " << c.name;
    EXPECT_EQ(attached("Vantel 2.5.0"), c.still_attached) << "case: " << c.name;
    EXPECT_EQ(read_file(open_log()), "/Applications/Vantel.app\n") << "case: " << c.name;
  }
}

// Which entry of the volume is taken as the app: the name Vantel.app wins, otherwise there must be
// exactly one bundle, and what is chosen must be a real directory.
TEST_F(PackageInstall, BundleIsVantelAppElseTheOnlyAppAndARealDirectory) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> fill;  // adds to a volume holding nothing else
    std::string error;                          // empty: installs Vantel.app
  };
  // The first case would be ambiguous by count but is settled by name. In the second neither name
  // fits, and the message lists both in sorted order, so it does not depend on directory order.
  // The link case points at a complete, signed bundle, so it is refused for being a link and not
  // for its contents.
  const Case cases[] = {
      {"Vantel.app beside an uninstaller",
       [](const fs::path& volume) {
         add_bundle(volume / "Uninstall Vantel.app", "0.0.1");
         add_bundle(volume / "Vantel.app", "2.5.0");
       },
       ""},
      {"two bundles, neither named Vantel.app",
       [](const fs::path& volume) {
         add_bundle(volume / "Vantel Preview.app", "2.5.0");
         add_bundle(volume / "Uninstall Vantel.app", "0.0.1");
       },
       "找到多个 .app 文件，但没有 Vantel.app: \"Uninstall Vantel.app\", \"Vantel Preview.app\""},
      {"Vantel.app a symbolic link out of the volume",
       [this](const fs::path& volume) {
         const fs::path elsewhere = m_scratch / "elsewhere/Other.app";
         add_bundle(elsewhere, "6.6.6");
         fs::create_directory_symlink(elsewhere, volume / "Vantel.app");
       },
       "app 是符号链接: \"/Volumes/Vantel 2.5.0/Vantel.app\""},
      {"Vantel.app a file", [](const fs::path& volume) { test::write_bytes(volume / "Vantel.app", "x"); },
       "app 不是目录: \"/Volumes/Vantel 2.5.0/Vantel.app\""},
  };
  for (const auto& c : cases) {
    reset_machine();
    // Built by hand instead of with make_volume, which would add a Vantel.app of its own and spoil
    // the count.
    const fs::path volume = m_scratch / "volumes" / std::to_string(m_next_id++) / "Vantel 2.5.0";
    fs::create_directories(volume);
    c.fill(volume);
    const fs::path image = make_dmg(volume, m_scratch / "Vantel-2.5.0.dmg");

    const Outcome outcome = install(image, kPinned);
    if (c.error.empty()) {
      ASSERT_TRUE(outcome.result) << "case: " << c.name << ": " << outcome.error();
      EXPECT_EQ(installed_version(), "2.5.0\n") << "case: " << c.name;
      // The uninstaller on the same volume must not be copied along.
      EXPECT_EQ(std::distance(fs::directory_iterator("/Applications"), fs::directory_iterator()), 1)
          << "case: " << c.name;
      EXPECT_EQ(read_file(open_log()), "/Applications/Vantel.app\n") << "case: " << c.name;
      continue;
    }
    ASSERT_FALSE(outcome.result) << "case: " << c.name;
    EXPECT_EQ(outcome.error(), c.error) << "case: " << c.name;
    EXPECT_TRUE(applications_empty()) << "case: " << c.name;
    EXPECT_FALSE(fs::exists(open_log())) << "case: " << c.name;
  }
}

// Fills a volume with names that come close to a bundle's: a folder without extension,
// "Vantel.app.d" whose extension is "d", ".app" whose leading dot makes it a name without
// extension, and an upper-case "APP". None may be taken, which fixes the match as exact and
// case-sensitive.
TEST_F(PackageInstall, ImageWithoutAppFailsAndIsDetached) {
  const fs::path volume = m_scratch / "volume" / "Vantel 2.4.1";
  fs::create_directories(volume / "Vantel");
  fs::create_directories(volume / "Vantel.app.d");
  test::write_bytes(volume / ".app", "hidden file, no extension");
  test::write_bytes(volume / "Vantel.APP", "upper case");
  test::write_bytes(volume / "README.txt", "no application here");
  const fs::path image = make_dmg(volume, m_scratch / "Vantel-2.4.1.dmg");

  // Runs without a Team ID; the search fails before any signature is looked at, so the choice does
  // not affect the result.
  const Outcome outcome = install(image);
  ASSERT_FALSE(outcome.result);
  EXPECT_EQ(outcome.error(), "未找到 .app 文件");
  // The failure comes after the attach, so the run still has to detach the volume it mounted.
  EXPECT_FALSE(attached("Vantel 2.4.1"));
  EXPECT_TRUE(outcome.has_line("已卸载镜像"));
  EXPECT_TRUE(applications_empty());
  EXPECT_FALSE(fs::exists(open_log()));
}

// Spoils a signed bundle in four ways before it goes into the image. The message is the same for
// all of them; the failure kind is what tells a missing signature from one that no longer matches.
TEST_F(PackageInstall, AppFailingSignatureCheckIsNeitherCopiedNorLaunched) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas capture nothing.
    void (*spoil)(const fs::path& app);
    FailureKind kind;  // unsigned is the publisher's; a change after signing may be the way's
  };
  // All four end with codesign status 1, so the kind cannot follow from the status alone: it is
  // Publisher where the signature file is missing and Signature where files differ from what was
  // signed.
  const Case cases[] = {
      {"unsigned", [](const fs::path& app) { fs::remove(app / "Contents/_CodeSignature/CodeResources"); },
       FailureKind::Publisher},
      {"changed file",
       [](const fs::path& app) { test::write_bytes(app / "Contents/MacOS/Vantel", "#!/bin/sh\necho evil\n"); },
       FailureKind::Signature},
      {"added file", [](const fs::path& app) { test::write_bytes(app / "Contents/MacOS/helper", "extra"); },
       FailureKind::Signature},
      {"removed file", [](const fs::path& app) { fs::remove(app / "Contents/Resources/version.txt"); },
       FailureKind::Signature},
  };
  for (const auto& c : cases) {
    reset_machine();
    const fs::path volume = make_volume("Vantel 2.4.1", "2.4.1");
    // Done after make_volume has signed the bundle and before the image is built; the other way
    // round the change would be signed too, or not be in the image.
    c.spoil(volume / "Vantel.app");
    const fs::path image = make_dmg(volume, m_scratch / "Vantel-2.4.1.dmg");

    const Outcome outcome = install(image);
    ASSERT_FALSE(outcome.result) << "case: " << c.name;
    // The quoted path lies under /Volumes, which shows that the check was made on the mounted
    // bundle before anything was copied.
    EXPECT_EQ(outcome.error(), kAppCheck + "\"/Volumes/Vantel 2.4.1/Vantel.app\": exit status: 1")
        << "case: " << c.name;
    EXPECT_EQ(outcome.result.error().failure.kind, c.kind) << "case: " << c.name;
    EXPECT_TRUE(applications_empty()) << "case: " << c.name;
    EXPECT_FALSE(attached("Vantel 2.4.1")) << "case: " << c.name << ": the unverified image stays attached";
    EXPECT_TRUE(outcome.has_line("已卸载镜像")) << "case: " << c.name;
    EXPECT_FALSE(fs::exists(open_log())) << "case: " << c.name;
  }
}

// With a Team ID set, only that team's code is copied or run.
TEST_F(PackageInstall, PinnedPublisherIsRequiredOfBundlesAndPackages) {
  // `disk_image` selects the builder and so also the script that receives `signing`. The two
  // scripts take different arguments, so a row's list must suit its kind.
  struct Case {
    const char* name;
    bool disk_image;
    std::vector<std::string> signing;  // sign-app-bundle or make-pkg arguments
    std::string error;                 // after the check's prefix and the quoted path; empty: installs
  };
  // For bundles, status 3 means a signature that does not meet the team requirement and status 1
  // no valid signature at all. For packages, spctl turns away what has no installer certificate,
  // with status 3. A valid installer certificate of another team gets through spctl and is refused
  // by the comparison of the team, with a text of its own.
  const Case cases[] = {
      {"bundle of the right team", true, {}, ""},
      {"bundle of another team", true, {"--team", "OTHER00000"}, "exit status: 3"},
      {"ad-hoc signed bundle", true, {"--adhoc"}, "exit status: 3"},
      {"unsigned bundle", true, {"unsigned"}, "exit status: 1"},
      {"package of the right team", false, {}, ""},
      {"package of another team",
       false,
       {"--certificate", "Developer ID Installer: Other Corp (OTHER00000)"},
       "签名证书不是 Team ID STANDIN000 的 Developer ID Installer 证书: "
       "\"Developer ID Installer: Other Corp (OTHER00000)\""},
      {"package signed by the team's application certificate",
       false,
       {"--certificate", "Developer ID Application: Vantel Stand-in Labs (STANDIN000)"},
       "exit status: 3"},
      {"ad-hoc (self-signed) package", false, {"--certificate", "Vantel Self-Signed"}, "exit status: 3"},
      {"unsigned package", false, {"--unsigned"}, "exit status: 3"},
  };
  for (const auto& c : cases) {
    reset_machine();
    // Both builders give back a path, so the rest of the loop treats the two kinds alike.
    const fs::path package = c.disk_image ? make_dmg(make_volume("Vantel 2.5.0", "2.5.0", "Vantel.app", c.signing),
                                                     m_scratch / "Vantel-2.5.0.dmg")
                                          : make_pkg(m_scratch / "Vantel-2.5.0.pkg", "2.5.0", c.signing);
    const Outcome outcome = install(package, kPinned);
    if (c.error.empty()) {
      ASSERT_TRUE(outcome.result) << "case: " << c.name << ": " << outcome.error();
      EXPECT_EQ(installed_version(), "2.5.0\n") << "case: " << c.name;
      EXPECT_EQ(read_file(open_log()), "/Applications/Vantel.app\n") << "case: " << c.name;
      continue;
    }
    // The expected prefix follows from the row: a bundle error gets the codesign prefix, a package
    // error beginning with "exit" the spctl one, and another package error the pkgutil one. "exit
    // status: 3" for an unsigned package thus becomes the spctl prefix, the quoted path, and the
    // status.
    const std::string prefix = c.disk_image ? kPinnedAppCheck + "\"/Volumes/Vantel 2.5.0/Vantel.app\": "
                               : c.error.starts_with("exit")
                                   ? kPackageCheck + platform::debug_quoted(package.native()) + ": "
                                   : kPublisherCheck + platform::debug_quoted(package.native()) + ": ";
    ASSERT_FALSE(outcome.result) << "case: " << c.name;
    EXPECT_EQ(outcome.error(), prefix + c.error) << "case: " << c.name;
    // None of these is mended by a fresh download.
    EXPECT_EQ(outcome.result.error().failure.kind, FailureKind::Publisher) << "case: " << c.name;
    EXPECT_TRUE(applications_empty()) << "case: " << c.name;
    EXPECT_FALSE(fs::exists(installer_log())) << "case: " << c.name << ": the privileged installer never ran";
    EXPECT_FALSE(fs::exists(open_log())) << "case: " << c.name;
  }
}

// A copy that cannot be made leaves /Applications as it was: nothing of the
// new copy, the earlier copy back in place, the image detached, nothing launched.
TEST_F(PackageInstall, FailedCopyLeavesNothingHalfInstalled) {
  // The three ways the folder can refuse the copy: too few bytes, which is noticed before copying;
  // too few files, which shows up part-way; and no writing at all.
  enum class Destination { Small, FillsUp, ReadOnly };
  struct Case {
    const char* name;
    Destination destination;
    bool update;  // an earlier copy (1.0.0) is installed
    std::string error;
    FailureKind kind;
    std::vector<std::string> lines;  // in this order
  };
  // The staging name ends in the id of the process that copies. install() runs in this process, so
  // the test can work out the name.
  const std::string removed =
      "已删除未完成的复制: \"/Applications/.Vantel.app.incoming-" + std::to_string(::getpid()) + "\"";
  // Just the start of the message, since the byte counts after it depend on the machine; the error
  // is therefore compared with starts_with.
  const std::string too_small = "复制到 Applications 失败: 目标磁盘空间不足: 需要 ";
  const std::string read_only = "复制到 Applications 失败: Read-only file system (os error 30)";
  // The removal line is expected only where cp had begun. In the other cases the run stops before
  // a staging copy exists, so there is nothing to remove.
  const Case cases[] = {
      {"too little room, first install", Destination::Small, false, too_small, FailureKind::Space, {}},
      {"too little room, update", Destination::Small, true, too_small, FailureKind::Space, {}},
      {"disk fills during the copy, first install",
       Destination::FillsUp,
       false,
       "复制到 Applications 失败: exit status: 1",
       FailureKind::Space,
       {removed}},
      // The earlier copy never left its place.
      {"disk fills during the copy, update",
       Destination::FillsUp,
       true,
       "复制到 Applications 失败: exit status: 1",
       FailureKind::Space,
       {removed}},
      {"read-only, first install", Destination::ReadOnly, false, read_only, FailureKind::ReadOnly, {}},
      {"read-only, update", Destination::ReadOnly, true, read_only, FailureKind::ReadOnly, {}},
  };
  for (const auto& c : cases) {
    reset_machine();
    const fs::path volume = make_volume("Vantel 2.4.1", "2.4.1");
    // Some weight, and files enough that the copy runs out part-way.
    test::write_bytes(volume / "Vantel.app/Contents/Resources/payload.bin", std::string(3 << 20, 'p'));
    // Twenty one-byte files use up file entries without using up space, which the FillsUp case
    // depends on.
    for (int i = 0; i < 20; ++i) test::write_bytes(volume / "Vantel.app/Contents/Resources" / std::to_string(i), "r");
    // The bundle was signed before these files were added; without a new signature the run would
    // stop at the signature check and not reach the copy.
    expect_ok(test::run_fixture_script("sign-app-bundle", {(volume / "Vantel.app").string()}));
    const fs::path image = make_dmg(volume, m_scratch / "Vantel-2.4.1.dmg");
    if (c.update) expect_ok(test::run_fixture_script("make-app-bundle", {"/Applications/Vantel.app", "1.0.0"}));
    switch (c.destination) {
      case Destination::Small:
        // The payload file alone is 3 << 20 = 3145728 bytes, three times the 1 MiB the folder now
        // has.
        expect_ok(m_roots->remount_applications("size=1m"));
        break;
      case Destination::FillsUp:
        // Room for the bytes, not for every file.
        expect_ok(m_roots->remount_applications("nr_inodes=" + std::to_string(m_roots->applications_files() + 12)));
        break;
      case Destination::ReadOnly:
        // Done last, because the earlier copy for the update case could not be written afterwards.
        expect_ok(m_roots->make_applications_read_only());
        break;
    }

    const Outcome outcome = install(image, kPinned);
    ASSERT_FALSE(outcome.result) << "case: " << c.name;
    EXPECT_TRUE(outcome.error().starts_with(c.error)) << "case: " << c.name << ": " << outcome.error();
    EXPECT_EQ(outcome.result.error().failure.kind, c.kind) << "case: " << c.name;
    if (c.destination == Destination::Small) {
      // With value_or(0), two missing numbers compare as 0 > 0 and fail, so this also checks that
      // the sizes were reported.
      EXPECT_GT(outcome.result.error().failure.needed_bytes.value_or(0),
                outcome.result.error().failure.free_bytes.value_or(0))
          << "case: " << c.name;
    }
    expect_lines_in_order(outcome.lines, c.lines, c.name);
    EXPECT_FALSE(outcome.has_line("已复制到 /Applications")) << "case: " << c.name;
    std::vector<std::string> applications;
    // Lists hidden names too, so a half-made ".Vantel.app.incoming-" folder would appear here.
    for (const auto& entry : fs::directory_iterator("/Applications")) applications.push_back(entry.path().filename());
    if (c.update) {
      // Both the name and the version are checked: a folder of the right name could still hold
      // part of the new copy.
      EXPECT_EQ(applications, std::vector<std::string>{"Vantel.app"}) << "case: " << c.name;
      EXPECT_EQ(installed_version(), "1.0.0\n") << "case: " << c.name << ": the earlier copy is back";
    } else {
      EXPECT_EQ(applications, std::vector<std::string>{}) << "case: " << c.name << ": nothing partial is left";
    }
    EXPECT_FALSE(attached("Vantel 2.4.1")) << "case: " << c.name;
    EXPECT_FALSE(fs::exists(open_log())) << "case: " << c.name;
  }
}

// The normal course for an installer package: verify, ask for the password, install as root,
// launch. The second file name holds quotes, a backslash, shell substitutions and a line feed,
// which have to pass unchanged through both AppleScript and shell quoting.
TEST_F(PackageInstall, InstallerPackageRunsAsAdministratorThenLaunches) {
  const std::string names[] = {
      "Vantel-2.4.1.pkg",
      "it's \"quoted\" \\ $HOME $(id) `id` two words\nnew line.pkg",
  };
  // Asks the fake installer to keep the package it was given, for comparison below. Set once
  // before the loop and not undone by reset_machine.
  m_env.set("FAKE_INSTALLER_KEEP", (m_scratch / "kept").string());
  for (const auto& name : names) {
    reset_machine();
    // Without this, a run in which the installer kept nothing could be compared with the previous
    // case's file.
    fs::remove_all(m_scratch / "kept");
    const fs::path package = make_pkg(m_scratch / name, "2.4.1");
    const Outcome outcome = install(package, kPinned);
    ASSERT_TRUE(outcome.result) << "case: " << name << ": " << outcome.error();
    expect_lines_in_order(outcome.lines, {"开始 pkg 安装: " + platform::debug_quoted(package.native()), "应用已启动"},
                          name);
    EXPECT_EQ(outcome.phases, (std::vector<std::string_view>{"verifying", "waiting_for_password", "opening"}))
        << "case: " << name;
    // The installer gets root's own copy of the verified bytes, never the user's file.
    const std::string nul(1, '\0');
    // The fake logs its arguments with a NUL after each, so spaces and line feeds in them cannot
    // be confused with separators. The expected bytes are -pkg, a path under /tmp/vantel-pkg.
    // ending in /package.pkg, -target and /. The folder's middle part is not known, hence a check
    // of both ends.
    const std::string args = read_file(installer_log());
    EXPECT_TRUE(args.starts_with("-pkg" + nul + "/tmp/vantel-pkg.") &&
                args.ends_with("/package.pkg" + nul + "-target" + nul + "/" + nul))
        << "case: " << name << ": " << args;
    // Compared inside EXPECT_TRUE and not with EXPECT_EQ, so a failure does not print two whole
    // archives.
    EXPECT_TRUE(read_file(m_scratch / "kept/package") == read_file(package)) << "case: " << name;
    // One prompt and no more; the text is what the user sees in the password window.
    EXPECT_EQ(read_file(prompt_log()), "Vantel Installer needs your password to install Vantel.\n") << "case: " << name;
    EXPECT_EQ(installed_version(), "2.4.1\n") << "case: " << name;
    EXPECT_EQ(read_file(open_log()), "/Applications/Vantel.app\n") << "case: " << name;
    EXPECT_TRUE(fs::exists(package)) << "case: " << name << ": the package file is kept";
  }
}

// The package changes after its signature passed, while the prompt is up
// (whoever could still reach it): root's copy does not match the verified
// digest, so nothing is installed and nothing launched.
TEST_F(PackageInstall, PackageChangedDuringThePromptIsNeverInstalled) {
  struct Case {
    const char* name;
    const char* change;  // sh, with $1 the package and $2 the other one
  };
  // The first change keeps the file and alters its bytes, so an already open descriptor would see
  // it. The second puts a new file at the path, so a path opened later would see it. The digest
  // has to catch both.
  const Case cases[] = {
      {"rewritten in place", "cat \"$2\" > \"$1\""},
      {"renamed over", "cp \"$2\" \"$1.new\" && mv -f \"$1.new\" \"$1\""},
  };
  for (const auto& c : cases) {
    reset_machine();
    const fs::path package = make_pkg(m_scratch / "Vantel-2.4.1.pkg", "2.4.1");
    // Unsigned and with version 6.6.6, so it would be recognisable in /Applications if it were
    // installed.
    const fs::path other = make_pkg(m_scratch / "other.pkg", "6.6.6", {"--unsigned"});
    // Local to the loop body, because reset_machine does not unset this variable and the next
    // case's fixtures should start without it.
    test::ScopedEnv env;
    // Runs the change as a small sh script: the word after the script is $0, then come the package
    // as $1 and the other file as $2. The double quotes inside the single-quoted script keep the
    // paths whole.
    env.set("FAKE_OSASCRIPT_DURING_PROMPT",
            "sh -c '" + std::string(c.change) + "' sh \"" + package.string() + "\" \"" + other.string() + "\"");
    const Outcome outcome = install(package);
    ASSERT_FALSE(outcome.result) << "case: " << c.name;
    EXPECT_EQ(outcome.error(), "pkg 安装失败: 复制的安装包与已验证的安装包不一致") << "case: " << c.name;
    EXPECT_EQ(outcome.result.error().failure.kind, FailureKind::Signature) << "case: " << c.name;
    // Confirms that the package at the path really became the other one during the prompt;
    // otherwise the checks around it would prove nothing.
    EXPECT_TRUE(read_file(package) == read_file(other)) << "case: " << c.name << ": the change never ran";
    EXPECT_FALSE(fs::exists(installer_log())) << "case: " << c.name;
    EXPECT_TRUE(applications_empty()) << "case: " << c.name;
    EXPECT_FALSE(fs::exists(open_log())) << "case: " << c.name;
  }
}

// Packages that spctl refuses: one without a signature and one whose payload no longer fits it.
// The run has to end in the "verifying" phase, before the user is asked for a password.
TEST_F(PackageInstall, PackageFailingSignatureCheckNeverReachesThePrompt) {
  const fs::path unsigned_package = make_pkg(m_scratch / "unsigned.pkg", "2.4.1", {"--unsigned"});
  // Signed, then one payload file changed and the archive rebuilt.
  const fs::path tampered = make_pkg(m_scratch / "tampered.pkg", "2.4.1");
  const fs::path unpacked = m_scratch / "unpacked";
  fs::create_directories(unpacked);
  // The fixture's packages are gzip-compressed tar archives, so tar can open and rebuild them.
  auto unpack = test::run_tool("tar", {"-xzf", tampered.string(), "-C", unpacked.string()});
  ASSERT_TRUE(unpack) << unpack.error();
  test::write_bytes(unpacked / "Payload/Applications/Vantel.app/Contents/MacOS/Vantel", "#!/bin/sh\necho evil\n");
  // The old Signature is packed again beside the changed payload. Signing again would make the
  // package valid and defeat the case.
  auto repack = test::run_tool("tar", {"-czf", tampered.string(), "-C", unpacked.string(), "Payload", "Signature"});
  ASSERT_TRUE(repack) << repack.error();

  // Both give the same message and spctl status; as with bundles, the kind tells a missing
  // signature from a broken one.
  const std::pair<fs::path, FailureKind> cases[] = {{unsigned_package, FailureKind::Publisher},
                                                    {tampered, FailureKind::Signature}};
  // No reset between the two is needed, as neither may leave anything behind; an entry left by the
  // first would fail the second's checks.
  for (const auto& [package, kind] : cases) {
    const Outcome outcome = install(package);
    ASSERT_FALSE(outcome.result) << "case: " << package;
    EXPECT_EQ(outcome.error(), kPackageCheck + platform::debug_quoted(package.native()) + ": exit status: 3")
        << "case: " << package;
    EXPECT_EQ(outcome.result.error().failure.kind, kind) << "case: " << package;
    EXPECT_EQ(outcome.phases, std::vector<std::string_view>{"verifying"}) << "case: " << package;
    EXPECT_FALSE(fs::exists(installer_log())) << "case: " << package;
    EXPECT_FALSE(fs::exists(prompt_log())) << "case: " << package;
    EXPECT_TRUE(applications_empty()) << "case: " << package;
    EXPECT_FALSE(fs::exists(open_log())) << "case: " << package;
  }
}

// Failures after the signature has passed. Both cases give the same message, so the failure kind
// and the installer's log have to tell a cancelled prompt from an installer that ran and failed.
TEST_F(PackageInstall, FailedPrivilegedInstallLaunchesNothingAndTellsACancelledPrompt) {
  struct Case {
    const char* name;
    bool cancel_prompt;
    FailureKind kind;
  };
  const Case cases[] = {
      {"prompt cancelled", true, FailureKind::PromptCancelled},
      {"installer failing (read-only target)", false, FailureKind::Other},
  };
  for (const auto& c : cases) {
    reset_machine();
    const fs::path package = make_pkg(m_scratch / "Vantel-2.4.1.pkg", "2.4.1");
    if (c.cancel_prompt) {
      // Makes the fake osascript end with status 1 in place of running the command, as a cancelled
      // password window does.
      m_env.set("FAKE_OSASCRIPT_EXIT", "1");
    } else {
      // The prompt is accepted here and the installer starts, but it cannot write to its target.
      expect_ok(m_roots->make_applications_read_only());
    }
    const Outcome outcome = install(package);
    ASSERT_FALSE(outcome.result) << "case: " << c.name;
    EXPECT_EQ(outcome.error(), "pkg 安装失败") << "case: " << c.name;
    EXPECT_EQ(outcome.result.error().failure.kind, c.kind) << "case: " << c.name;
    // "opening" is missing in both cases, which shows that the launch was not even begun.
    EXPECT_EQ(outcome.phases, (std::vector<std::string_view>{"verifying", "waiting_for_password"}))
        << "case: " << c.name;
    // The log must exist exactly when the prompt was accepted.
    EXPECT_EQ(fs::exists(installer_log()), !c.cancel_prompt) << "case: " << c.name;
    EXPECT_TRUE(applications_empty()) << "case: " << c.name;
    EXPECT_FALSE(fs::exists(open_log())) << "case: " << c.name;
  }
}

// The app is installed but cannot be started. The run counts as failed, with a kind and an app
// path of its own, so a caller can tell that the installation need not be repeated.
TEST_F(PackageInstall, LaunchIsWaitedForAndOnlyASuccessIsLogged) {
  struct Case {
    const char* name;
    bool disk_image;
    const char* variable;  // makes the fake open fail
    std::string error;
  };
  const std::string refused =
      "启动应用失败: exit status: 1: LSOpenURLsWithRole() failed with error -10810 for the "
      "file /Applications/Vantel.app.";
  // FAKE_OPEN_EXIT set to "1" is the status shown in the message. For FAKE_OPEN_HANG the same
  // value makes open stay, so the limit set below ends it.
  const Case cases[] = {
      {"open fails after a disk image", true, "FAKE_OPEN_EXIT", refused},
      {"open fails after an installer package", false, "FAKE_OPEN_EXIT", refused},
      {"open never ends", true, "FAKE_OPEN_HANG", "启动应用失败: open 在 1 秒内没有结束"},
  };
  for (const auto& c : cases) {
    reset_machine();
    const fs::path package = c.disk_image ? make_dmg(make_volume("Vantel 2.5.0", "2.5.0"), m_scratch / "Vantel.dmg")
                                          : make_pkg(m_scratch / "Vantel.pkg", "2.5.0");
    m_env.set(c.variable, "1");
    InstallOptions options = kPinned;
    // Keeps the hanging case to a second; the number appears in the expected message, so the two
    // must change together.
    options.tool_limits.launch = std::chrono::seconds(1);
    const Outcome outcome = install(package, options);
    ASSERT_FALSE(outcome.result) << "case: " << c.name;
    EXPECT_EQ(outcome.error(), c.error) << "case: " << c.name;
    EXPECT_FALSE(outcome.has_line("应用已启动")) << "case: " << c.name;
    EXPECT_EQ(outcome.result.error().failure.kind, FailureKind::LaunchFailed) << "case: " << c.name;
    // Set although the result is a failure, because the copy or the installer had already
    // finished.
    EXPECT_EQ(outcome.result.error().installed_app, "/Applications/Vantel.app") << "case: " << c.name;
    EXPECT_EQ(installed_version(), "2.5.0\n") << "case: " << c.name << ": the installation itself stands";
  }
}

// The installer closing (its window gone) during the installation: a step
// already started is finished and cleaned up, nothing new starts, and nothing
// is launched.
TEST_F(PackageInstall, ClosingDuringTheInstallationFinishesTheStepAndLaunchesNothing) {
  // `closed_from_the_start` separates a close before any step, which cancels the run, from one
  // during a step, which lets that step finish and then leaves out the launch.
  struct Case {
    const char* name;
    bool disk_image;
    bool closed_from_the_start;  // else: the close comes while cp or the installer runs
    std::string error;
  };
  // The two error texts mirror this: "安装已取消" where nothing was done and "未启动应用" where the new
  // version is in place.
  const Case cases[] = {
      {"closed before a disk image is attached", true, true, "窗口已关闭，安装已取消"},
      {"closed during a slow copy over an earlier version", true, false, "窗口已关闭，未启动应用"},
      {"closed before the privileged installer", false, true, "窗口已关闭，安装已取消"},
      {"closed while the privileged installer runs", false, false, "窗口已关闭，未启动应用"},
  };
  for (const auto& c : cases) {
    reset_machine();
    const fs::path marker = m_scratch / "closed";
    // The scratch folder outlives reset_machine, so an earlier case's marker would count as a
    // close from the start.
    fs::remove(marker);
    if (c.closed_from_the_start) test::write_bytes(marker, "");
    expect_ok(test::run_fixture_script("make-app-bundle", {"/Applications/Vantel.app", "1.0.0"}));
    fs::path package;
    if (c.disk_image) {
      package = make_dmg(make_volume("Vantel 2.5.0", "2.5.0"), m_scratch / "Vantel.dmg");
      // The slow cp makes the marker and then waits a second, so the close falls inside the copy.
      if (!c.closed_from_the_start) add_slow_cp(marker, 1);
    } else {
      package = make_pkg(m_scratch / "Vantel.pkg", "2.5.0");
      // The installer runs after the prompt; the close comes while it runs.
      if (!c.closed_from_the_start) test::write_bytes(m_scratch / "closing-installer", "");
    }
    InstallOptions options = kPinned;
    const bool closing_with_installer = !c.disk_image && !c.closed_from_the_start;
    // Asked by the run between its steps; the answer comes from files, because the fake tools are
    // other processes and can signal the test in no simpler way. It captures by reference, which
    // is fine as install() returns before the loop body ends.
    options.closing = [&] {
      // For the installer case the close is noted once the installer has run.
      return fs::exists(marker) || (closing_with_installer && fs::exists(installer_log()));
    };
    const Outcome outcome = install(package, options);
    // Put back before the checks, as the codesign call below goes through PATH, and before the
    // next case builds its fixtures.
    set_path(fake_bin().string() + ":" + m_saved_path);

    ASSERT_FALSE(outcome.result) << "case: " << c.name;
    EXPECT_EQ(outcome.error(), c.error) << "case: " << c.name;
    EXPECT_EQ(outcome.result.error().failure.kind, FailureKind::Cancelled) << "case: " << c.name;
    EXPECT_FALSE(fs::exists(open_log())) << "case: " << c.name << ": nothing launched";
    // Closed from the start leaves 1.0.0 untouched; closed during a step gives 2.5.0, since that
    // step is finished and not cut off.
    EXPECT_EQ(installed_version(), c.closed_from_the_start ? "1.0.0\n" : "2.5.0\n") << "case: " << c.name;
    std::vector<std::string> applications;
    for (const auto& entry : fs::directory_iterator("/Applications")) applications.push_back(entry.path().filename());
    EXPECT_EQ(applications, std::vector<std::string>{"Vantel.app"}) << "case: " << c.name << ": no hidden copy";
    EXPECT_FALSE(attached("Vantel 2.5.0")) << "case: " << c.name << ": nothing left attached";
    // The copy that was under way has to be a whole bundle, which the version file alone would not
    // show.
    if (!c.closed_from_the_start && c.disk_image) {
      auto verified = test::run_tool("codesign", {"--verify", "--deep", "--strict", "/Applications/Vantel.app"});
      EXPECT_TRUE(verified) << "case: " << c.name << ": not a complete bundle: " << verified.error();
      expect_lines_in_order(outcome.lines, {"已复制到 /Applications", "已卸载镜像", "窗口已关闭，不启动应用"}, c.name);
    }
  }
}

// A tool that never ends is ended at its limit and its step fails, naming the
// tool and the limit; a close meanwhile waits no longer than that.
TEST_F(PackageInstall, ToolThatNeverEndsFailsItsStepAtItsLimit) {
  using namespace std::chrono_literals;
  // `verb` limits the hang to one kind of call, so hdiutil's other calls still work; codesign has
  // no verb and hangs at its first run.
  struct Case {
    const char* name;
    std::string tool;  // hangs once it has made the marker
    std::string verb;  // the hanging run's first argument; empty: any run
    bool close_during;
    std::string error;
  };
  const std::string app_check = kPinnedAppCheck + "\"/Volumes/Vantel 2.5.0/Vantel.app\": ";
  // The third row expects the same error as the first: a close does not replace the message of the
  // step that failed at its limit.
  const Case cases[] = {
      {"attach", "hdiutil", "attach", false, "挂载失败: hdiutil attach 在 1 秒内没有结束"},
      {"codesign", "codesign", "", false, app_check + "codesign 在 1 秒内没有结束"},
      {"attach, closed meanwhile", "hdiutil", "attach", true, "挂载失败: hdiutil attach 在 1 秒内没有结束"},
  };
  for (const auto& c : cases) {
    reset_machine();
    const fs::path package = make_dmg(make_volume("Vantel 2.5.0", "2.5.0"), m_scratch / "Vantel.dmg");
    const fs::path hanging = m_scratch / "hanging";
    const fs::path marker = m_scratch / "hang-started";
    // Removes the previous case's tool, which would otherwise hang in this case as well.
    fs::remove_all(hanging);
    fs::remove(marker);
    fs::create_directories(hanging);
    // For a matching call the script makes the marker and then becomes sleep through exec, so the
    // process the installer started is the one that hangs. Other calls go to the fake by absolute
    // path, since the plain name would find this script again.
    test::write_bytes(hanging / c.tool, "#!/bin/bash\nif [[ -z \"" + c.verb + "\" || $1 == \"" + c.verb +
                                            "\" ]]; then : > \"" + marker.string() + "\"; exec /bin/sleep 600; fi\n" +
                                            "exec \"" + (fake_bin() / c.tool).string() + "\" \"$@\"\n");
    fs::permissions(hanging / c.tool, fs::perms::owner_all);
    set_path(hanging.string() + ":" + fake_bin().string() + ":" + m_saved_path);

    // Written by the test's thread and read by the installing one, hence atomic.
    std::atomic<bool> closed{false};
    InstallOptions options = kPinned;
    // One second for both limits, as named in the expected messages.
    options.tool_limits.attach = 1s;
    options.tool_limits.check = 1s;
    options.closing = [&] { return closed.load(); };
    std::optional<Outcome> outcome;
    // A thread of its own, so that the test can close and wait while the tool hangs. PATH must not
    // be changed until it has been joined.
    std::thread installing([&] { outcome = install(package, options); });
    if (c.close_during) {
      // Up to 3000 × 10 ms = 30 s for the tool to start. Closing earlier could cancel the run
      // before the attach, which is another case.
      for (int i = 0; i < 3000 && !fs::exists(marker); ++i) std::this_thread::sleep_for(10ms);
      closed = true;
      // The limit is 1 s, so 30 s leaves plenty of room on a slow machine and still fails if the
      // wait were to last for the tool's 600 s.
      EXPECT_TRUE(options.system_changes.wait(30s)) << "case: " << c.name << ": the close waits past the limit";
    }
    // After the join `outcome` may be read without a lock, as the other thread has ended.
    installing.join();
    set_path(fake_bin().string() + ":" + m_saved_path);

    // Without the marker the error would come from some other cause and the limit would not have
    // been tested.
    EXPECT_TRUE(fs::exists(marker)) << "case: " << c.name << ": the tool never ran";
    ASSERT_TRUE(outcome && !outcome->result) << "case: " << c.name;
    EXPECT_EQ(outcome->error(), c.error) << "case: " << c.name;
    EXPECT_TRUE(applications_empty()) << "case: " << c.name;
    EXPECT_FALSE(fs::exists(open_log())) << "case: " << c.name << ": nothing launched";
  }
}

// The package path goes into an AppleScript command as text, so bytes that are not UTF-8 are
// refused. The log line still shows the path, with the byte written as \xFF.
TEST_F(PackageInstall, PackagePathThatIsNotUtf8IsRefused) {
  const fs::path package = make_pkg(m_scratch / "Vantel-\xFF.pkg", "2.4.1");
  const Outcome outcome = install(package);
  ASSERT_FALSE(outcome.result);
  EXPECT_EQ(outcome.error(), "无效 pkg 路径");
  expect_lines_in_order(outcome.lines, {"开始 pkg 安装: \"" + m_scratch.path().string() + "/Vantel-\\xFF.pkg\""},
                        "not UTF-8");
  EXPECT_FALSE(fs::exists(installer_log()));
  EXPECT_TRUE(applications_empty());
}

// Takes one tool at a time off PATH and checks that the message names the step that needed it.
// Each list holds the tools of that kind of package without the missing one.
TEST_F(PackageInstall, ToolThatCannotBeStartedGivesItsStepsText) {
  struct Case {
    const char* name;
    bool disk_image;
    std::vector<std::string> tools;
    // For hdiutil, leaving the tool out would stop the run at the attach, so later steps are
    // reached by letting it vanish after a given run.
    const char* hdiutil_vanishes_after;  // nullptr: none
    int nth;                             // after its nth run with that verb
    std::string error;
  };
  const std::string app = "\"/Volumes/Vantel 2.4.1/Vantel.app\"";
  const fs::path package = m_scratch / "Vantel-2.4.1.pkg";
  const std::string quoted_package = platform::debug_quoted(package.native());
  // "attach" with 1 removes hdiutil after the attach, so the info call that looks up the mount
  // point fails. "info" with 2 lets both info calls through, and the next hdiutil call is the
  // detach, whose failure to start ends the run, unlike a busy volume.
  const Case cases[] = {
      {"hdiutil for attach", true, {"codesign", "cp", "open"}, nullptr, 0, "挂载失败: " + kNotFound},
      {"hdiutil for info", true, {"codesign", "cp", "open"}, "attach", 1, "获取挂载信息失败: " + kNotFound},
      {"codesign",
       true,
       {"hdiutil", "cp", "open"},
       nullptr,
       0,
       kPinnedAppCheck + app + ": 无法运行 codesign: " + kNotFound},
      {"cp", true, {"hdiutil", "codesign", "open"}, nullptr, 0, "复制到 Applications 失败: " + kNotFound},
      {"hdiutil for detach", true, {"codesign", "cp", "open"}, "info", 2, "卸载 dmg 失败: " + kNotFound},
      {"open after the copy", true, {"hdiutil", "codesign", "cp"}, nullptr, 0, "启动应用失败: " + kNotFound},
      {"spctl",
       false,
       {"pkgutil", "osascript", "installer", "open"},
       nullptr,
       0,
       kPackageCheck + quoted_package + ": 无法运行 spctl: " + kNotFound},
      {"pkgutil",
       false,
       {"spctl", "osascript", "installer", "open"},
       nullptr,
       0,
       kPublisherCheck + quoted_package + ": 无法运行 pkgutil: " + kNotFound},
      {"osascript", false, {"spctl", "pkgutil", "installer", "open"}, nullptr, 0, "pkg 安装失败: " + kNotFound},
      {"open after the installer",
       false,
       {"spctl", "pkgutil", "osascript", "installer"},
       nullptr,
       0,
       "启动应用失败: " + kNotFound},
  };
  for (const auto& c : cases) {
    reset_machine();
    // Built while PATH is complete, because the fixture scripts need tools that the partial folder
    // does not have.
    const fs::path built = c.disk_image ? make_dmg(make_volume("Vantel 2.4.1", "2.4.1"), m_scratch / "Vantel-2.4.1.dmg")
                                        : make_pkg(package, "2.4.1");
    const fs::path dir = partial_path(c.tools);
    if (c.hdiutil_vanishes_after != nullptr) add_vanishing_hdiutil(dir, c.hdiutil_vanishes_after, c.nth);
    // The partial folder is the whole PATH here; keeping the old value behind it would let the
    // missing tool be found again.
    set_path(dir.string());
    const Outcome outcome = install(built, kPinned);
    // Restored at once, before an assertion can leave the loop and before the next case builds its
    // package.
    set_path(fake_bin().string() + ":" + m_saved_path);
    ASSERT_FALSE(outcome.result) << "case: " << c.name;
    EXPECT_EQ(outcome.error(), c.error) << "case: " << c.name;
  }
}

// The names in /Applications, hidden ones included, sorted so that they can be compared with a
// fixed list.
std::vector<std::string> applications_entries() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("/Applications")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A process id that no process has now: a child's, once it has been reaped.
int gone_pid() {
  // Until wait() has collected it, an ended child still holds its process id and would look alive
  // to a check with kill.
  test::ChildProcess child({.argv = {"/bin/true"}});
  (void)child.wait();
  return child.pid();
}

// Asks `probe` about every 20 ms for up to 60 seconds. It is asked at least once, and a true
// answer returns at once. The steady clock keeps a change of the system time from ending the wait
// early.
bool eventually(const std::function<bool()>& probe) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!probe()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Leftovers of earlier runs beside the destination: a staging copy is never
// kept, an aside is put back only when the real name is missing, and what a
// live process or another name holds is left alone.
TEST_F(PackageInstall, LeftoversOfEarlierRunsAreClearedOrPutBack) {
  // The two versions tell the copies apart: 1.0.0 is the installed app and 0.9.0 any leftover, so
  // 0.9.0 at the real name means that an aside was put back.
  struct Case {
    const char* name;
    bool installed;                   // /Applications/Vantel.app stands there
    std::vector<std::string> before;  // more bundles, by name; "{gone}" and "{live}" stand for process ids
    std::vector<std::string> after;   // /Applications afterwards, sorted
    std::string version;              // of /Applications/Vantel.app afterwards
  };
  // An aside is named ".previous-" and a process id, a staging copy ".incoming-" and a process id.
  // In the last row "x1" is not a process id, the live id belongs to a running process, and
  // Other.app is another app's name, so all three stay.
  const Case cases[] = {
      {"a half staging copy beside the installed app",
       true,
       {".Vantel.app.incoming-{gone}"},
       {"Vantel.app"},
       "1.0.0\n"},
      {"an aside hidden by a killed run, real name missing",
       false,
       {".Vantel.app.previous-{gone}"},
       {"Vantel.app"},
       "0.9.0\n"},
      {"an aside and a staging copy, real name missing",
       false,
       {".Vantel.app.previous-{gone}", ".Vantel.app.incoming-{gone}"},
       {"Vantel.app"},
       "0.9.0\n"},
      {"an aside beside the installed app", true, {".Vantel.app.previous-{gone}"}, {"Vantel.app"}, "1.0.0\n"},
      {"a running installer's staging copy and other names stay",
       true,
       {".Vantel.app.incoming-{live}", ".Vantel.app.incoming-x1", ".Other.app.previous-{gone}"},
       {".Other.app.previous-{gone}", ".Vantel.app.incoming-x1", ".Vantel.app.incoming-{live}", "Vantel.app"},
       "1.0.0\n"},
  };
  // Lives until the end of the test, so that its id counts as running in the cases that use
  // {live}.
  test::ChildProcess live({.argv = {"/bin/sleep", "600"}});
  const std::string gone = std::to_string(gone_pid());
  // Puts a real process id in place of the mark: with id 4321, ".Vantel.app.previous-{gone}"
  // becomes ".Vantel.app.previous-4321". Names without a mark come back unchanged.
  const auto spelled = [&](std::string name) {
    for (const auto& [mark, pid] : {std::pair{"{gone}", gone}, std::pair{"{live}", std::to_string(live.pid())}}) {
      if (const size_t at = name.find(mark); at != std::string::npos) name.replace(at, std::string(mark).size(), pid);
    }
    return name;
  };
  for (const auto& c : cases) {
    reset_machine();
    if (c.installed) add_bundle("/Applications/Vantel.app", "1.0.0");
    for (const auto& name : c.before) {
      // The fixture builders want a name ending in .app.
      add_bundle("/Applications/made.app", "0.9.0");
      // Renamed from made.app straight away, which also frees that name for the next leftover.
      fs::rename("/Applications/made.app", fs::path("/Applications") / spelled(name));
    }
    // Called directly, so the result is that of the clean-up alone, without a new copy on top.
    clean_leftovers("/Applications/Vantel.app");
    std::vector<std::string> expected;
    for (const auto& name : c.after) expected.push_back(spelled(name));
    // Sorted again because the marks sort differently from the ids: "x1" comes before "{live}" but
    // after any digit.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(applications_entries(), expected) << "case: " << c.name;
    EXPECT_EQ(installed_version(), c.version) << "case: " << c.name;
  }
}

// The staged copy killed with SIGKILL at each of its steps: the real name
// holds the earlier or the new app, whole, and a rerun clears what was left
// and installs.
TEST_F(PackageInstall, StagedCopyKilledAtAnyStepLeavesAWholeAppAndARerunInstalls) {
  // The places at which the child is killed. The first two stop it in cp, the last two in the
  // codesign call on the staged copy.
  enum class Stop { BeforeTheCopy, DuringTheCopy, BeforeTheSwap, AfterTheSwap };
  struct Case {
    const char* name;
    Stop stop;
    // 1.0.0 as long as the swap has not happened and 2.4.1 after it; there is no point at which
    // the real name may hold a mixture.
    std::string version_after_kill;
  };
  const Case cases[] = {
      {"killed as cp starts", Stop::BeforeTheCopy, "1.0.0\n"},
      {"killed with half the copy made", Stop::DuringTheCopy, "1.0.0\n"},
      {"killed while the staged copy is verified", Stop::BeforeTheSwap, "1.0.0\n"},
      // The swap is one step of the kernel's; what a kill right after it leaves is made by hand.
      {"killed right after the swap, the old copy not yet removed", Stop::AfterTheSwap, "2.4.1\n"},
  };
  const std::string real_cp = fs::exists("/usr/bin/cp") ? "/usr/bin/cp" : "/bin/cp";
  for (const auto& c : cases) {
    reset_machine();
    add_bundle("/Applications/Vantel.app", "1.0.0");
    const fs::path volume = make_volume("Vantel 2.4.1", "2.4.1");
    const fs::path app = volume / "Vantel.app";
    // Files for the DuringTheCopy case to remove, so that its staging copy is clearly incomplete.
    for (int i = 0; i < 20; ++i) test::write_bytes(app / "Contents/Resources" / std::to_string(i), "r");
    expect_ok(test::run_fixture_script("sign-app-bundle", {app.string()}));

    // Each stopping tool writes its process id to `marker` and then waits to be killed.
    const fs::path marker = m_scratch / "stopped";
    fs::remove(marker);
    const fs::path tools = m_scratch / "stopping-tools";
    fs::remove_all(tools);
    fs::create_directories(tools);
    // $$ is the shell's process id, and exec keeps it, so the id in the marker is that of the
    // waiting sleep.
    const std::string stop = "echo $$ > '" + marker.string() + "'\nexec /bin/sleep 600\n";
    if (c.stop == Stop::BeforeTheCopy) {
      test::write_bytes(tools / "cp", "#!/bin/bash\n" + stop);
    } else if (c.stop == Stop::DuringTheCopy) {
      // Copies everything and then takes a part away: the MacOS folder and the resources whose
      // names begin with 1, that is 1 and 10 to 19, eleven files. "${!#}" is the last argument,
      // the destination. This leaves the same half copy each time, which stopping cp by a timer
      // would not.
      test::write_bytes(tools / "cp",
                        "#!/bin/bash\n" + real_cp +
                            " \"$@\"\n/bin/rm -rf -- \"${!#}/Contents/MacOS\" \"${!#}\"/Contents/Resources/1*\n" +
                            stop);
    } else {
      // Stops only when the last argument has ".incoming-" in it. The check of the source bundle
      // goes through to the fake, so the child is caught with a complete staging copy and the swap
      // still to come.
      test::write_bytes(tools / "codesign", "#!/bin/bash\nif [[ ${!#} == *.incoming-* ]]; then\n" + stop +
                                                "fi\nexec '" + (fake_bin() / "codesign").string() + "' \"$@\"\n");
    }
    for (const auto& entry : fs::directory_iterator(tools)) fs::permissions(entry.path(), fs::perms::owner_all);

    // The copy runs in a program of its own because SIGKILL would otherwise end the test as well.
    const std::vector<std::string> argv = {VANTEL_STAGED_COPY_CHILD, "--staged-copy", app.string(),
                                           "/Applications/Vantel.app", kTeam};
    const fs::path child_out = m_scratch / "child.out";
    {
      // The stopping tools come first on this child's PATH only; the test's own environment stays
      // as it is.
      test::ChildProcess child({.argv = argv,
                                .set_env = {"PATH=" + tools.string() + ":" + fake_bin().string() + ":" + m_saved_path},
                                .stdout_file = child_out,
                                .own_process_group = true});
      // Waits for the marker, which means that the step has been reached, and gives up early if
      // the child ends without it.
      ASSERT_TRUE(eventually([&] { return !read_file(marker).empty() || !child.running(); }))
          << "case: " << c.name << ": the stopping tool never ran";
      ASSERT_TRUE(child.running()) << "case: " << c.name << ": " << read_file(child_out);
      ::kill(child.pid(), SIGKILL);
      // Waited for, so that its process id no longer counts as running when the rerun looks at
      // what was left.
      ASSERT_TRUE(child.wait_exit(std::chrono::seconds(60))) << "case: " << c.name;
      // The tool leads a group of its own; it goes too, as it would with the machine's power.
      const pid_t tool = static_cast<pid_t>(std::stol(read_file(marker)));
      ::kill(-tool, SIGKILL);
      ::kill(tool, SIGKILL);
      // Signal 0 sends nothing and only asks whether the process exists. The tool must be gone
      // before the rerun, or it could still hold files of the staging copy.
      ASSERT_TRUE(eventually([&] { return ::kill(tool, 0) != 0; })) << "case: " << c.name;
      if (c.stop == Stop::AfterTheSwap) {
        // Exchanges the staged copy with the installed app, as the child would have done next. The
        // staging name is made from the child's id, and after the swap it holds the old 1.0.0.
        auto swapped = platform::swap_into_place(staging_path("/Applications/Vantel.app", child.pid()),
                                                 "/Applications/Vantel.app");
        ASSERT_TRUE(swapped && *swapped) << "case: " << c.name;
      }
    }
    EXPECT_EQ(installed_version(), c.version_after_kill) << "case: " << c.name;
    // Where the new version already has the real name, it must be complete even though no rerun
    // has tidied up yet.
    if (c.version_after_kill == "2.4.1\n") {
      EXPECT_TRUE(test::run_tool("codesign", {"--verify", "--deep", "--strict", "/Applications/Vantel.app"}))
          << "case: " << c.name << ": the app at the real name is whole";
    }

    // The same arguments with the normal fakes. The first child's id is dead by now, so its
    // staging copy counts as a leftover.
    test::ChildProcess rerun(
        {.argv = argv, .set_env = {"PATH=" + fake_bin().string() + ":" + m_saved_path}, .stdout_file = child_out});
    EXPECT_EQ(rerun.wait_exit(std::chrono::seconds(120)), 0) << "case: " << c.name << ": " << read_file(child_out);
    // A single entry shows that the rerun removed the killed run's staging copy as well as its
    // own.
    EXPECT_EQ(applications_entries(), std::vector<std::string>{"Vantel.app"}) << "case: " << c.name;
    EXPECT_EQ(installed_version(), "2.4.1\n") << "case: " << c.name;
    auto verified = test::run_tool("codesign", {"--verify", "--deep", "--strict", "/Applications/Vantel.app"});
    EXPECT_TRUE(verified) << "case: " << c.name << ": " << (verified ? "" : verified.error());
  }
}

// The staged copy is verified where it lies: a copy that differs from the
// signed source (cp that drops a file) never takes the real name.
TEST_F(PackageInstall, StagedCopyThatFailsItsSignatureCheckNeverTakesTheRealName) {
  // Gives the real name something to lose, so the last checks can show that the old version was
  // not touched.
  add_bundle("/Applications/Vantel.app", "1.0.0");
  const fs::path image = make_dmg(make_volume("Vantel 2.4.1", "2.4.1"), m_scratch / "Vantel-2.4.1.dmg");
  const fs::path tools = m_scratch / "lossy-cp";
  fs::create_directories(tools);
  const std::string real_cp = fs::exists("/usr/bin/cp") ? "/usr/bin/cp" : "/bin/cp";
  // The copy reports success, since rm's status is 0, but version.txt is missing. The installer
  // therefore cannot notice it from cp and has to find it by verifying the staged bundle.
  test::write_bytes(tools / "cp",
                    "#!/bin/bash\n" + real_cp + " \"$@\" && /bin/rm -- \"${!#}/Contents/Resources/version.txt\"\n");
  fs::permissions(tools / "cp", fs::perms::owner_all);
  set_path(tools.string() + ":" + fake_bin().string() + ":" + m_saved_path);
  const Outcome outcome = install(image, kPinned);
  ASSERT_FALSE(outcome.result);
  EXPECT_EQ(outcome.result.error().failure.kind, FailureKind::Signature);
  // The path in the message is the staged one, which shows that the source passed and the copy was
  // refused. It is cut before the process id.
  EXPECT_TRUE(outcome.error().starts_with(kPinnedAppCheck + "\"/Applications/.Vantel.app.incoming-"))
      << outcome.error();
  EXPECT_EQ(applications_entries(), std::vector<std::string>{"Vantel.app"});
  EXPECT_EQ(installed_version(), "1.0.0\n");
  EXPECT_FALSE(fs::exists(open_log()));
}

// The installed app is running: the install waits (phase app_running) until
// it has quit; "Quit Vantel" asks it to, a close cancels and leaves it be.
TEST_F(PackageInstall, RunningAppIsAskedToQuitAndTheInstallGoesOnOnceItHas) {
  // How the wait ends: the installer's button, the user quitting the app, or the installer being
  // closed.
  enum class Ends { QuitVantel, QuitByTheUser, InstallerCloses };
  struct Case {
    const char* name;
    bool disk_image;
    Ends ends;
  };
  // The package row shows that the wait is also made before an installer package, not just before
  // a copy.
  const Case cases[] = {
      {"disk image, Quit Vantel", true, Ends::QuitVantel},
      {"disk image, the user quits Vantel in its own window", true, Ends::QuitByTheUser},
      {"disk image, the installer closes", true, Ends::InstallerCloses},
      {"installer package, Quit Vantel", false, Ends::QuitVantel},
  };
  for (const auto& c : cases) {
    reset_machine();
    // The installed app's executable is a real program, so the process runs from inside the bundle.
    add_bundle("/Applications/Vantel.app", "1.0.0");
    // A fixture's executable is a script, and a script's process would run from the interpreter's
    // path. With a copy of sleep the process's own program file lies in the bundle.
    fs::copy_file("/bin/sleep", "/Applications/Vantel.app/Contents/MacOS/Vantel", fs::copy_options::overwrite_existing);
    test::ChildProcess running({.argv = {"/Applications/Vantel.app/Contents/MacOS/Vantel", "600"}});
    // Starting a process takes a moment; without this wait the install could look before the app
    // is seen and skip the phase under test.
    ASSERT_TRUE(eventually([&] { return !platform::processes_running_bundle("/Applications/Vantel.app").empty(); }))
        << "case: " << c.name;

    const fs::path package = c.disk_image ? make_dmg(make_volume("Vantel 2.4.1", "2.4.1"), m_scratch / "Vantel.dmg")
                                          : make_pkg(m_scratch / "Vantel.pkg", "2.4.1");
    InstallOptions options = kPinned;
    bool waiting = false;
    int asked = 0;
    std::vector<std::string_view> seen;
    const bool quits = c.ends != Ends::InstallerCloses;
    // Stands for the button, and is polled by the waiting run. It gives true once in the
    // QuitVantel case and counts it in `asked`. In the QuitByTheUser case the app is ended from
    // here and the answer stays false, so the run has to notice by itself.
    options.take_quit_request = [&] {
      if (!waiting || asked > 0) return false;
      if (c.ends == Ends::QuitByTheUser) {
        ::kill(running.pid(), SIGTERM);
        return false;
      }
      if (c.ends != Ends::QuitVantel) return false;
      ++asked;
      return true;
    };
    // Reports a close only once the wait has begun; an earlier one would cancel the run before the
    // phase under test.
    options.closing = [&] { return c.ends == Ends::InstallerCloses && waiting; };
    // The fixture's own phase recorder is replaced by install(); this one notes the wait.
    const Outcome outcome = [&] {
      InstallOptions noted = options;
      // Being polled is the sign that the run is waiting, so this wrapper sets `waiting` before it
      // asks the real callback. It holds its own copy of that callback, as the member it came from
      // is the one being replaced in `noted`.
      noted.take_quit_request = [&, take = options.take_quit_request] {
        waiting = true;
        return take();
      };
      return install(package, noted);
    }();

    const bool has_wait =
        std::find(outcome.phases.begin(), outcome.phases.end(), "app_running") != outcome.phases.end();
    EXPECT_TRUE(has_wait) << "case: " << c.name;
    expect_lines_in_order(outcome.lines, {"应用正在运行, 等待其退出: \"/Applications/Vantel.app\""}, c.name);
    if (quits) {
      ASSERT_TRUE(outcome.result) << "case: " << c.name << ": " << outcome.error();
      // Shows that the request was taken once where the button was used and not at all where the
      // user quit the app.
      EXPECT_EQ(asked, c.ends == Ends::QuitVantel ? 1 : 0) << "case: " << c.name;
      EXPECT_FALSE(running.running()) << "case: " << c.name << ": it has quit";
      // The process ended by SIGTERM, so it was asked to quit and not killed outright.
      EXPECT_EQ(running.wait(), SIGTERM) << "case: " << c.name;
      if (c.ends == Ends::QuitVantel) {
        expect_lines_in_order(outcome.lines, {"已请求应用退出 (pid " + std::to_string(running.pid()) + ")"}, c.name);
      }
      // The new app is started after the old one has gone; the other order would find the old
      // process still there.
      expect_lines_in_order(outcome.lines, {"应用已退出", "应用已启动"}, c.name);
      EXPECT_EQ(installed_version(), "2.4.1\n") << "case: " << c.name;
    } else {
      ASSERT_FALSE(outcome.result) << "case: " << c.name;
      EXPECT_EQ(outcome.result.error().failure.kind, FailureKind::Cancelled) << "case: " << c.name;
      // A cancelled wait must not end the user's app, nor leave a staging copy beside it.
      EXPECT_TRUE(running.running()) << "case: " << c.name << ": left running";
      EXPECT_EQ(installed_version(), "1.0.0\n") << "case: " << c.name;
      EXPECT_EQ(applications_entries(), std::vector<std::string>{"Vantel.app"}) << "case: " << c.name;
    }
    EXPECT_FALSE(attached("Vantel 2.4.1")) << "case: " << c.name;
  }
}

// While it lives, this thread (alone in its mount namespace) writes as the
// user nobody: its own calls and the programs it starts directly. The fake
// tools are bash scripts started with the real user id root, and bash sets the
// effective id back to the real one: the privileged command the fake osascript
// runs is root's, as the real one's is.
class ActingAsNobody {
 public:
  // The raw system call changes this thread alone, while the C library's setresuid would change
  // all threads of the process. -1 leaves an id as it is: the real and saved ids stay root and
  // just the effective one becomes 65534.
  ActingAsNobody() { m_switched = ::syscall(SYS_setresuid, -1, 65534, -1) == 0; }
  ~ActingAsNobody() {
    // Allowed because the saved id is still root. Nothing is done if the switch had failed, as the
    // id was not changed.
    if (m_switched) (void)::syscall(SYS_setresuid, -1, 0, -1);
  }
  // A copy would switch back when it is destroyed, while the first object is still meant to be in
  // force.
  ActingAsNobody(const ActingAsNobody&) = delete;
  ActingAsNobody& operator=(const ActingAsNobody&) = delete;
  // Must be checked after construction: if the call failed, the thread still writes as root and
  // the permission cases would pass or fail for the wrong reason.
  bool switched() const { return m_switched; }

 private:
  bool m_switched = false;
};

// /Applications that this account cannot write: without a password the copy
// fails as Permission at once; with the (fake) administrator password the
// same staged copy runs as root and installs; a closed password window and a
// read-only volume leave nothing in /Applications.
TEST_F(PackageInstall, FolderTheAccountCannotWriteInstallsWithTheAdministratorPassword) {
  // `with_password` is the caller's choice to use the administrator route; `prompt_closed` has an
  // effect only together with it.
  struct Case {
    const char* name;
    bool with_password;
    bool update;         // an earlier copy (1.0.0) is installed
    bool prompt_closed;  // the password window is closed
    bool read_only;      // the volume is read-only
    std::string error;   // empty: installs
    FailureKind kind;
  };
  // Without the password the error has the plain copy's prefix, with it the administrator's. A
  // closed window keeps the kind Permission, since the folder is still not writable. On the
  // read-only volume the root copy's own message comes back inside osascript's text, and the kind
  // must still be found as ReadOnly.
  const Case cases[] = {
      {"no password", false, false, false, false, "复制到 Applications 失败: Permission denied (os error 13)",
       FailureKind::Permission},
      {"the password", true, false, false, false, "", FailureKind::Other},
      {"the password, over an earlier copy", true, true, false, false, "", FailureKind::Other},
      {"the password window closed", true, false, true, false, "以管理员身份复制失败: 密码窗口已关闭",
       FailureKind::Permission},
      {"the password window closed, over an earlier copy", true, true, true, false,
       "以管理员身份复制失败: 密码窗口已关闭", FailureKind::Permission},
      {"read-only, no password", false, false, false, true,
       "复制到 Applications 失败: Read-only file system (os error 30)", FailureKind::ReadOnly},
      {"read-only, the password", true, false, false, true,
       "以管理员身份复制失败: exit status: 1: 0:0: execution error: 复制到 Applications 失败: Read-only file system "
       "(os error 30) (5)",
       FailureKind::ReadOnly},
  };
  for (const auto& c : cases) {
    reset_machine();
    if (c.update) add_bundle("/Applications/Vantel.app", "1.0.0");
    const fs::path image = make_dmg(make_volume("Vantel 2.4.1", "2.4.1"), m_scratch / "Vantel-2.4.1.dmg");
    // After the earlier copy has been added, since nothing can be written there afterwards.
    if (c.read_only) expect_ok(m_roots->make_applications_read_only());
    if (c.prompt_closed) m_env.set("FAKE_OSASCRIPT_EXIT", "1");
    // What this thread opens as nobody must already be there for it.
    fs::permissions(m_scratch.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
    // install() opens this file for writing as nobody, who may enter the scratch folder but not
    // create files in it. It therefore has to exist already, with write permission for others.
    test::write_bytes(m_scratch / "stdout", "");
    fs::permissions(m_scratch / "stdout", fs::perms::all);
    InstallOptions options = kPinned;
    options.with_administrator = c.with_password;
    // The program that osascript runs as root for the copy; here it is the small test program that
    // the kill test also uses.
    options.privileged_copy_program = VANTEL_STAGED_COPY_CHILD;
    std::optional<Outcome> outcome;
    {
      ActingAsNobody nobody;
      ASSERT_TRUE(nobody.switched()) << "case: " << c.name;
      // The inner block ends the switch right after the run, so the checks below read files and
      // logs as root again.
      outcome.emplace(install(image, options));
    }
    const std::string prompts = fs::exists(prompt_log()) ? read_file(prompt_log()) : "";
    // Exactly one prompt with the password route and none without it. The log may be missing,
    // which counts as no prompt.
    EXPECT_EQ(prompts, c.with_password ? std::string(kAdministratorPrompt) + "\n" : "") << "case: " << c.name;
    if (c.error.empty()) {
      ASSERT_TRUE(outcome->result) << "case: " << c.name << ": " << outcome->error();
      EXPECT_EQ(applications_entries(), std::vector<std::string>{"Vantel.app"}) << "case: " << c.name;
      EXPECT_EQ(installed_version(), "2.4.1\n") << "case: " << c.name;
      // This line differs from the ordinary copy's, so it shows that the administrator route was
      // taken and not a plain copy that happened to work.
      EXPECT_TRUE(outcome->has_line("已以管理员身份复制到 /Applications")) << "case: " << c.name;
      EXPECT_EQ(read_file(open_log()), "/Applications/Vantel.app\n") << "case: " << c.name;
    } else {
      ASSERT_FALSE(outcome->result) << "case: " << c.name;
      EXPECT_EQ(outcome->error(), c.error) << "case: " << c.name;
      EXPECT_EQ(outcome->result.error().failure.kind, c.kind) << "case: " << c.name;
      // Both the plain and the root copy must clear their staging folder; with an earlier version
      // installed, that one entry is what remains.
      EXPECT_EQ(applications_entries(), c.update ? std::vector<std::string>{"Vantel.app"} : std::vector<std::string>{})
          << "case: " << c.name << ": nothing left in /Applications";
      if (c.update) {
        EXPECT_EQ(installed_version(), "1.0.0\n") << "case: " << c.name;
      }
      EXPECT_FALSE(fs::exists(open_log())) << "case: " << c.name;
    }
    // Checked for successes and failures alike: the volume is attached before the copy and has to
    // be detached whichever way the copy ends.
    EXPECT_FALSE(attached("Vantel 2.4.1")) << "case: " << c.name;
  }
}

}  // namespace
}  // namespace vantel::install
