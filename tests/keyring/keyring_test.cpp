// Runs under tests/run_with_keyring.sh: a real gnome-keyring on a private session bus.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include "../unit/temp_folder.hpp"
#include "commands/migration.hpp"
#include "platform/secret_store.hpp"

namespace korvenast {
namespace {

using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

// A failed keyring call and a missing entry both come back as nullopt, but the failure also marks
// the test failed, so a comparison with nullopt cannot hide it.
std::optional<std::string> lookup(const std::string& service, const std::string& account) {
  auto found = platform::secret_lookup(service, account);
  EXPECT_TRUE(found.ok()) << found.error();
  return found.ok() ? *found : std::nullopt;
}

// What another program wrote under its own schema name, with the same attributes.
void store_as_other_program(const char* service, const char* account, const char* secret) {
  // With SECRET_SCHEMA_NONE libsecret stores the schema name beside the attributes and matches on
  // it, so reading such an entry back through lookup works only if secret_lookup does not insist
  // on a schema name of its own.
  static const SecretSchema schema = {"com.vx.vexlit.Credential",
                                      SECRET_SCHEMA_NONE,
                                      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  GError* error = nullptr;
  // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
  // calling test goes on. The last nullptr ends the attribute list.
  ASSERT_TRUE(secret_password_store_sync(&schema, SECRET_COLLECTION_DEFAULT, "legacy", secret, nullptr, &error,
                                         "service", service, "account", account, nullptr))
      << (error ? error->message : "");
}

TEST(Keyring, StoresReplacesAndDeletes) {
  // Needs a keyring without this entry; the delete below leaves it that way again.
  EXPECT_EQ(lookup("Korvenast", "test_account"), std::nullopt);
  ASSERT_TRUE(platform::secret_store("Korvenast", "test_account", "sk-one").ok());
  ASSERT_TRUE(platform::secret_store("Korvenast", "test_account", "sk-two").ok());
  EXPECT_EQ(lookup("Korvenast", "test_account"), "sk-two");
  // A change to either half of the {service, account} pair must miss.
  EXPECT_EQ(lookup("Korvenast", "other_account"), std::nullopt);
  EXPECT_EQ(lookup("Vexlit", "test_account"), std::nullopt);
  auto removed = platform::secret_delete("Korvenast", "test_account");
  ASSERT_TRUE(removed.ok());
  EXPECT_TRUE(*removed);
  // Deleting an absent entry is a success holding false, not an error.
  EXPECT_FALSE(platform::secret_delete("Korvenast", "test_account").value());
  EXPECT_EQ(lookup("Korvenast", "test_account"), std::nullopt);
}

TEST(Keyring, MigrationCopiesThePredecessorsSecrets) {
  TempFolder dir;
  // The old folder sits beside the new one, since the migration is given only the new folder's
  // path.
  fs::create_directories(dir / "com.vx.vexlit");
  write_text(dir / "com.vx.vexlit" / "settings.json", "{}");
  store_as_other_program("Vexlit", "gateway_token", "token-1");
  // Differs from the predecessor's "token-1", so the lookup after the migration shows that an
  // existing secret is overwritten.
  ASSERT_TRUE(platform::secret_store("Korvenast", "gateway_token", "stale").ok());
  ASSERT_TRUE(platform::secret_store("Korvenast", "anthropic_api_key", "kept").ok());

  migrate_legacy_app_data(dir / "com.korvenast.desktop", system_keyring());
  EXPECT_TRUE(fs::exists(dir / "com.korvenast.desktop" / "settings.json"));
  EXPECT_EQ(lookup("Korvenast", "gateway_token"), "token-1");
  EXPECT_EQ(lookup("Korvenast", "anthropic_api_key"), "kept");  // no predecessor key: left alone
  // The migration copies: the predecessor keeps its own entry.
  EXPECT_EQ(lookup("Vexlit", "gateway_token"), "token-1");

  // A second start copies nothing.
  store_as_other_program("Vexlit", "anthropic_api_key", "sk-late");
  // The predecessor now has this key too, so a repeated copy would turn "kept" into "sk-late".
  migrate_legacy_app_data(dir / "com.korvenast.desktop", system_keyring());
  EXPECT_EQ(lookup("Korvenast", "anthropic_api_key"), "kept");
}

}  // namespace
}  // namespace korvenast
