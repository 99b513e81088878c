/*
 * Exercises the one-time move of a predecessor's data folder and keyring secrets into the
 * program's own folder. The fixture builds an old tree without a new one and runs the migration
 * against a keyring held in memory. Whether the new folder exists decides if anything happens, so
 * a test that wants another full run has to remove it first. Files are copied before secrets are
 * read, which lets an empty lookup list show that a run stopped early.
 */
#include "commands/migration.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "temp_folder.hpp"

namespace korvenast {
namespace {

using testing::read_text;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

// An in-memory keyring that records what was asked.
struct FakeKeyring {
  std::map<std::pair<std::string, std::string>, std::string> entries;
  // Filled before the answer is worked out, so failed and empty lookups count too; writes are not
  // recorded.
  std::vector<std::string> lookups;
  // Gives an error for this account, unlike a missing entry, which is a success holding an empty
  // optional.
  bool unreachable_for_api_key = false;

  // Both callbacks hold a pointer to this object, so it must outlive the access it hands out.
  SecretAccess access() {
    return {[this](const std::string& service, const std::string& account) -> Result<std::optional<std::string>> {
              lookups.push_back(service + "/" + account);
              if (unreachable_for_api_key && account == "anthropic_api_key") return fail("no keyring");
              const auto it = entries.find({service, account});
              if (it == entries.end()) return std::optional<std::string>();
              return std::optional<std::string>(it->second);
            },
            [this](const std::string& service, const std::string& account, const std::string& secret) -> Result<void> {
              entries[{service, account}] = secret;
              return {};
            }};
  }
};

class Migration : public ::testing::Test {
 protected:
  Migration() : legacy(dir / "com.vx.vexlit"), target(dir / "com.korvenast.desktop") {
    fs::create_directories(legacy / "templates" / "empty");
    write_text(legacy / "settings.json", "{\"theme\":\"dark\"}");
    // The length is given because the text has a zero byte inside: four letters, the zero and 0xFF
    // make 6, where a plain literal would end after "%PDF".
    write_text(legacy / "templates" / "form.pdf", std::string("%PDF\0\xFF", 6));
    ::chmod((legacy / "templates" / "form.pdf").c_str(), 0640);
    keyring.entries[{"Vexlit", "gateway_token"}] = "token-1";
    // An old value under the new name shows both outcomes: overwritten by a migration that runs,
    // untouched by one that does not.
    keyring.entries[{"Korvenast", "gateway_token"}] = "stale";
  }
  void migrate() { migrate_legacy_app_data(target, keyring.access()); }

  // Declared before the two paths because members are initialised in this order and both paths are
  // built from it.
  TempFolder dir;
  fs::path legacy, target;
  FakeKeyring keyring;
};

TEST_F(Migration, FirstStartCopiesTheTreeAndTheSecretsThatExist) {
  fs::create_symlink(legacy / "settings.json", legacy / "linked.json");
  migrate();
  EXPECT_EQ(read_text(target / "settings.json"), "{\"theme\":\"dark\"}");
  EXPECT_EQ(read_text(target / "linked.json"), "{\"theme\":\"dark\"}");
  EXPECT_FALSE(fs::is_symlink(target / "linked.json"));
  EXPECT_EQ(read_text(target / "templates" / "form.pdf"), std::string("%PDF\0\xFF", 6));
  // The 0640 set in the fixture has to survive the copy.
  EXPECT_EQ(fs::status(target / "templates" / "form.pdf").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(fs::is_directory(target / "templates" / "empty"));
  EXPECT_EQ(read_text(legacy / "settings.json"), "{\"theme\":\"dark\"}");  // the old folder stays

  EXPECT_EQ(keyring.entries.at({"Korvenast", "gateway_token"}), "token-1");  // replaced
  // A secret the predecessor never had is not written, not even as an empty entry.
  EXPECT_FALSE(keyring.entries.count({"Korvenast", "anthropic_api_key"}));
  EXPECT_EQ(keyring.entries.at({"Vexlit", "gateway_token"}), "token-1");
  // Only the old service is read, and the API key comes before the token.
  EXPECT_EQ(keyring.lookups, (std::vector<std::string>{"Vexlit/anthropic_api_key", "Vexlit/gateway_token"}));

  keyring.lookups.clear();
  write_text(legacy / "later.json", "{}");
  migrate();  // the program's folder exists now
  EXPECT_FALSE(fs::exists(target / "later.json"));
  EXPECT_TRUE(keyring.lookups.empty());
}

// The failing account is the one looked up first, so the token arrives only if the loop goes on
// after an error.
TEST_F(Migration, AnUnreachableKeyringSkipsOnlyThatAccount) {
  keyring.unreachable_for_api_key = true;
  migrate();
  EXPECT_EQ(keyring.entries.at({"Korvenast", "gateway_token"}), "token-1");
}

TEST_F(Migration, RunsOnlyWithAPredecessorFolderAndNoProgramFolder) {
  fs::create_directory(target);
  migrate();
  EXPECT_TRUE(fs::is_empty(target));

  fs::remove(target);
  // Moved away so that a plain file can take the old folder's name.
  fs::rename(legacy, dir / "moved");
  write_text(legacy, "a file, not a folder");
  migrate();
  EXPECT_FALSE(fs::exists(target));

  migrate_legacy_app_data(std::nullopt, keyring.access());
  migrate_legacy_app_data(fs::path("/"), keyring.access());
  EXPECT_TRUE(keyring.lookups.empty());
  EXPECT_EQ(keyring.entries.at({"Korvenast", "gateway_token"}), "stale");
}

TEST_F(Migration, AFailedCopyStopsWithOneLineAndIsNotRetried) {
  for (const char* fixture : {"dangling", "folder-link"}) {
    // The round before leaves the target behind, and its presence would switch the migration off.
    fs::remove_all(target);
    fs::remove(legacy / "bad");
    if (std::string(fixture) == "dangling") {
      fs::create_symlink(dir / "nowhere", legacy / "bad");
    } else {
      fs::create_directory_symlink(legacy / "templates", legacy / "bad");  // not followed into
    }
    ::testing::internal::CaptureStderr();
    migrate();
    const std::string line = ::testing::internal::GetCapturedStderr();
    // exists() follows the link: true for the folder link, false for the dangling one.
    const std::string reason = fs::is_symlink(legacy / "bad") && fs::exists(legacy / "bad")
                                   ? "Is a directory (os error 21)"
                                   : "No such file or directory (os error 2)";
    EXPECT_EQ(line, "Vexlit appdata migration failed: " + reason + "\n") << fixture;
    EXPECT_TRUE(fs::is_directory(target)) << fixture;
    EXPECT_TRUE(keyring.lookups.empty()) << fixture;
  }
  ::testing::internal::CaptureStderr();
  // The target left by the failed copy now counts as an existing program folder, so this run does
  // nothing and prints nothing.
  migrate();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(CopyDirRecursive, ReportsTheFirstError) {
  TempFolder dir;
  write_text(dir / "file", "x");
  EXPECT_EQ(copy_dir_recursive(dir / "missing", dir / "out").error(), "No such file or directory (os error 2)");
  EXPECT_EQ(copy_dir_recursive(dir / "file", dir / "out2").error(), "Not a directory (os error 20)");
  fs::create_directory(dir / "src");
  // The source is empty, so the error can only come from the file standing where the destination
  // folder should go.
  EXPECT_EQ(copy_dir_recursive(dir / "src", dir / "file").error(), "File exists (os error 17)");
}

}  // namespace
}  // namespace korvenast
