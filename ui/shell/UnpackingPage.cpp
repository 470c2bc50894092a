#include "ui/shell/UnpackingPage.h"

#include "platform/ui/Frame.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "ui/shell/KeyCommands.h"

namespace tarvolin::ui::shell {

namespace {
using namespace platform::ui;

const bool pageRegistered = [] {
  Frame::RegisterPageType(UnpackingPage::PageTypeName, [] { return std::make_shared<UnpackingPage>(); });
  return true;
}();
const markup::XamlRegistration<UnpackingPage> registration(UnpackingPage::PageTypeName,
                                                           [](auto& t) { t.Base("Page"); });
}  // namespace

UnpackingPage::UnpackingPage() {
  (void)pageRegistered;
  InitializeComponent("ms-appx:///Views/UnpackingPage.xaml");
  KeyCommands::Attach(*this, {
                                 {VirtualKey::Back, false, {"GoUpButton"}},
                                 {VirtualKey(115), false, {"OutputFolderButton"}},  // F4
                                 {VirtualKey(116), false, {"UnpackButton"}},        // F5
                                 {VirtualKey(117), false, {"SelectButton"}},        // F6
                                 {VirtualKey(118), false, {"SubFolderCheckBox"}},   // F7
                                 {VirtualKey(119), false, {"StopButton"}},          // F8
                                 {VirtualKey::A, true, {"SelectAllButton", "ClearSelectionButton"}},
                             });
}

}  // namespace tarvolin::ui::shell
