/*
 * Holds a toast's texts and options, turns them into toast XML, and handles its activation. The
 * template chosen at construction fixes the number of lines, and the text accessors check their
 * index against it through LineAt. GetXml builds a fresh document from the fields on each call;
 * the key texts do not go into it.
 */
#include "platform/system/ToastNotification.h"

#include <pugixml.hpp>
#include <sstream>

#include "platform/core/Exceptions.h"
#include "platform/system/ToastNotificationManager.h"

namespace tarvolin::platform::system {

// ToastText01 has one line and other templates two. keyTexts_ takes its size from texts_, so
// texts_ must be declared first in the class.
ToastNotification::ToastNotification(ToastTemplateType templateType)
    : templateType_(templateType),
      texts_(templateType == ToastTemplateType::ToastText01 ? 1 : 2),
      keyTexts_(texts_.size()) {}

namespace {
/// Line `index` of `lines`; throws ArgumentOutOfRangeException past the template's lines.
template <typename Lines>
auto& LineAt(Lines& lines, std::size_t index) {
  // Lines may be const or not, so getters and setters share this check.
  if (index >= lines.size()) throw ArgumentOutOfRangeException("index");
  return lines[index];
}
}  // namespace

const std::string& ToastNotification::Text(std::size_t index) const { return LineAt(texts_, index); }
void ToastNotification::SetText(std::size_t index, std::string text) { LineAt(texts_, index) = std::move(text); }
const std::string& ToastNotification::KeyText(std::size_t index) const { return LineAt(keyTexts_, index); }
void ToastNotification::SetKeyText(std::size_t index, std::string text) { LineAt(keyTexts_, index) = std::move(text); }

std::string ToastNotification::GetXml() const {
  pugi::xml_document document;
  auto toast = document.append_child("toast");
  if (!launch_.empty()) toast.append_attribute("launch") = launch_.c_str();
  if (longDuration_) toast.append_attribute("duration") = "long";
  auto binding = toast.append_child("visual").append_child("binding");
  binding.append_attribute("template") = ToTemplateName(templateType_).c_str();
  if (!image_.empty()) {
    auto image = binding.append_child("image");
    image.append_attribute("id") = 1;
    image.append_attribute("src") = image_.c_str();
  }
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    auto text = binding.append_child("text");
    // The ids count from 1, while the index in Text and SetText counts from 0.
    text.append_attribute("id") = static_cast<unsigned>(i + 1);
    // pugixml copies the string and escapes characters such as & and < when saving.
    text.text() = texts_[i].c_str();
  }
  // A negative audio_ leaves the element out; 2 gives a source ending in "Looping.2".
  if (audio_ >= 0) {
    auto audio = toast.append_child("audio");
    audio.append_attribute("src") =
        ("ms-winsoundevent:Notification.Looping." + std::to_string(audio_)).c_str();
    if (audioLoop_) audio.append_attribute("loop") = "true";
  }
  std::ostringstream out;
  document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
  return out.str();
}

void ToastNotification::Activate() const {
  // Handlers run before the application is launched, and the launch text is passed on even when
  // empty.
  Activated(*this);
  ToastNotificationManager::LaunchApplication(launch_);
}

}  // namespace tarvolin::platform::system
