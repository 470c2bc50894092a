// The feedback mail's wording, one row per publisher account the application is published under: the
// subject, a hint where the person writes, and the lines describing the application and the machine,
// each in the row's own order. The fallback row (no recipient) serves a publisher without a row, and
// ours too while no support mailbox is set ("SupportMailbox" in the local settings).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarvolin::services::support {

enum class MailField { AppName, Version, Architecture, Culture, Region, Device, Model, WindowsVersion };

struct SupportMailTemplate {
  static constexpr const char* SupportMailboxSettingKey = "SupportMailbox";

  std::string PublisherName;
  /// "{0}" stands for the application's name.
  std::string SubjectPattern;
  /// One line, ending in "%0d%0a".
  std::string Hint;
  /// Whether the hint comes before the four empty lines the person writes in, or after them.
  bool HintBeforeEmptyLines = false;
  /// An optional line after the hint and the empty lines, ending in "%0d%0a".
  std::string Heading;
  /// Each pattern's "{0}" stands for its field's value.
  std::vector<std::pair<MailField, std::string>> Lines;
  std::string Mailbox;

  /// The rows of the publisher accounts that have a mailbox now.
  static std::vector<SupportMailTemplate> Rows();
  /// The row for a publisher without one: the wording of ours, no recipient.
  static SupportMailTemplate Fallback();
  /// The mailbox the setting names, when it is a plain address ("name@host", no blanks, control
  /// characters or characters that would end the address in a mail link); else empty.
  static std::string ConfiguredMailbox();
};

}  // namespace tarvolin::services::support
