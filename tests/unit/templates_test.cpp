/*
 * Checks how the list of built-in templates is made from a manifest and the files beside it, and
 * how a user's own templates folder is created and files are deleted from it. The fixture builds a
 * fresh folder tree per test under the temporary directory and points AppPaths into it, so the
 * calls work on the real file system. Tests first put a manifest and PDFs in place, then compare
 * results and error texts. The last test does without the fixture and reads the resources of the
 * source tree.
 */
#include "commands/templates.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>

namespace korvenast {
namespace {

namespace fs = std::filesystem;

class Templates : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs that go on at the same time out of each other's
    // folders.
    base_ = fs::temp_directory_path() / ("korvenast-templates-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_ / "resources" / "templates");
    paths_.resource_dir = base_ / "resources";
    // Named but not created, so the tests can tell whether a call made this folder.
    paths_.app_data_dir = base_ / "data" / "com.korvenast.desktop";
  }
  void TearDown() override { fs::remove_all(base_); }
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // next call reads it. The parent folder must exist, since a stream creates none.
  void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  fs::path builtin() const { return base_ / "resources" / "templates"; }

  fs::path base_;
  AppPaths paths_;
};

TEST_F(Templates, ManifestRules) {
  struct Case {
    const char* manifest;
    const char* error;  // a part of the reader's text; nullptr when the manifest is good
  };
  // A `path` key may be left out or hold a string, yet null is refused. A known key given twice is
  // an error.
  const Case cases[] = {
      {R"([])", nullptr},
      {R"([{"file":"a.pdf","name":"A","category":"C","description":"ignored"}])", nullptr},
      {R"([{"file":"a.pdf","name":"A","category":"C","path":"/elsewhere/a.pdf"}])", nullptr},
      {R"([{"file":"a.pdf","name":"A"}])", "missing field `category`"},
      {R"([{"file":"a.pdf","name":"A","category":7}])", "invalid type: integer `7`, expected a string"},
      {R"([{"file":"a.pdf","name":"A","category":"C","path":null}])", "expected a string"},
      {R"([{"file":"a.pdf","file":"b.pdf","name":"A","category":"C"}])", "duplicate field `file`"},
      {R"({"file":"a.pdf","name":"A","category":"C"})", "invalid type: map, expected a sequence"},
      {R"(["a.pdf"])", "expected struct TemplateEntry"},
      {R"([{"file":"a.pdf","name":"A","category":"C"}] x)", "parse error"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_template_manifest(c.manifest);
    if (c.error) {
      // Ends the test on a wrongly accepted manifest, because the next line reads the error of a
      // failed result.
      ASSERT_FALSE(parsed.ok()) << c.manifest;
      EXPECT_NE(parsed.error().find(c.error), std::string::npos) << c.manifest << " gave " << parsed.error();
    } else {
      EXPECT_TRUE(parsed.ok()) << c.manifest << " gave " << parsed.error();
    }
  }
  // An extra key given twice is as ignored as the key itself.
  EXPECT_TRUE(parse_template_manifest(R"([{"x":1,"x":2,"file":"a","name":"b","category":"c"}])").ok());
}

TEST_F(Templates, ListsExistingTemplatesInManifestOrderWithTheirPaths) {
  // Three entries with b before a, and gone.pdf never written: two results in the order b, a show
  // that missing files are skipped and nothing is sorted.
  write(builtin() / "manifest.json",
        R"([{"file":"b.pdf","name":"B","category":"Two","path":"/somewhere/else.pdf"},
            {"file":"gone.pdf","name":"Gone","category":"One"},
            {"file":"a.pdf","name":"A","category":"One"}])");
  write(builtin() / "a.pdf", "%PDF");
  write(builtin() / "b.pdf", "%PDF");
  auto listed = list_templates(paths_);
  ASSERT_TRUE(listed.ok()) << listed.error();
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].file, "b.pdf");
  // The path comes from the resource folder, not from the manifest's "/somewhere/else.pdf".
  EXPECT_EQ((*listed)[0].path, (builtin() / "b.pdf").string());
  EXPECT_EQ((*listed)[1].name, "A");
  // The comparison is by text, so it also fixes the order of the keys. Json dumps the path so that
  // it is escaped as in the output.
  EXPECT_EQ(template_list_json({(*listed)[1]}), R"([{"file":"a.pdf","name":"A","category":"One","path":)" +
                                                    Json((builtin() / "a.pdf").string()).dump() + "}]");
  EXPECT_EQ(template_list_json({}), "[]");
}

TEST_F(Templates, ListFailures) {
  EXPECT_EQ(list_templates(paths_).error(), "template manifest: No such file or directory (os error 2)");
  // A folder of that name exists but cannot be read as a manifest. Only the prefix is checked
  // here: rfind with position 0 returns 0 exactly when the text starts with it.
  fs::create_directory(builtin() / "manifest.json");
  EXPECT_EQ(list_templates(paths_).error().rfind("template manifest: ", 0), 0u);
  fs::remove(builtin() / "manifest.json");
  write(builtin() / "manifest.json", R"([{"file":"a.pdf","name":"A"}])");
  // With the PDF present, the missing field is the one thing left to fail. Its text comes without
  // the "template manifest: " prefix.
  write(builtin() / "a.pdf", "%PDF");
  EXPECT_EQ(list_templates(paths_).error(), "missing field `category`");
}

TEST_F(Templates, UserTemplatesFolderIsMadeOnFirstUse) {
  auto dir = user_templates_dir(paths_);
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(*dir, (*paths_.app_data_dir / "templates").string());
  EXPECT_TRUE(fs::is_directory(*dir));
  // The second call meets an existing folder and must give the same path instead of an error.
  EXPECT_EQ(user_templates_dir(paths_).value(), *dir);

  AppPaths homeless = paths_;
  homeless.app_data_dir.reset();
  EXPECT_EQ(user_templates_dir(homeless).error().rfind("no app data dir: ", 0), 0u);
  EXPECT_EQ(delete_user_template(homeless, "a.pdf").error().rfind("no app data dir: ", 0), 0u);

  // A file where the folder should be is the system's refusal, without prefix.
  fs::remove_all(*paths_.app_data_dir);
  // The parent is made again so that a plain file can take the place of app_data_dir. Creating
  // "templates" below that file then fails with error 20.
  fs::create_directories(paths_.app_data_dir->parent_path());
  write(*paths_.app_data_dir, "not a folder");
  EXPECT_EQ(user_templates_dir(paths_).error(), "Not a directory (os error 20)");
}

TEST_F(Templates, DeleteTakesOnlyPlainFileNames) {
  // Refused are both kinds of slash, the empty name, the two dot names and an ASCII letter
  // followed by a colon. "1:2.pdf" passes below because a digit is no drive letter, and "C"
  // because it has no colon.
  for (const char* bad : {"a/b.pdf", "..\\b.pdf", "", ".", "..", "C:evil.pdf", "z:", "/abs.pdf"}) {
    EXPECT_EQ(delete_user_template(paths_, bad).error(), "invalid template file name") << bad;
  }
  for (const char* good : {"a.pdf", "...", ".hidden", "1:2.pdf", "C", "é:x.pdf"}) {
    EXPECT_TRUE(is_plain_template_file_name(good)) << good;
  }
  // Must come before the call to user_templates_dir, which creates the folder.
  EXPECT_FALSE(fs::exists(*paths_.app_data_dir));  // refused names touch nothing

  const fs::path folder = user_templates_dir(paths_).value();
  write(folder / "Site Plan-abc.pdf", "%PDF");
  write(base_ / "outside.pdf", "%PDF");
  EXPECT_TRUE(delete_user_template(paths_, "Site Plan-abc.pdf").ok());
  EXPECT_FALSE(fs::exists(folder / "Site Plan-abc.pdf"));
  // Deleting a file that is not there counts as success.
  EXPECT_TRUE(delete_user_template(paths_, "never-there.pdf").ok());
  EXPECT_TRUE(fs::exists(base_ / "outside.pdf"));
  fs::create_directory(folder / "a-folder.pdf");
  EXPECT_EQ(delete_user_template(paths_, "a-folder.pdf").error(), "Is a directory (os error 21)");
}

TEST(BuiltInTemplates, EveryShippedTemplateIsListed) {
  AppPaths shipped;
  shipped.resource_dir = fs::path(KORVENAST_SOURCE_DIR) / "resources";
  auto listed = list_templates(shipped);
  ASSERT_TRUE(listed.ok()) << listed.error();
  std::size_t pdfs = 0;
  for (const auto& entry : fs::directory_iterator(shipped.resource_dir / "templates")) {
    // The comparison adds 1 or 0 to the count.
    pdfs += entry.path().extension() == ".pdf";
  }
  // Entries without a file are left out of the list, so a PDF that the manifest forgets makes the
  // list shorter than the folder.
  EXPECT_EQ(listed->size(), pdfs);
  std::set<std::string> files;
  for (const auto& entry : *listed) files.insert(entry.file);
  // Checked by name, since a file renamed both on disk and in the manifest would leave the counts
  // equal.
  for (const char* relied_on : {"completion-cert.pdf", "monthly-schedule.pdf", "lookahead.pdf"}) {
    EXPECT_TRUE(files.count(relied_on)) << relied_on;
  }
}

}  // namespace
}  // namespace korvenast
