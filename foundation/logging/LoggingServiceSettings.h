// Where unhandled-error records are delivered: the logging web service's address and contract
// namespace, and how long one request may take. The address comes from the local setting
// "LoggingServiceAddress" (a host, host:port, or an http/https base address); without one, delivery
// is off and records stay on disk. Every request has a time-out.
#pragma once

#include <chrono>
#include <string>

#include "platform/async/Clock.h"

namespace tarvolin::foundation::logging {

struct LoggingServiceSettings {
  static constexpr const char* AddressSettingKey = "LoggingServiceAddress";
  static constexpr const char* NamespaceSettingKey = "LoggingServiceNamespace";
  static constexpr const char* DefaultServiceNamespace = "http://tempuri.org/";
  static constexpr const char* ServicePath = "/LoggingSystem/LoggingService.svc";
  static constexpr platform::async::Clock::Duration DefaultTimeout = std::chrono::seconds(30);

  /// Empty: delivery is off.
  std::string Address;
  /// The service contract's namespace, an http URI ending in a slash.
  std::string ServiceNamespace = DefaultServiceNamespace;
  platform::async::Clock::Duration Timeout = DefaultTimeout;

  bool IsEnabled() const noexcept { return !Address.empty(); }
  /// The address of the service endpoint ("http://" added to a bare host).
  std::string ServiceUrl() const;
  /// The SOAPAction header value: the namespace and "ILoggingService/SaveExceptionPart", quoted.
  std::string SoapAction() const;

  /// The settings kept in the application's local settings (defaults for what is missing or of the
  /// wrong type; a namespace without the final slash gets one).
  static LoggingServiceSettings FromLocalSettings();
};

}  // namespace tarvolin::foundation::logging
