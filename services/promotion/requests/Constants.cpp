/*
 * Looks up the sub-domain and test port of a service path in one constant table; both lookups
 * share a linear search and give an empty string when the path is absent.
 */
#include "services/promotion/requests/Constants.h"

#include <array>
#include <string_view>

namespace tarvolin::services::promotion {

namespace {

// The path is a string_view so that == compares characters, not pointers.
struct Endpoint {
  std::string_view path;
  const char* subDomain;
  const char* testPort;
};

// The size must match the rows: a spare entry would have an empty path, which an empty argument
// would match, and null pointers in the other fields.
constexpr std::array<Endpoint, 8> kEndpoints{{
    {Constants::LinkAvailableServices, Constants::DomenPartCoreApi, Constants::TestPortCoreApi},
    {Constants::LinkGetTeasersService, Constants::DomenPartTeasersService, Constants::TestPortTeasersService},
    {Constants::LinkRegisterUserTeaserCache, Constants::DomenPartCoreApi, Constants::TestPortCoreApi},
    {Constants::LinkGetRateService, Constants::DomenPartRateService, Constants::TestPortRateService},
    {Constants::LinkGetUpdateService, Constants::DomenPartUpdateService, Constants::TestPortUpdateService},
    {Constants::LinkGetSystemService, Constants::DomenPartSystemService, Constants::TestPortSystemService},
    {Constants::LinkRegisterUserCache, Constants::DomenPartCoreApi, Constants::TestPortCoreApi},
    {Constants::LinkRegisterVote, Constants::DomenPartRateService, Constants::TestPortRateService},
}};

const Endpoint* FindEndpoint(const std::string& path) {
  // The whole text must match: "v1/GetTeasers/" is found, "v1/GetTeasers" without the last slash
  // is not.
  for (const auto& endpoint : kEndpoints)
    if (endpoint.path == path) return &endpoint;
  return nullptr;
}

}  // namespace

std::string Constants::SubDomainOf(const std::string& path) {
  const auto* endpoint = FindEndpoint(path);
  return endpoint ? endpoint->subDomain : "";
}

std::string Constants::TestPortOf(const std::string& path) {
  const auto* endpoint = FindEndpoint(path);
  return endpoint ? endpoint->testPort : "";
}

}  // namespace tarvolin::services::promotion
