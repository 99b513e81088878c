/*
 * Stores, finds and deletes secrets in the desktop keyring through libsecret, each entry keyed by
 * a service and an account. The three functions share one schema and turn a library error into a
 * message that tells an unreachable keyring from a refusal. Their calls are synchronous and block
 * the calling thread until the keyring answers, which may include waiting for the user to unlock
 * it.
 */
#include "platform/secret_store.hpp"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <string>

#include "lib/text.hpp"

namespace korvenast::platform {
namespace {

// Entries are found by their attributes alone, whichever program wrote them.
const SecretSchema* schema() {
  // Static, because callers get a pointer to it. The entry with a null name ends the attribute
  // list.
  static const SecretSchema value = {"com.korvenast.desktop.Credential",
                                     SECRET_SCHEMA_DONT_MATCH_NAME,
                                     {
                                         {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     },
                                     0,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};
  return &value;
}

// A bus or connection failure means the keyring could not be reached at all; anything else is the keyring's refusal.
Error keyring_error(GError* error) {
  const std::string detail = error && error->message ? error->message : "the keyring did not answer";
  const bool unreachable = error && (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR ||
                                     error->domain == G_SPAWN_ERROR);
  // Frees the error, which this function takes over from its caller; detail is a copy and stays
  // valid.
  g_clear_error(&error);
  return Error{(unreachable ? "Couldn't access platform secure storage: " : "Platform secure storage failure: ") +
               detail};
}

}  // namespace

Result<std::optional<std::string>> secret_lookup(const std::string& service, const std::string& account) {
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "service", service.c_str(), "account",
                                              account.c_str(), nullptr);
  if (error) return keyring_error(error);
  // Null without an error means that no entry matches, which is a success with an empty optional
  // and not a failure.
  if (!secret) return std::optional<std::string>();
  std::string value(secret);
  // The library's own release function clears the memory before freeing it; the copy in value is
  // an ordinary string.
  secret_password_free(secret);
  // Another program may have stored bytes that are no text; they cannot be a key or a token.
  if (!is_valid_utf8(value)) return fail("Platform secure storage failure: the stored secret is not UTF-8 text");
  return std::optional<std::string>(std::move(value));
}

Result<void> secret_store(const std::string& service, const std::string& account, const std::string& secret) {
  GError* error = nullptr;
  const std::string label = service + " " + account;
  // An entry with the same service and account is replaced. The label is what keyring managers
  // display and plays no part in lookups. The attribute pairs must end with nullptr.
  secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &error,
                             "service", service.c_str(), "account", account.c_str(), nullptr);
  if (error) return keyring_error(error);
  return {};
}

Result<bool> secret_delete(const std::string& service, const std::string& account) {
  GError* error = nullptr;
  const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service", service.c_str(), "account",
                                                      account.c_str(), nullptr);
  if (error) return keyring_error(error);
  // False means that there was nothing to delete; failures have already returned above.
  return removed != FALSE;
}

}  // namespace korvenast::platform
