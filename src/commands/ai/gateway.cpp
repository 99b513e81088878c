/*
 * Signs in at a gateway with a device name and password, and later asks the gateway whose token it
 * holds. The keyring entry from gateway_token_entry is the only link between the two calls:
 * gateway_login writes it and gateway_me reads it, so gateway_me fails before touching the network
 * when nothing is stored. Both send through http_fetch and return failures as text.
 */
#include "commands/ai/gateway.hpp"

#include "commands/ai/ai_stream.hpp"
#include "commands/ai/credentials.hpp"
#include "commands/ai/http_client.hpp"

namespace korvenast {
namespace {

// The false argument turns off exceptions: bad input gives a discarded value, which becomes an
// ordinary failure here.
Result<Json> parse_body(const std::string& body) {
  Json value = Json::parse(body, nullptr, false);
  if (value.is_discarded()) return fail(decoding_error_text("not valid JSON"));
  return value;
}

bool is_success(long status) { return status >= 200 && status <= 299; }

}  // namespace

Result<Json> gateway_login(const std::string& url, const std::string& username, const std::string& password,
                           const std::string& device_name) {
  HttpRequest request;
  request.url = endpoint_url(url, "/api/vexlit/auth/device-token");
  request.headers = {{"content-type", "application/json"}};
  request.body = Json{{"deviceName", device_name}, {"password", password}, {"username", username}}.dump();

  const HttpResponse response = http_fetch(request);
  // No head means that no final response arrived; a head together with a failure means that the
  // body broke off, so it must not be parsed.
  if (!response.head) return fail("Could not reach the gateway: " + response.failure.value_or("no response"));
  if (response.failure) return fail(*response.failure);
  auto answer = parse_body(response.body);
  if (!answer) return std::move(answer).take_error();
  const Json& body = *answer;

  // Needs the JSON boolean true: a missing "success", the string "true" or the number 1 all count
  // as refused. The object check comes first because value() throws on other JSON types.
  const bool signed_in = is_success(response.head->status) && body.is_object() && body.value("success", Json()) == true;
  if (!signed_in) {
    if (body.is_object() && body.contains("error") && body["error"].is_string())
      return fail(body["error"].get<std::string>());
    return fail("Sign-in failed");
  }
  if (!body.contains("token") || !body["token"].is_string()) return fail("Malformed gateway response");
  const std::string token = trim_unicode_whitespace(body["token"].get<std::string>());
  // A control character must not reach the keyring: gateway_me puts the token in a header, where
  // http_send would refuse it.
  if (token.empty() || has_control_character(token)) {
    return fail("Malformed gateway response: the token is empty or holds a control character");
  }
  if (auto stored = gateway_token_entry().store(token); !stored) {
    return std::move(stored).take_error();
  }
  // The address comes from the final response, so after a redirect it names the host that
  // answered, not the one typed in.
  return Json{{"user", body.value("user", Json())},
              {"canonicalUrl", canonical_origin(response.head->url).value_or(response.head->url)}};
}

Result<Json> gateway_me(const std::string& url) {
  auto token = gateway_token_entry().read();
  if (!token) return fail("no_gateway_token");

  HttpRequest request;
  request.method = "GET";
  request.url = endpoint_url(url, "/api/vexlit/auth/me");
  request.credential = HttpHeader{"authorization", "Bearer " + std::move(*token)};

  const HttpResponse response = http_fetch(request);
  if (!response.head) return fail("network:" + response.failure.value_or("no response"));
  const long status = response.head->status;
  // The status is judged before response.failure, so a 401 counts as a rejected token even when
  // its body broke off.
  if (status == 401) return fail("rejected");
  if (!is_success(status))
    return fail("network:http " + std::to_string(status) + " " + std::string(reason_phrase(status)));
  if (response.failure) return fail(*response.failure);
  auto body = parse_body(response.body);
  if (!body) return std::move(body).take_error();
  return body->is_object() ? body->value("user", Json()) : Json();
}

}  // namespace korvenast
