/*
 * Starts the user interface on a terminal, the one back end run here. RunPresenter turns away with
 * exit code 2 when standard input or output is not a terminal; otherwise it installs the dialogs
 * and hands the options to TerminalPresenter, whose result becomes the exit code.
 */
#include "platform/presenter/Presenter.h"

#include <unistd.h>

#include <cstdio>

#include "platform/storage/Pickers.h"
#include "platform/system/DataTransferManager.h"
#include "platform/system/ToastNotificationManager.h"
#include "platform/terminal/TerminalPresenter.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/dialogs/MessageDialogPresenter.h"
#include "platform/ui/dialogs/PickerDialog.h"
#include "platform/ui/dialogs/ShareDialog.h"
#include "platform/ui/dialogs/ToastOverlay.h"

namespace tarvolin::platform::presenter {

bool HasTerminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

void InstallDialogs() {
  // Filled only while empty, as are the picker and share slots below, so a presenter set earlier
  // stays in force.
  if (!ui::MessageDialog::Presenter()) ui::MessageDialog::SetPresenter(std::make_shared<ui::dialogs::MessageDialogPresenter>());
  if (!storage::PickerPresenter::Current())
    storage::PickerPresenter::Set(std::make_shared<storage::PathPickerPresenter>(std::make_shared<ui::dialogs::PickerDialog>()));
  auto& sharing = system::DataTransferManager::GetForCurrentView();
  if (!sharing.ShareTarget()) sharing.SetShareTarget(std::make_shared<ui::dialogs::ShareDialog>());
  system::ToastNotificationManager::AddPresenter(std::make_shared<ui::dialogs::ToastOverlay>());
}

int RunPresenter(PresenterOptions options) {
  if (!HasTerminal()) {
    std::fprintf(stderr,
                 "Tarvolin needs a terminal or a graphical display: standard input and output are not a "
                 "terminal.\n");
    return 2;
  }
  // Comes after the terminal check, so a refused start changes no presenter, and before the loop,
  // so the application's first dialog finds one.
  InstallDialogs();
  terminal::TerminalPresenter presenter(std::move(options));
  return presenter.Run();
}

}  // namespace tarvolin::platform::presenter
