/*
 * Checks how the logging service's address and SOAP action are put together and how the settings
 * are read from local storage. The stored values are shared state, so the second test closes the
 * application data before it starts and after it ends. In between it inserts values and calls
 * FromLocalSettings anew to see them.
 */
#include "foundation/logging/LoggingServiceSettings.h"

#include <gtest/gtest.h>

#include "platform/storage/ApplicationData.h"

namespace tarvolin::foundation::logging {
namespace {

TEST(LoggingServiceSettingsTests, BuildsTheServiceAddressFromHostOrBaseAddress) {
  const std::pair<std::string, std::string> cases[] = {
      {"logs.example", "http://logs.example/LoggingSystem/LoggingService.svc"},
      {"127.0.0.1:8080", "http://127.0.0.1:8080/LoggingSystem/LoggingService.svc"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/LoggingSystem/LoggingService.svc"},
      {"https://logs.example", "https://logs.example/LoggingSystem/LoggingService.svc"},
  };
  for (const auto& [address, url] : cases) {
    LoggingServiceSettings settings;
    settings.Address = address;
    EXPECT_EQ(settings.ServiceUrl(), url) << address;
  }
  LoggingServiceSettings settings;
  settings.ServiceNamespace = "http://logging.test/";
  EXPECT_EQ(settings.SoapAction(), "\"http://logging.test/ILoggingService/SaveExceptionPart\"");
}

TEST(LoggingServiceSettingsTests, ComesFromTheLocalSettingsAndIsOffWithoutAnAddress) {
  platform::storage::ApplicationData::CloseAll();
  auto off = LoggingServiceSettings::FromLocalSettings();
  EXPECT_FALSE(off.IsEnabled());
  EXPECT_EQ(off.ServiceNamespace, LoggingServiceSettings::DefaultServiceNamespace);
  EXPECT_GT(off.Timeout, platform::async::Clock::Duration::zero());

  auto& values = platform::storage::ApplicationData::Current()->LocalSettings()->Values();
  // The blanks around the address are there to be trimmed; the namespace below lacks its final
  // slash, which the result must have.
  values.Insert(LoggingServiceSettings::AddressSettingKey, platform::storage::PropertyValue(std::string(" logs.example:81 ")));
  values.Insert(LoggingServiceSettings::NamespaceSettingKey, platform::storage::PropertyValue(std::string("http://ns.test")));
  auto on = LoggingServiceSettings::FromLocalSettings();
  EXPECT_TRUE(on.IsEnabled());
  EXPECT_EQ(on.Address, "logs.example:81");
  EXPECT_EQ(on.ServiceNamespace, "http://ns.test/");

  // A value of the wrong type counts as no address, so delivery is off and reading does not fail.
  values.Insert(LoggingServiceSettings::AddressSettingKey, platform::storage::PropertyValue(std::int32_t{5}));
  EXPECT_FALSE(LoggingServiceSettings::FromLocalSettings().IsEnabled());
  platform::storage::ApplicationData::CloseAll();
}

}  // namespace
}  // namespace tarvolin::foundation::logging
