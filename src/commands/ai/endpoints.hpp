#pragma once
// Where the AI requests may go. Linked from one of two builds of endpoints.cpp: the program's, with the provider's
// address compiled in and https only, or the test build's, which may aim at a loopback stand-in.

#include <string>
#include <string_view>

namespace korvenast {

// The provider's Messages endpoint: its base address followed by "/v1/messages". The test build takes the base
// from KORVENAST_AI_PROVIDER_BASE when that is set and no test has set one.
std::string provider_messages_url();

// Whether an address of this scheme and host may be asked: https always; plain http only to a loopback host, and
// only in the test build.
bool address_allowed(std::string_view scheme, std::string_view host);

#ifdef KORVENAST_AI_TEST_ENDPOINTS
// Aims the provider's endpoint at a stand-in ("http://127.0.0.1:port"); test build only.
void set_provider_base_for_tests(std::string base);
#endif

}  // namespace korvenast
