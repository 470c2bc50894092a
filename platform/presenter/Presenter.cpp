#include "platform/presenter/Presenter.h"

#include <unistd.h>

#include <cstdio>

#include "platform/terminal/TerminalPresenter.h"

namespace tarvolin::platform::presenter {

bool HasTerminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

int RunPresenter(PresenterOptions options) {
  if (!HasTerminal()) {
    std::fprintf(stderr,
                 "Tarvolin needs a terminal or a graphical display: standard input and output are not a "
                 "terminal.\n");
    return 2;
  }
  terminal::TerminalPresenter presenter(std::move(options));
  return presenter.Run();
}

}  // namespace tarvolin::platform::presenter
