/*
 * Checks loading and saving of app data texts against a real folder: which keys are refused, that
 * text comes back unchanged, and the exact wording of failures. The fixture names a data folder
 * two levels inside a temporary one without creating it, so a test can tell whether a call made
 * it. Between a save and a load the tests look at the file itself.
 */
#include "commands/app_data.hpp"

#include <gtest/gtest.h>

#include "temp_folder.hpp"

namespace korvenast {
namespace {

using testing::folder_names;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

class AppData : public ::testing::Test {
 protected:
  AppData() { paths.app_data_dir = dir / "data" / "com.korvenast.desktop"; }
  fs::path file(const std::string& key) const { return *paths.app_data_dir / (key + ".json"); }
  TempFolder dir;
  AppPaths paths;
};

TEST_F(AppData, RefusesBadKeysBeforeTouchingTheFolder) {
  // 64 characters still pass, and the first refused row below has 65. This load also creates the
  // data folder.
  EXPECT_TRUE(load_app_data(paths, std::string(64, 'k')).ok());
  // Without this, the last check would find the folder that the load above made.
  fs::remove_all(dir / "data");
  const struct {
    std::string key;
    std::string quoted;
  } cases[] = {
      {std::string(65, 'k'), "\"" + std::string(65, 'k') + "\""},
      {"", "\"\""},
      {"a.b", "\"a.b\""},
      {"a b", "\"a b\""},
      {"../x", "\"../x\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"a\nb\x01", "\"a\\nb\\u{1}\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(load_app_data(paths, c.key).error(), "Invalid app data key: " + c.quoted);
    EXPECT_EQ(save_app_data(paths, c.key, "{}").error(), "Invalid app data key: " + c.quoted);
  }
  EXPECT_FALSE(fs::exists(dir / "data"));
}

TEST_F(AppData, StoresTextByteForByte) {
  // A key that was never saved loads as the text null, not as an error, and the load writes no
  // file: settings.json is absent from the listing below.
  EXPECT_EQ(load_app_data(paths, "settings").value(), "null");
  EXPECT_TRUE(fs::is_directory(*paths.app_data_dir));  // created by the load

  ASSERT_TRUE(save_app_data(paths, "tour", "{}").ok());
  EXPECT_EQ(read_text(file("tour")), "{}");
  EXPECT_EQ(load_app_data(paths, "tour").value(), "{}");

  const std::string not_json = "\xEF\xBB\xBFnot json \xC3\xA9";  // a byte order mark stays part of the text
  ASSERT_TRUE(save_app_data(paths, "stamp-recents", not_json).ok());
  EXPECT_EQ(load_app_data(paths, "stamp-recents").value(), not_json);

  ASSERT_TRUE(save_app_data(paths, "tour", "{\"done\":true}").ok());
  EXPECT_EQ(load_app_data(paths, "tour").value(), "{\"done\":true}");
  EXPECT_EQ(folder_names(*paths.app_data_dir), (std::vector<std::string>{"stamp-recents.json", "tour.json"}));
}

TEST_F(AppData, NamesFolderAndFileFailures) {
  AppPaths no_home;
  EXPECT_EQ(load_app_data(no_home, "settings").error(), "No app data dir: unknown path");
  EXPECT_EQ(save_app_data(no_home, "settings", "{}").error(), "No app data dir: unknown path");

  fs::create_directories(*paths.app_data_dir);
  // A folder in the place of the file makes both the read and the write fail with system error 21.
  fs::create_directory(file("settings"));
  // The byte FF never occurs in UTF-8, so this text can't be loaded, while text that merely isn't
  // JSON can.
  write_text(file("wizard"), "{\"done\":\xFF}");
  const std::string settings = file("settings").string(), wizard = file("wizard").string();
  EXPECT_EQ(load_app_data(paths, "settings").error(), "Failed to read " + settings + ": Is a directory (os error 21)");
  EXPECT_EQ(save_app_data(paths, "settings", "{}").error(),
            "Failed to write " + settings + ": Is a directory (os error 21)");
  EXPECT_EQ(load_app_data(paths, "wizard").error(),
            "Failed to read " + wizard + ": stream did not contain valid UTF-8");

  AppPaths under_a_file;
  write_text(dir / "plain", "x");
  under_a_file.app_data_dir = dir / "plain" / "com.korvenast.desktop";
  EXPECT_EQ(load_app_data(under_a_file, "settings").error(),
            "Failed to create app data dir: Not a directory (os error 20)");
  // The link itself takes up the name, so creating the folder fails with "File exists" although
  // nothing is there to use.
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  under_a_file.app_data_dir = dir / "dangling";
  EXPECT_EQ(save_app_data(under_a_file, "settings", "{}").error(),
            "Failed to create app data dir: File exists (os error 17)");
}

}  // namespace
}  // namespace korvenast
