// The packing page: see its markup (Views/PackingPage.xaml) for the layout; the code connects the
// keys and the format list, and asks before a back drops the list of items.
#pragma once

#include <memory>

#include "platform/core/Event.h"
#include "ui/shell/OperationPage.h"

namespace tarvolin::workflow {
class PackingViewModel;
}

namespace tarvolin::ui::shell {

class PackingPage : public OperationPage {
 public:
  static constexpr const char* PageTypeName = "Tarvolin.Views.PackingPage";
  PackingPage();
  ~PackingPage() override;

 protected:
  /// The person's gathered list is never dropped by a back without asking.
  bool AskBeforeLeaving() override;

 private:
  void ConnectFormats();

  std::weak_ptr<workflow::PackingViewModel> viewModel_;
  platform::EventToken formatToken_ = 0;
};

}  // namespace tarvolin::ui::shell
