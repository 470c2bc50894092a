/*
 * Checks one predicate against a table of addresses: absolute http or https, with a host, a usable
 * port if one is given, and no user name or blanks.
 */
#include "platform/net/HttpAddress.h"

#include <gtest/gtest.h>

using tarvolin::platform::net::HttpAddress;

TEST(HttpAddressTests, AcceptsOnlyAbsoluteHttpAddressesWithAHostAndAGoodPort) {
  struct Case {
    const char* address;
    bool valid;
  };
  // The port cases sit on the edges of the range: 1 and 65535 pass, 0 and 65536 fail, and a colon
  // with no digits fails too. An upper-case scheme passes.
  const Case cases[] = {
      {"http://example.org", true},        {"HTTPS://example.org/a?b=c#d", true}, {"http://localhost:8080/x", true},
      {"http://coreapi.localhost:65535/", true}, {"http://127.0.0.1:1", true},     {"http://[::1]:27650/v1/", true},
      {"http://", false},                  {"http:///path", false},               {"http://:80/", false},
      {"http://host:0/", false},           {"http://host:65536/", false},         {"http://host:8a/", false},
      {"http://host:/", false},            {"http://user@host/", false},          {"http://ho st/", false},
      {"http://host/a b", false},          {"http://host/\n", false},             {"ftp://host/", false},
      {"file:///etc/passwd", false},       {"javascript:alert(1)", false},        {"example.org", false},
      {"http://.example.org/", false},     {"http://exa<mple/", false},           {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HttpAddress::IsValid(c.address), c.valid) << c.address;
}
