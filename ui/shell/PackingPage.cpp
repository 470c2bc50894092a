#include "ui/shell/PackingPage.h"

#include "platform/ui/Frame.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "ui/shell/KeyCommands.h"

namespace tarvolin::ui::shell {

namespace {
using namespace platform::ui;

const bool pageRegistered = [] {
  Frame::RegisterPageType(PackingPage::PageTypeName, [] { return std::make_shared<PackingPage>(); });
  return true;
}();
const markup::XamlRegistration<PackingPage> registration(PackingPage::PageTypeName,
                                                         [](auto& t) { t.Base("Page"); });
}  // namespace

PackingPage::PackingPage() {
  (void)pageRegistered;
  InitializeComponent("ms-appx:///Views/PackingPage.xaml");
  KeyCommands::Attach(*this, {
                                 {VirtualKey(113), false, {"AddFilesButton"}},      // F2
                                 {VirtualKey(114), false, {"AddFolderButton"}},     // F3
                                 {VirtualKey(115), false, {"OutputFolderButton"}},  // F4
                                 {VirtualKey(116), false, {"StartButton"}},         // F5
                                 {VirtualKey(119), false, {"StopButton"}},          // F8
                                 {VirtualKey::Delete, false, {"RemoveButton"}},
                                 {VirtualKey::A, true, {"SelectAllButton", "ClearSelectionButton"}},
                                 {VirtualKey(118), false, {"PasswordCheckBox"}},  // F7
                             });
}

}  // namespace tarvolin::ui::shell
