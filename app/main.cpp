// The application's entry point: reads the command line and runs the user interface.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "platform/presenter/Presenter.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/Window.h"

namespace {
// Shown until the application's own pages are in place.
std::shared_ptr<tarvolin::platform::ui::UIElement> PlaceholderPage() {
  using namespace tarvolin::platform::ui;
  auto page = std::make_shared<StackPanel>();
  page->SetMargin({16, 16, 16, 16});
  page->Children().Append(std::make_shared<TextBlock>(std::string("Tarvolin ") + TARVOLIN_VERSION));
  page->Children().Append(std::make_shared<TextBlock>("Ctrl+Q quits."));
  return page;
}
}  // namespace

int main(int argc, char** argv) {
  using tarvolin::app::CommandLine;
  auto commandLine = CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
  switch (commandLine.Action) {
    case CommandLine::Mode::Help: std::fputs(CommandLine::HelpText().c_str(), stdout); return 0;
    case CommandLine::Mode::Version: std::fputs(CommandLine::VersionText().c_str(), stdout); return 0;
    case CommandLine::Mode::Error: std::fprintf(stderr, "%s\n", commandLine.Error.c_str()); return 2;
    case CommandLine::Mode::Run: break;
  }
  tarvolin::platform::presenter::PresenterOptions options;
  if (commandLine.Terminal) options.Choice = tarvolin::platform::presenter::BackEnd::Terminal;
  options.Started = [] { tarvolin::platform::ui::Window::Current()->SetContent(PlaceholderPage()); };
  return tarvolin::platform::presenter::RunPresenter(std::move(options));
}
