/*
 * Supplies the wording of the feedback mail and decides whether it has a recipient. Rows and
 * Fallback both start from OurWording and differ only in the publisher and mailbox they leave in
 * the row.
 */
#include "services/support/SupportMailTemplate.h"

#include "services/common/AddressRule.h"

namespace tarvolin::services::support {

namespace {

SupportMailTemplate OurWording() {
  SupportMailTemplate row;
  row.PublisherName = "DeriziVazoviz";
  row.SubjectPattern = "{0} feedback";
  row.Hint = "Please write your message above this line. The details below help us answer it.%0d%0a";
  row.HintBeforeEmptyLines = false;
  row.Heading = "About your computer:%0d%0a";
  row.Lines = {{MailField::AppName, "Application: {0}"},     {MailField::Version, "Version: {0}"},
               {MailField::Architecture, "Architecture: {0}"}, {MailField::WindowsVersion, "System: {0}"},
               {MailField::Device, "Manufacturer: {0}"},     {MailField::Model, "Model: {0}"},
               {MailField::Culture, "Language: {0}"},        {MailField::Region, "Region: {0}"}};
  return row;
}

}  // namespace

std::string SupportMailTemplate::ConfiguredMailbox() {
  auto mailbox = common::AddressRule::ReadSetting(SupportMailboxSettingKey);
  auto at = mailbox.find('@');
  // Text is needed on both sides of the "@": "a@" has it at 1 with a size of 2, so it is refused.
  if (at == std::string::npos || at == 0 || at + 1 == mailbox.size()) return {};
  for (unsigned char c : mailbox)
    if (c <= 0x20 || c == 0x7f || c == '?' || c == '&' || c == '#' || c == '%' || c == ',' || c == '<' || c == '>' ||
        c == '"')
      return {};
  return mailbox;
}

// The setting is read at each call, so a changed mailbox counts from the next mail. Without a
// valid one the list is empty.
std::vector<SupportMailTemplate> SupportMailTemplate::Rows() {
  auto mailbox = ConfiguredMailbox();
  if (mailbox.empty()) return {};
  auto row = OurWording();
  row.Mailbox = mailbox;
  return {row};
}

SupportMailTemplate SupportMailTemplate::Fallback() {
  auto row = OurWording();
  // Cleared so that the row names no publisher account; only the wording is shared.
  row.PublisherName.clear();
  row.Mailbox.clear();
  return row;
}

}  // namespace tarvolin::services::support
