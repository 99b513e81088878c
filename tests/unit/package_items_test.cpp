/*
 * Checks which paths package_item_refusal turns down: it answers with nothing for an acceptable
 * item and with a short reason otherwise. The first test lays real files and links in a temporary
 * folder and expects the same answer whether the package was built here or received. The second
 * makes folders below /run/user and /var/home, where the two origins get different answers.
 */
#include "commands/package_items.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "temp_folder.hpp"

namespace korvenast {
namespace {

using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

// A folder of the test's own below one of the system's shared trees, removed afterwards.
class SharedTreeFolder {
 public:
  explicit SharedTreeFolder(const fs::path& parent)
      : path_(parent / ("korvenast-items-" + std::to_string(::getpid()))) {
    // The error is kept instead of thrown, so that a machine without rights below the parent leads
    // to a skipped test and not a failed one.
    std::error_code ec;
    fs::create_directories(path_, ec);
    made_ = !ec;
  }
  ~SharedTreeFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  bool made() const { return made_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
  bool made_ = false;
};

constexpr auto kHere = PackageOrigin::built_here;
constexpr auto kReceived = PackageOrigin::received;
constexpr auto kPdf = PackageItemKind::pdf;

TEST(PackageItemRefusal, JudgesThePathsTextAndTheFileItLeadsTo) {
  TempFolder dir;
  write_text(dir / "plan.pdf", "%PDF-1.7");
  write_text(dir / "site.JPG", "jpeg");
  write_text(dir / "notes.txt", "text");
  // The name ends in .pdf, so only the check of what lies there can refuse it.
  fs::create_directories(dir / "folder.pdf");
  fs::create_symlink(dir / "plan.pdf", dir / "alias.pdf");
  // These three links have names that pass as PDFs, so the refusal has to come from the target:
  // notes.pdf leads to notes.txt and is turned down, while alias.pdf above leads to a PDF and
  // passes.
  fs::create_symlink("/etc/passwd", dir / "passwd.pdf");
  fs::create_symlink("/proc/self/environ", dir / "environ.pdf");
  fs::create_symlink(dir / "notes.txt", dir / "notes.pdf");
  // A link in the middle of a path: system/x.pdf resolves to /etc/x.pdf, which does not exist, and
  // the answer is "not found".
  fs::create_symlink("/etc", dir / "system");
  const struct {
    std::string path;
    PackageItemKind kind;
    std::optional<std::string> refusal;
  } cases[] = {
      {(dir / "plan.pdf").string(), kPdf, std::nullopt},
      {(dir / "site.JPG").string(), PackageItemKind::photo, std::nullopt},
      {(dir / "alias.pdf").string(), kPdf, std::nullopt},
      {(dir / "plan.pdf").string(), PackageItemKind::photo, "not a PNG or JPEG photo"},
      {(dir / "notes.txt").string(), kPdf, "not a PDF file"},
      {(dir / "gone.pdf").string(), kPdf, "not found"},
      {(dir / "folder.pdf").string(), kPdf, "not a regular file"},
      {(dir / "passwd.pdf").string(), kPdf, "a link to another kind of file"},
      {(dir / "environ.pdf").string(), kPdf, "a link to another kind of file"},
      {(dir / "notes.pdf").string(), kPdf, "a link to another kind of file"},
      {(dir / "system" / "x.pdf").string(), kPdf, "not found"},
      {"/etc/secret.pdf", kPdf, "a system file"},
      {"/proc/self/environ.pdf", kPdf, "a system file"},
      {"/dev/zero.pdf", kPdf, "a system file"},
      {(dir / ".." / "plan.pdf").string(), kPdf, "the path is not in its plain form"},
      {"relative/plan.pdf", kPdf, "the path is not absolute"},
      {(dir / "a\nb.pdf").string(), kPdf, "the path holds control characters"},
  };
  for (const auto& c : cases) {
    for (const auto origin : {kHere, kReceived}) {
      EXPECT_EQ(package_item_refusal(c.path, c.kind, origin), c.refusal) << c.path;
    }
  }
}

TEST(PackageItemRefusal, TakesTheUsersOwnFilesOnSharesAndHomesBelowSystemTreesOnlyForPackagesBuiltHere) {
  const SharedTreeFolder share("/run/user/" + std::to_string(::geteuid()) + "/gvfs/smb-share:server=nas,share=jobs");
  const SharedTreeFolder home("/var/home");
  if (!share.made() || !home.made()) GTEST_SKIP() << "needs to make folders below /run/user and /var/home";
  write_text(share / "plan.pdf", "%PDF-1.7");
  write_text(home / "site.jpeg", "jpeg");
  write_text(home / "theirs.pdf", "%PDF-1.7");
  TempFolder dir;
  // The link's own text lies in the temporary folder, so the answers for it show that the target's
  // place is judged too: accepted for a package built here, refused for a received one.
  fs::create_symlink(share / "plan.pdf", dir / "shared.pdf");
  const std::string on_share = (share / "plan.pdf").string();
  const std::string in_home = (home / "site.jpeg").string();
  EXPECT_EQ(package_item_refusal(on_share, kPdf, kHere), std::nullopt);
  EXPECT_EQ(package_item_refusal(in_home, PackageItemKind::photo, kHere), std::nullopt);
  EXPECT_EQ(package_item_refusal((dir / "shared.pdf").string(), kPdf, kHere), std::nullopt);
  EXPECT_EQ(package_item_refusal(on_share, kPdf, kReceived), "a system file");
  EXPECT_EQ(package_item_refusal(in_home, PackageItemKind::photo, kReceived), "a system file");
  EXPECT_EQ(package_item_refusal((dir / "shared.pdf").string(), kPdf, kReceived), "a system file");

  // Giving a file to another account takes root, so for other users the test ends here.
  if (::geteuid() != 0) return;
  // Another account's file there is the system's business, not this user's document.
  ASSERT_EQ(::chown((home / "theirs.pdf").c_str(), 65534, 65534), 0);
  EXPECT_EQ(package_item_refusal((home / "theirs.pdf").string(), kPdf, kHere), "not the user's own file");
}

}  // namespace
}  // namespace korvenast
