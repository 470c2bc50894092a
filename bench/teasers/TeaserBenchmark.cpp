// How long a teaser from the promotion server keeps the UI thread, from the moment the display queue
// hands it to its control to the first frame that shows it: the template checked against the limits,
// read, its elements built, laid out and drawn. The teaser is the largest the limits accept
// (TeaserLimits: the most elements, the deepest nesting, a text of the longest length, the longest
// title and body, near all the text a teaser may show), on a 1100 x 760 window, with its elements
// filled up by one kind of control (filler: 0 buttons, 1 text boxes, 2 combo boxes, 3 scroll viewers,
// 4 progress rings, 5 list views) and its texts made of words or each of one long word (one_word),
// which lines break between characters:
//   LargestTeaserInTheTerminal: text measured and drawn in cells, as the terminal does;
//   LargestTeaserInTheWindow: text measured by Pango and drawn through cairo, as the desktop window
//     does (no display needed).
// Goal: every case under 500 ms. RefusedTeaser: turning away the template of 199,000 elements that
// used to keep the window for seconds.
// Run a Release build: build-bench/bench/teasers/tarvolin_teaser_bench 2>/dev/null
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Popup.h"
#include "platform/ui/UserControl.h"
#include "platform/ui/Window.h"
#include "platform/ui/render/CellFrame.h"
#include "platform/ui/render/Renderer.h"
#include "platform/window/CairoDrawingContext.h"
#include "platform/window/PangoTextMeasurer.h"
#include "services/promotion/display/TeaserControl.h"
#include "services/promotion/display/TeaserLimits.h"

namespace {
using namespace tarvolin::platform;
using tarvolin::services::promotion::display::TeaserControl;
using Limits = tarvolin::services::promotion::display::TeaserLimits;

constexpr int kWidth = 1100;
constexpr int kHeight = 760;

/// Text of `characters` characters: words of 2 to 11 letters, no two runs alike (nothing a measurer
/// keeps helps), or with `oneWord` a single word, which lines break between characters.
std::string Words(std::size_t characters, bool oneWord = false) {
  std::string text;
  unsigned seed = static_cast<unsigned>(characters) * 2654435761u;
  while (text.size() < characters) {
    seed = seed * 1103515245u + 12345u;
    std::size_t length = 2 + (seed >> 16) % 10;
    if (!text.empty() && !oneWord) text += ' ';
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + (seed >> (i % 16)) % 26);
  }
  text.resize(characters);
  return text;
}

/// What fills a template up to its elements: each a control with a template of its own.
const char* const kFillers[] = {
    R"(<Button Content="Go"/>)",
    R"(<TextBox Text="N"/>)",
    R"(<ComboBox><x:String>A</x:String></ComboBox>)",
    R"(<ScrollViewer><TextBlock Text="Row"/></ScrollViewer>)",
    R"(<ProgressRing IsActive="True"/>)",
    R"(<ListView/>)",
};

/// MaxElements elements: a chain of borders MaxDepth deep, a wrapped text of MaxTextLength characters,
/// 15 wrapped texts bound to the body besides the title (with the fillers' own texts, near all the
/// text a teaser may show), and `filler` up to the count: the most the limits let through.
std::string LargestTemplate(const std::string& filler, bool oneWord, std::size_t elements = Limits::MaxElements) {
  std::string text =
      R"(<ResourceDictionary xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation" )"
      R"(xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"><DataTemplate x:Key="TeaserTemplate">)"
      R"(<StackPanel><TextBlock Text="{Binding Title}" TextWrapping="Wrap"/>)"
      R"(<Button Content="Close" Command="{Binding CloseCommand}"/><TextBlock TextWrapping="Wrap" Text=")" +
      Words(Limits::MaxTextLength, oneWord) + "\"/>";
  const std::size_t bodies = 15, chain = Limits::MaxDepth - 3;  // the stack panel is the third level
  for (std::size_t i = 0; i < bodies; ++i) text += R"(<TextBlock Text="{Binding Body}" TextWrapping="Wrap"/>)";
  for (std::size_t i = 0; i < chain; ++i) text += R"(<Border Padding="1">)";
  for (std::size_t i = 0; i < chain; ++i) text += "</Border>";
  pugi::xml_document counting;
  counting.load_string(filler.c_str());
  const std::size_t each = counting.select_nodes("//*").size();
  for (std::size_t made = 6 + bodies + chain; made < elements;) {
    bool fits = made + each <= elements;
    text += fits ? filler : std::string("<Border/>");
    made += fits ? each : 1;
  }
  return text + "</StackPanel></DataTemplate></ResourceDictionary>";
}

struct Scene {
  Scene() {
    async::Clock::SetDefault(clock);
    dispatcher = async::Dispatcher::Create(clock);
    window = std::make_shared<ui::Window>(ui::Size{kWidth, kHeight});
    ui::Window::SetCurrent(window);
    // The window's content as the shell has it: a control around a panel.
    auto root = std::make_shared<ui::UserControl>();
    root->SetContent(std::make_shared<ui::Grid>());
    window->SetContent(root);
    dispatcher->RunPending();
    window->UpdateLayout();
  }
  ~Scene() { ui::Window::SetCurrent(nullptr); }

  /// Hands the teaser to a fresh control and runs the UI thread until it is up and laid out.
  std::shared_ptr<TeaserControl> Show(const std::string& templateText, bool oneWord = false) {
    auto control = std::make_shared<TeaserControl>();
    control->SetTitle(Words(Limits::MaxTitleLength, oneWord));
    control->SetBody(Words(Limits::MaxTextLength, oneWord));
    showing = control->ShowAsync<std::string>(templateText, [](std::string) {}, [] {});
    dispatcher->RunPending();
    window->UpdateLayout();
    return control;
  }
  void Dismiss(TeaserControl& control) {
    control.Hide();
    dispatcher->RunPending();
    window->UpdateLayout();
  }

  std::shared_ptr<async::ManualClock> clock = std::make_shared<async::ManualClock>();
  std::shared_ptr<async::Dispatcher> dispatcher;
  std::shared_ptr<ui::Window> window;
  async::Task<> showing;
};

/// Times handing the largest teaser (of the benchmark's arguments) over and drawing its first frame
/// with `draw`; it is dismissed again outside the timing.
void TimeShowing(benchmark::State& state, Scene& scene, const std::function<void()>& draw) {
  const bool oneWord = state.range(1) != 0;
  const auto text = LargestTemplate(kFillers[state.range(0)], oneWord);
  for (auto _ : state) {
    auto control = scene.Show(text, oneWord);
    draw();
    state.PauseTiming();
    if (scene.showing.IsCompleted()) {
      state.SkipWithError("the teaser was refused");
      break;
    }
    scene.Dismiss(*control);
    state.ResumeTiming();
  }
}

void LargestTeaserInTheTerminal(benchmark::State& state) {
  Scene scene;
  ui::render::CellFrame frame;
  frame.Resize(kWidth / ui::render::CellGrid::kCellWidth, kHeight / ui::render::CellGrid::kCellHeight);
  TimeShowing(state, scene, [&] { frame.Draw(*scene.window); });
}
BENCHMARK(LargestTeaserInTheTerminal)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})->ArgNames({"filler", "one_word"})->Unit(benchmark::kMillisecond);

void LargestTeaserInTheWindow(benchmark::State& state) {
  Scene scene;
  auto measurer = std::make_shared<window::PangoTextMeasurer>();
  scene.window->SetTextMeasurer(measurer);
  ui::render::Renderer renderer;
  window::ImageCache images;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  TimeShowing(state, scene, [&] {
    cairo_t* cr = cairo_create(surface);
    {
      window::CairoDrawingContext context(cr, *measurer, &images);
      renderer.Render(*scene.window, context);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  });
  cairo_surface_destroy(surface);
  scene.window->SetTextMeasurer(nullptr);
}
BENCHMARK(LargestTeaserInTheWindow)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})->ArgNames({"filler", "one_word"})->Unit(benchmark::kMillisecond);

void RefusedTeaser(benchmark::State& state) {
  Scene scene;
  std::string text = LargestTemplate("<Border/>", false, 199000);
  for (auto _ : state) {
    auto control = scene.Show(text);
    if (!scene.showing.IsCompleted()) state.SkipWithError("the teaser was shown");
    scene.Dismiss(*control);
  }
}
BENCHMARK(RefusedTeaser)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
