/*
 * FromLocalSettings cleans the stored strings once; ServiceUrl and SoapAction then join the
 * current fields with fixed suffixes at each call.
 */
#include "foundation/logging/LoggingServiceSettings.h"

#include "platform/storage/ApplicationData.h"

namespace tarvolin::foundation::logging {

namespace {
// All-whitespace input comes back empty, so a blank address leaves delivery off.
std::string Trimmed(const std::string& value) {
  auto first = value.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  auto last = value.find_last_not_of(" \t\r\n");
  return value.substr(first, last - first + 1);
}
}  // namespace

std::string LoggingServiceSettings::ServiceUrl() const {
  std::string base = Address;
  if (base.rfind("http://", 0) != 0 && base.rfind("https://", 0) != 0) base = "http://" + base;
  while (base.ends_with('/')) base.pop_back();
  return base + ServicePath;
}

std::string LoggingServiceSettings::SoapAction() const {
  // No separator is added here, so ServiceNamespace must already end in a slash.
  return "\"" + ServiceNamespace + "ILoggingService/SaveExceptionPart\"";
}

LoggingServiceSettings LoggingServiceSettings::FromLocalSettings() {
  LoggingServiceSettings settings;
  auto& values = platform::storage::ApplicationData::Current()->LocalSettings()->Values();
  auto read = [&](const char* key) {
    return Trimmed(values.Lookup(key).TryGet<std::string>().value_or(""));
  };
  settings.Address = read(AddressSettingKey);
  // A blank value keeps the default namespace.
  if (auto ns = read(NamespaceSettingKey); !ns.empty()) settings.ServiceNamespace = ns.ends_with('/') ? ns : ns + "/";
  return settings;
}

}  // namespace tarvolin::foundation::logging
