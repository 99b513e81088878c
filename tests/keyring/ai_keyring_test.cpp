// The AI commands with a real keyring and the loopback stand-in: credentials, the relay, key check, gateway.

#include <gtest/gtest.h>

#include <libsecret/secret.h>

#include <future>

#include "commands/ai/ai_stream.hpp"
#include "commands/ai/credentials.hpp"
#include "commands/ai/endpoints.hpp"
#include "commands/ai/gateway.hpp"
#include "commands/ai/verify_key.hpp"
#include "commands/command_table.hpp"
#include "lib/background.hpp"
#include "platform/secret_store.hpp"
#include "standin/messages_api_standin.hpp"
#include "standin/recording_app.hpp"

namespace korvenast {
namespace {

using testing::Event;
using testing::MessagesApiStandIn;
using testing::StatusAnswer;
using testing::StreamAnswer;

constexpr const char* no_entry = "No matching entry found in secure storage";

std::string stored(const char* account) {
  auto value = platform::secret_lookup("Korvenast", account);
  EXPECT_TRUE(value.ok()) << value.error();
  return value.ok() && value->has_value() ? **value : "<none>";
}

// Every test starts with neither secret stored.
class Keyring : public ::testing::Test {
 protected:
  // Deleting a missing entry succeeds with false, so this passes on a keyring without them. It is
  // a real keyring: whatever the session stores under these two names is lost when the tests run.
  void SetUp() override {
    for (const char* account : {"anthropic_api_key", "gateway_token"}) {
      ASSERT_TRUE(platform::secret_delete("Korvenast", account).ok());
    }
    set_provider_base_for_tests(standin.base_url());
  }
  void TearDown() override { set_provider_base_for_tests(""); }

  MessagesApiStandIn standin;
  testing::RecordingApp app;
};

// Trimming covers Unicode blanks at both ends, such as U+3000, U+00A0 and U+2029, while blanks
// inside the key and letters outside ASCII stay as given. All cases write the same entry, so each
// one after the first also shows a replacement.
TEST_F(Keyring, SetKeyStoresItTrimmedAndReplacesTheEarlierOne) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  sk-one  ", "sk-one"},
      {"\t\nsk-two\r\n", "sk-two"},
      {"\u3000\u00a0sk-three\u2029", "sk-three"},
      {"sk inner  blanks", "sk inner  blanks"},
      {"sk-\u00fc\u00df-\U0001F511", "sk-\u00fc\u00df-\U0001F511"},
  };
  for (const auto& [given, kept] : cases) {
    ASSERT_TRUE(ai_set_key(given).ok()) << given;
    EXPECT_EQ(stored("anthropic_api_key"), kept);
    EXPECT_TRUE(ai_key_status());
  }
}

TEST_F(Keyring, AnEmptyKeyIsRefusedAndTheStoredOneStays) {
  ASSERT_TRUE(ai_set_key("sk-kept").ok());
  // U+2003 is a blank outside ASCII, so a key made of nothing else trims to nothing as well.
  for (const std::string empty : {"", "   ", "\t\r\n", "\u2003"}) {
    const auto result = ai_set_key(empty);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Key is empty");
  }
  EXPECT_EQ(stored("anthropic_api_key"), "sk-kept");
}

// Such a key would be stored and then fail every request as a header it cannot be.
TEST_F(Keyring, AKeyWithAControlCharacterIsRefusedBeforeStoring) {
  ASSERT_TRUE(ai_set_key("sk-kept").ok());
  // The line breaks sit inside the keys because trimming would remove them at the ends. The zero
  // byte needs the explicit length 5, or the string would end before it. 0x7F is the one control
  // character here that lies above the printable ASCII range.
  for (const std::string& bad :
       {std::string("sk-one\nsk-two"), std::string(" sk-a\rb "), std::string("sk-\0x", 5), std::string("sk-\x7f")}) {
    const auto result = ai_set_key(bad);
    ASSERT_FALSE(result.ok()) << bad;
    EXPECT_EQ(result.error(), "The key holds a line break or another control character");
  }
  EXPECT_EQ(stored("anthropic_api_key"), "sk-kept");
}

// The limit counts UTF-16 units: 640 emoji are 640 code points, 1280 units and 2560 bytes of
// UTF-16, which is the figure in the error text. The plain keys below meet the same limit at 1280
// letters, so neither code points nor UTF-8 bytes can be what is counted.
TEST_F(Keyring, TheLimitIs1280Utf16Units) {
  std::string at_limit;
  for (int i = 0; i < 640; ++i) at_limit += "\U0001F600";  // two units each
  ASSERT_TRUE(ai_set_key(at_limit).ok());
  EXPECT_EQ(stored("anthropic_api_key"), at_limit);

  // One letter more makes 1281 units. The refused key must leave the stored one in place.
  const auto over = ai_set_key("k" + at_limit);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars");
  EXPECT_EQ(stored("anthropic_api_key"), at_limit);
  EXPECT_TRUE(ai_set_key(std::string(1280, 'k')).ok());
  EXPECT_FALSE(ai_set_key(std::string(1281, 'k')).ok());
}

// Both entries go through the same steps by way of function pointers. Removing a missing entry is
// an error for these commands, whereas secret_delete underneath reports it as a plain false.
TEST_F(Keyring, DeleteAndStatusOfBothEntries) {
  struct Entry {
    const char* account;
    Result<void> (*remove)();
    bool (*status)();
  };
  for (const Entry& e : {Entry{"anthropic_api_key", ai_delete_key, ai_key_status},
                         Entry{"gateway_token", gateway_logout, gateway_status}}) {
    EXPECT_FALSE(e.status()) << e.account;
    const auto missing = e.remove();
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), no_entry);

    // Stored past the commands, so status and removal are tested without relying on ai_set_key or
    // a gateway login.
    ASSERT_TRUE(platform::secret_store("Korvenast", e.account, "secret").ok());
    EXPECT_TRUE(e.status()) << e.account;
    EXPECT_TRUE(e.remove().ok());
    EXPECT_FALSE(e.status()) << e.account;
    EXPECT_EQ(stored(e.account), "<none>");
  }
}

TEST_F(Keyring, AnEntryOfAnotherServiceIsNotOurs) {
  ASSERT_TRUE(platform::secret_store("Vexlit", "anthropic_api_key", "sk-old").ok());
  EXPECT_FALSE(ai_key_status());
  // SetUp clears entries of our own service only, so this one has to be removed here or it would
  // stay in the keyring.
  ASSERT_TRUE(platform::secret_delete("Vexlit", "anthropic_api_key").ok());
}

// What another program may leave under our names: a secret that is not text reads as no key at all.
TEST_F(Keyring, AnEntryWhoseSecretIsNotTextCountsAsNoKey) {
  // Uses libsecret directly so that the content type can be chosen. The zeroed fields matter
  // because a schema's attribute list ends at the first entry without a name.
  SecretSchema schema{};  // every field zero, the reserved ones too
  schema.name = "org.example.Other";
  schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
  schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
  schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_TRUE(service) << error->message;
  GHashTable* attributes =
      secret_attributes_build(&schema, "service", "Korvenast", "account", "anthropic_api_key", nullptr);
  // The byte 0xFE never occurs in UTF-8, so these three bytes can't be read as text.
  SecretValue* value = secret_value_new("\x01\xFE\x02", 3, "application/octet-stream");
  const gboolean stored_ok =
      secret_service_store_sync(service, &schema, attributes, SECRET_COLLECTION_DEFAULT, "odd", value, nullptr, &error);
  // Released before the assertion, because a failing ASSERT returns from the test at once and
  // would skip the clean-up.
  secret_value_unref(value);
  g_hash_table_unref(attributes);
  g_object_unref(service);
  ASSERT_TRUE(stored_ok) << error->message;

  // Status, message and key check all treat the entry as absent, yet deleting it succeeds, so a
  // user can still get rid of it.
  EXPECT_FALSE(ai_key_status());
  EXPECT_EQ(ai_message(app, app.ai(), "odd", Json::object(), std::nullopt).error(), "no_api_key");
  EXPECT_EQ(ai_verify_key(std::nullopt).error(), "No API key saved");
  EXPECT_TRUE(ai_delete_key().ok());
}

// The commands through the router, as the page calls them.
class ThroughTheRouter : public Keyring {
 protected:
  CommandReply call(const std::string& name, Json args) { return send(name, std::move(args), {}); }
  // Makes an asynchronous command look like a plain call: the sink puts the reply into the
  // promise, from whichever thread delivers it, and get() blocks until then. The sink only refers
  // to the local promise, so this function has to wait for the reply before it returns.
  CommandReply send(const std::string& name, RequestBody args, const HeaderMap& headers) {
    std::promise<CommandReply> promise;
    struct Sink final : ReplySink {
      explicit Sink(std::promise<CommandReply>& p) : p(p) {}
      void deliver(CommandReply reply) override { p.set_value(std::move(reply)); }
      std::promise<CommandReply>& p;
    };
    CommandRequest request;
    request.name = name;
    request.body = std::move(args);
    request.headers = headers;
    request.window = "main";
    request.app = &app;
    request.reply = std::make_shared<ReplyHandle>(std::make_unique<Sink>(promise));
    auto future = promise.get_future();
    // An EXPECT, because gtest's ASSERT macros can't be used in a function that returns a value.
    EXPECT_TRUE(dispatch_command(program_commands(), background, std::move(request))) << name;
    return future.get();
  }
  // Flattens a reply into one comparable string: a value becomes compact JSON, so a command
  // without a result reads "null", and a failure gets the prefix "error:". Any third kind of reply
  // would make std::get throw and fail the test.
  static std::string text(const CommandReply& reply) {
    if (auto* v = std::get_if<ReplyValue>(&reply)) return v->value.dump();
    return "error:" + std::get<Error>(reply).text;
  }

  BackgroundWork background;
};

TEST_F(ThroughTheRouter, AStreamedAnswerReachesThePageAsItsEvents) {
  EXPECT_EQ(text(call("ai_key_status", Json::object())), "false");
  // Without a key the command itself fails, so the page hears of it in the reply and not through
  // an event.
  EXPECT_EQ(text(call("ai_message", {{"requestId", "q1"}, {"payload", {{"stream", true}}}})), "error:no_api_key");
  EXPECT_EQ(text(call("ai_set_key", {{"key", " sk-standin-key\n"}})), "null");
  EXPECT_EQ(text(call("ai_key_status", Json::object())), "true");

  // The keys are deliberately out of order here, with a nested object, a fraction and a letter
  // outside ASCII, to pin down exactly how the body is written out.
  const Json payload = {{"stream", true},
                        {"model", "claude-x"},
                        {"max_tokens", 64},
                        {"z", {{"b", 1.5}, {"a", "\u00e9"}}},
                        {"messages", {{{"role", "user"}, {"content", "hi"}}}}};
  EXPECT_EQ(text(call("ai_message", {{"requestId", "q1"}, {"payload", payload}, {"gatewayUrl", nullptr}})), "null");
  std::vector<Event> expected;
  for (const auto& data : testing::answer_events(standin.answer_text)) expected.push_back({"ai-data:q1", data});
  expected.push_back({"ai-done:q1", nullptr});
  EXPECT_EQ(app.finished("q1"), expected);

  const auto sent = standin.requests().at(0);
  EXPECT_EQ(sent.path, "/v1/messages");
  // The key was given as " sk-standin-key\n"; the header carries it trimmed.
  EXPECT_EQ(sent.header("x-api-key"), "sk-standin-key");
  // Object keys come out sorted at both levels, and the accented letter is sent as UTF-8, not as
  // an escape.
  EXPECT_EQ(
      sent.body,
      "{\"max_tokens\":64,\"messages\":[{\"content\":\"hi\",\"role\":\"user\"}],\"model\":\"claude-x\",\"stream\":true,"
      "\"z\":{\"a\":\"\u00e9\",\"b\":1.5}}");
  // Cancelling a request that has finished, even twice, is no error, so the page needn't know
  // whether it came too late.
  EXPECT_EQ(text(call("ai_cancel", {{"requestId", "q1"}})), "null");
  EXPECT_EQ(text(call("ai_cancel", {{"requestId", "q1"}})), "null");
}

// A large request's arguments come in pieces; the relay sends the same body as for arguments sent whole.
TEST_F(ThroughTheRouter, ArgumentsSentInPiecesAreSentAsOneRequest) {
  ASSERT_TRUE(ai_set_key(standin.api_key).ok());
  const std::string args =
      R"({"requestId":"u1","gatewayUrl":null,"payload":{"stream":true,"model":"m","messages":[{"role":"user","content":"hé"}]}})";
  // Sends the bytes from `from` up to but not including `to` as a raw body. The headers name the
  // upload and the position of its first byte.
  const auto piece = [&](const std::string& id, std::size_t from, std::size_t to) {
    HeaderMap headers;
    headers.add("x-request", id);
    headers.add("x-offset", std::to_string(from));
    return text(send("ai_upload_chunk", Bytes(args.begin() + from, args.begin() + to), headers));
  };
  // The é is cut between two pieces.
  const std::size_t cut = args.find("\xC3") + 1;
  EXPECT_EQ(text(call("ai_upload_begin", Json{{"requestId", "u1"}})), "null");
  // Neither piece is valid UTF-8 alone: the first ends in 0xC3 and the second starts with 0xA9.
  // The bytes therefore have to be joined before they are read as text.
  EXPECT_EQ(piece("u1", 0, cut), "null");
  EXPECT_EQ(piece("u1", cut, args.size()), "null");
  EXPECT_EQ(text(call("ai_message_uploaded", Json{{"requestId", "u1"}})), "null");
  EXPECT_EQ(app.finished("u1").back(), (Event{"ai-done:u1", nullptr}));
  EXPECT_EQ(standin.requests().at(0).body,
            R"({"messages":[{"content":"hé","role":"user"}],"model":"m","stream":true})");
  // Taken once.
  EXPECT_EQ(text(call("ai_message_uploaded", Json{{"requestId", "u1"}})), "error:no request body u1 is being sent");

  // A piece out of order, a body given up and arguments that are not ai_message's go nowhere.
  EXPECT_EQ(text(call("ai_upload_begin", Json{{"requestId", "u2"}})), "null");
  EXPECT_EQ(piece("u2", 0, 4), "null");
  // Four bytes have arrived, so 4 is the only offset accepted next. The wrong piece also ends the
  // upload, which is why the right offset on the following line finds nothing to add to.
  EXPECT_EQ(piece("u2", 5, 9), "error:piece at byte 5 where byte 4 was next");
  EXPECT_EQ(piece("u2", 4, 9), "error:no request body u2 is being sent");
  EXPECT_EQ(text(call("ai_upload_begin", Json{{"requestId", "u3"}})), "null");
  EXPECT_EQ(piece("u3", 0, 4), "null");
  // Cancelling works on an upload that hasn't become a request yet and discards what has arrived.
  EXPECT_EQ(text(call("ai_cancel", {{"requestId", "u3"}})), "null");
  EXPECT_EQ(text(call("ai_message_uploaded", Json{{"requestId", "u3"}})), "error:no request body u3 is being sent");
  EXPECT_EQ(text(call("ai_upload_begin", Json{{"requestId", "u4"}})), "null");
  // The first 20 bytes end just after the g of "gatewayUrl", in the middle of a string. The pieces
  // are accepted unread, and the fault shows only when the whole body is parsed.
  EXPECT_EQ(piece("u4", 0, 20), "null");
  EXPECT_EQ(text(call("ai_message_uploaded", Json{{"requestId", "u4"}})),
            "error:invalid args: the request body is not valid JSON");
  EXPECT_EQ(text(call("ai_upload_chunk", Json::object())), "error:missing x-request header");
  // The one request is u1's; none of the failed uploads got as far as the network.
  EXPECT_EQ(standin.requests().size(), 1u);
}

TEST_F(ThroughTheRouter, CancelStopsAStalledRequest) {
  ASSERT_TRUE(ai_set_key(standin.api_key).ok());
  standin.script("/v1/messages", StreamAnswer{{"data: partial\n"}, StreamAnswer::End::stall});
  EXPECT_EQ(text(call("ai_message", {{"requestId", "s1"}, {"payload", {{"stream", true}}}})), "null");
  // Waiting for the first piece of data makes sure the cancel hits a stream under way and not a
  // request still to be sent.
  ASSERT_TRUE(app.wait_for("ai-data:s1"));
  EXPECT_EQ(text(call("ai_cancel", {{"requestId", "s1"}})), "null");
  standin.release_stalls();
  // Gives an event wrongly sent after the cancel time to arrive; without the pause the check below
  // could pass too early. A cancelled request ends silently, with neither a done nor an error
  // event.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(app.events(), (std::vector<Event>{{"ai-data:s1", "partial"}}));
}

TEST_F(ThroughTheRouter, GatewayModeSendsTheTokenToTheTrimmedAddress) {
  EXPECT_EQ(
      text(call("ai_message", {{"requestId", "g0"}, {"payload", Json::object()}, {"gatewayUrl", standin.base_url()}})),
      "error:no_gateway_token");
  ASSERT_TRUE(gateway_token_entry().store(standin.gateway_token).ok());
  int n = 0;
  // The address with no slash, one or three must lead to the same target, which the loop over the
  // recorded requests checks.
  for (const std::string suffix : {"", "/", "///"}) {
    const std::string id = "g" + std::to_string(++n);
    EXPECT_EQ(
        text(call("ai_message",
                  {{"requestId", id}, {"payload", {{"stream", true}}}, {"gatewayUrl", standin.base_url() + suffix}})),
        "null");
    EXPECT_EQ(app.finished(id).back(), (Event{"ai-done:" + id, nullptr})) << suffix;
  }
  for (const auto& sent : standin.requests()) {
    EXPECT_EQ(sent.target, "/api/vexlit/ai/messages");
    EXPECT_EQ(sent.header("authorization"), "Bearer " + standin.gateway_token);
    EXPECT_FALSE(sent.has_header("x-api-key"));
    EXPECT_EQ(sent.header("anthropic-version"), "2023-06-01");
  }

  EXPECT_EQ(text(call("ai_message", {{"requestId", "empty"}, {"payload", Json::object()}, {"gatewayUrl", ""}})),
            "null");
  // Here the command succeeds and the failure follows as its only event. Status 0 says that no
  // HTTP answer was received.
  const auto events = app.finished("empty");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload["status"], 0);
}

TEST_F(ThroughTheRouter, AStoredKeyWithALineBreakIsNeverSent) {
  // Written straight into the keyring, because ai_set_key refuses such a key. The line break would
  // otherwise let the text after it pass as a header of its own.
  ASSERT_TRUE(platform::secret_store("Korvenast", "anthropic_api_key", "sk-a\r\nx-injected: 1").ok());
  EXPECT_EQ(text(call("ai_message", {{"requestId", "crlf"}, {"payload", Json::object()}})), "null");
  // The relay reports the refused header through an event, while the key check below returns it as
  // its own error. Either way nothing is sent.
  EXPECT_EQ(app.finished("crlf"), (std::vector<Event>{{"ai-err:crlf", {{"status", 0}, {"body", "builder error"}}}}));
  EXPECT_EQ(text(call("ai_verify_key", Json::object())), "error:Network error: builder error");
  EXPECT_TRUE(standin.requests().empty());
}

TEST_F(ThroughTheRouter, VerifyKeyOutcomes) {
  EXPECT_EQ(text(call("ai_verify_key", Json::object())), "error:No API key saved");
  EXPECT_TRUE(standin.requests().empty());

  ASSERT_TRUE(ai_set_key(standin.api_key).ok());
  // A null model falls back to the default one named in the expected body. The check is a real but
  // minimal request, limited to one token of output.
  EXPECT_EQ(text(call("ai_verify_key", {{"model", nullptr}})), "true");
  EXPECT_EQ(standin.requests().at(0).body,
            R"({"max_tokens":1,"messages":[{"content":"ping","role":"user"}],"model":"claude-haiku-4-5-20251001"})");
  EXPECT_EQ(standin.requests().at(0).header("x-api-key"), standin.api_key);
  EXPECT_EQ(text(call("ai_verify_key", {{"model", "claude-opus-x"}})), "true");
  EXPECT_EQ(nlohmann::json::parse(standin.requests().at(1).body)["model"], "claude-opus-x");
  EXPECT_EQ(text(call("ai_verify_key", {{"model", ""}})), "error:API returned 400");

  // Only 200 proves the key good: even 201, a success in HTTP terms, is reported as an error. 401
  // alone is worded as an invalid key, so an overloaded or failing service isn't blamed on the
  // user.
  const std::vector<std::pair<int, std::string>> statuses = {{401, "error:Invalid API key"},
                                                             {429, "error:API returned 429"},
                                                             {529, "error:API returned 529"},
                                                             {500, "error:API returned 500"},
                                                             {201, "error:API returned 201"}};
  for (const auto& [status, reply] : statuses) {
    standin.script("/v1/messages", StatusAnswer{status, status == 201 ? "{}" : testing::error_body(status)});
    EXPECT_EQ(text(call("ai_verify_key", Json::object())), reply);
  }

  ASSERT_TRUE(ai_set_key("sk-wrong").ok());
  EXPECT_EQ(text(call("ai_verify_key", Json::object())), "error:Invalid API key");
  // Nothing is expected to listen on port 1, so the connection itself fails. Only the start of the
  // message is compared, because the rest depends on the address and the system.
  set_provider_base_for_tests("http://127.0.0.1:1");
  EXPECT_TRUE(
      text(call("ai_verify_key", Json::object())).starts_with("error:Network error: error sending request for url ("));
}

TEST_F(ThroughTheRouter, GatewayLoginStoresTheTokenAndNamesTheCanonicalAddress) {
  // The address is given with a trailing slash, and the canonical one in the reply comes back
  // without it.
  const Json login = {{"url", standin.base_url() + "/"},
                      {"username", standin.username},
                      {"password", standin.password},
                      {"deviceName", "Site tablet"}};
  // The reply names the user and the address but leaves out the token, which is looked for in the
  // keyring instead.
  EXPECT_EQ(text(call("gateway_login", login)),
            Json({{"user", {{"name", "Dana"}}}, {"canonicalUrl", standin.base_url()}}).dump());
  EXPECT_EQ(stored("gateway_token"), standin.gateway_token);
  EXPECT_EQ(text(call("gateway_status", Json::object())), "true");
  const auto sent = standin.requests().at(0);
  EXPECT_EQ(sent.target, "/api/vexlit/auth/device-token");
  EXPECT_EQ(sent.body,
            Json({{"deviceName", "Site tablet"}, {"password", standin.password}, {"username", "dana"}}).dump());
  EXPECT_EQ(sent.header("content-type"), "application/json");
  // Signing in is what obtains the token, so there is none to send yet.
  EXPECT_FALSE(sent.has_header("authorization"));
  EXPECT_FALSE(sent.has_header("anthropic-version"));

  EXPECT_EQ(text(call("gateway_logout", Json::object())), "null");
  EXPECT_EQ(text(call("gateway_status", Json::object())), "false");
}

TEST_F(ThroughTheRouter, GatewayLoginAfterARedirectToAnotherHost) {
  MessagesApiStandIn second;
  // A 307 obliges the client to repeat the same method and body, so the sign-in arrives at the
  // second host still as a POST. The canonical address is then taken from where the request ended
  // up, not from where it was first sent.
  standin.script("/api/vexlit/auth/device-token",
                 StatusAnswer{307, "", {{"Location", second.base_url("localhost") + "/api/vexlit/auth/device-token"}}});
  const Json login = {
      {"url", standin.base_url()}, {"username", second.username}, {"password", second.password}, {"deviceName", "d"}};
  EXPECT_EQ(text(call("gateway_login", login)),
            Json({{"user", {{"name", "Dana"}}}, {"canonicalUrl", second.base_url("localhost")}}).dump());
  EXPECT_EQ(second.requests().at(0).method, "POST");
}

TEST_F(ThroughTheRouter, GatewayLoginFailures) {
  ASSERT_TRUE(gateway_token_entry().store("earlier-token").ok());
  struct Case {
    const char* what;
    std::optional<StatusAnswer> answer;
    std::string reply;
  };
  // Success must be the JSON value true: neither "true" nor 1 will do, and an error status
  // overrules it. A failed sign-in shows the gateway's own error text if there is one, else
  // "Sign-in failed". After a success the token still has to be a string that can go into a
  // header.
  const std::vector<Case> cases = {
      {"wrong password (the stand-in's own 401)", std::nullopt, "error:Invalid username or password"},
      {"401 without error", StatusAnswer{401, R"({"success":false})"}, "error:Sign-in failed"},
      {"success as a string", StatusAnswer{200, R"({"success":"true","token":"t"})"}, "error:Sign-in failed"},
      {"success as a number, with error", StatusAnswer{200, R"({"success":1,"token":"t","error":"Nope"})"},
       "error:Nope"},
      {"no token", StatusAnswer{200, R"({"success":true,"user":{}})"}, "error:Malformed gateway response"},
      {"numeric token", StatusAnswer{200, R"({"success":true,"token":42})"}, "error:Malformed gateway response"},
      {"a token with a line break", StatusAnswer{200, R"({"success":true,"token":"t1\nX-Other: 1"})"},
       "error:Malformed gateway response: the token is empty or holds a control character"},
      {"success on an error status", StatusAnswer{500, R"({"success":true,"token":"t"})"}, "error:Sign-in failed"},
      {"an HTML page", StatusAnswer{502, "<html>Bad gateway</html>", {}, "text/html"},
       "error:error decoding response body: not valid JSON"},
  };
  for (const auto& c : cases) {
    if (c.answer) standin.script("/api/vexlit/auth/device-token", *c.answer);
    const Json login = {{"url", standin.base_url()}, {"username", "dana"}, {"password", "wrong"}, {"deviceName", "d"}};
    EXPECT_EQ(text(call("gateway_login", login)), c.reply) << c.what;
  }
  // None of the failures may cost the user the token from an earlier sign-in.
  EXPECT_EQ(stored("gateway_token"), "earlier-token");

  const Json unreachable = {{"url", "http://127.0.0.1:1"}, {"username", "u"}, {"password", "p"}, {"deviceName", "d"}};
  EXPECT_TRUE(
      text(call("gateway_login", unreachable)).starts_with("error:Could not reach the gateway: error sending request"));
  // Plain http gets as far as connecting for the loopback address above, but for any other host it
  // is refused while the request is being built, before the password could leave the machine.
  const Json plain = {{"url", "http://gateway.example.com"}, {"username", "u"}, {"password", "p"}, {"deviceName", "d"}};
  EXPECT_EQ(text(call("gateway_login", plain)),
            "error:Could not reach the gateway: builder error for url "
            "(http://gateway.example.com/api/vexlit/auth/device-token): only https addresses are allowed");
}

TEST_F(ThroughTheRouter, GatewayMeOutcomes) {
  // Without a token the command stops before contacting the gateway.
  EXPECT_EQ(text(call("gateway_me", {{"url", standin.base_url()}})), "error:no_gateway_token");
  EXPECT_TRUE(standin.requests().empty());

  ASSERT_TRUE(gateway_token_entry().store(standin.gateway_token).ok());
  EXPECT_EQ(text(call("gateway_me", {{"url", standin.base_url() + "//"}})), R"({"name":"Dana"})");
  const auto sent = standin.requests().at(0);
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.target, "/api/vexlit/auth/me");
  EXPECT_EQ(sent.header("authorization"), "Bearer " + standin.gateway_token);

  // Only 401 reads as "rejected"; other error statuses get the "network:" prefix, so the page can
  // tell a dead token from a gateway in trouble. 599 has no standard reason phrase, hence the
  // placeholder. Valid JSON without a user gives null, and a body that isn't JSON is an error.
  const std::vector<std::pair<StatusAnswer, std::string>> cases = {
      {StatusAnswer{401, "{}"}, "error:rejected"},
      {StatusAnswer{403, "{}"}, "error:network:http 403 Forbidden"},
      {StatusAnswer{404, "nope", {}, "text/plain"}, "error:network:http 404 Not Found"},
      {StatusAnswer{599, "{}"}, "error:network:http 599 <unknown status code>"},
      {StatusAnswer{200, R"({"other":1})"}, "null"},
      {StatusAnswer{200, "[1]"}, "null"},
      {StatusAnswer{200, "not json"}, "error:error decoding response body: not valid JSON"},
  };
  for (const auto& [answer, reply] : cases) {
    standin.script("/api/vexlit/auth/me", answer);
    EXPECT_EQ(text(call("gateway_me", {{"url", standin.base_url()}})), reply);
  }
  EXPECT_TRUE(
      text(call("gateway_me", {{"url", "http://127.0.0.1:1"}})).starts_with("error:network:error sending request"));
  // Even the 401 leaves the token stored; only signing out removes it.
  EXPECT_EQ(stored("gateway_token"), standin.gateway_token);
}

// Run with no bus to reach: every command says so, and the status commands answer false.
TEST(NoKeyring, CommandsReportTheUnreachableStore) {
  // A plain TEST, since the fixture's SetUp asserts on keyring deletions that can't succeed here.
  // These checks therefore need a run of their own, apart from the tests that use a keyring.
  const std::string unreachable = "Couldn't access platform secure storage: ";
  const auto set = ai_set_key("sk-x");
  ASSERT_FALSE(set.ok());
  EXPECT_TRUE(set.error().starts_with(unreachable)) << set.error();
  const auto removed = gateway_logout();
  ASSERT_FALSE(removed.ok());
  EXPECT_TRUE(removed.error().starts_with(unreachable)) << removed.error();
  // A status is a bare bool with no room for an error, so an unreachable keyring looks the same as
  // a missing entry. The message and key check commands below answer in the same way.
  EXPECT_FALSE(ai_key_status());
  EXPECT_FALSE(gateway_status());
  testing::RecordingApp app;
  const auto message = ai_message(app, app.ai(), "r", Json::object(), std::nullopt);
  ASSERT_FALSE(message.ok());
  EXPECT_EQ(message.error(), "no_api_key");
  EXPECT_EQ(ai_verify_key(std::nullopt).error(), "No API key saved");
}

}  // namespace
}  // namespace korvenast
