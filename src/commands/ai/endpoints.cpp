/*
 * Decides where the assistant's requests go and which addresses may be asked. In the test build
 * the provider's base comes from the setter first, then from the environment, then from the
 * constant; otherwise the constant is used alone.
 */
#include "commands/ai/endpoints.hpp"

#include <cstdlib>
#include <mutex>

namespace korvenast {
namespace {

constexpr std::string_view provider_base = "https://api.anthropic.com";

#ifdef KORVENAST_AI_TEST_ENDPOINTS
std::mutex test_base_mutex;
std::string test_base;

// Compares the whole host, so a longer name that merely starts with "localhost" fails; the IPv6
// form needs its brackets.
bool is_loopback(std::string_view host) { return host == "localhost" || host == "127.0.0.1" || host == "[::1]"; }
#endif

}  // namespace

std::string provider_messages_url() {
#ifdef KORVENAST_AI_TEST_ENDPOINTS
  std::lock_guard lock(test_base_mutex);
  if (!test_base.empty()) return test_base + "/v1/messages";
  // The end-to-end tests start the program against a stand-in of the provider.
  if (const char* base = std::getenv("KORVENAST_AI_PROVIDER_BASE"); base && *base) {
    return std::string(base) + "/v1/messages";
  }
#endif
  return std::string(provider_base) + "/v1/messages";
}

bool address_allowed(std::string_view scheme, std::string_view host) {
  if (scheme == "https") return true;
#ifdef KORVENAST_AI_TEST_ENDPOINTS
  if (scheme == "http") return is_loopback(host);
#else
  (void)host;
#endif
  return false;
}

#ifdef KORVENAST_AI_TEST_ENDPOINTS
void set_provider_base_for_tests(std::string base) {
  std::lock_guard lock(test_base_mutex);
  test_base = std::move(base);
}
#endif

}  // namespace korvenast
