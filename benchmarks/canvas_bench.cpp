// Plot and render of a full 200 × 60 braille chunk (96,000 dots), and the
// same picture through libchafa's braille output in-process for comparison:
// ours to terminal bytes on one thread, libchafa on one thread and on its
// thread pool (CPU time and wall time), bytes beside every time. Run by
// hand; prints the ratios at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "recording_reporter.hpp"
#include "vantok/canvas/canvas.hpp"
#include "vantok/render/render_builder.hpp"
#include "vantok/render/renderer.hpp"

#ifdef VANTOK_BENCH_CHAFA
#include <chafa.h>
#endif

namespace {

using namespace vantok;

constexpr int kColumns = 200;
constexpr int kRows = 60;
constexpr int kDotsWide = kColumns * 2;
constexpr int kDotsHigh = kRows * 4;

render::Rgb picture(int x, int y) {
  return {static_cast<std::uint8_t>(x * 255 / kDotsWide), static_cast<std::uint8_t>(y * 255 / kDotsHigh),
          static_cast<std::uint8_t>((x ^ y) & 0xFF)};
}

void plot(canvas::Canvas& canvas) {
  canvas.clear();
  canvas.set_bounds(0, kColumns - 1, 0, kRows - 1);
  canvas.fixed_bounds = true;
  for (int y = 0; y < kDotsHigh; ++y) {
    for (int x = 0; x < kDotsWide; ++x) {
      canvas.plot_int(x, kDotsHigh - 1 - y, render::Color::rgb(picture(x, y)));
    }
  }
}

void BM_CanvasBraillePlotAndRender(benchmark::State& state) {
  canvas::Canvas canvas(canvas::PaintMode::Braille);
  render::Buffer buffer(kColumns, kRows);
  for (auto _ : state) {
    plot(canvas);
    render::Chunk chunk(buffer);
    auto drawn = canvas.render(chunk);
    benchmark::DoNotOptimize(drawn);
  }
  state.SetItemsProcessed(state.iterations() * kDotsWide * kDotsHigh);
}
BENCHMARK(BM_CanvasBraillePlotAndRender)->Unit(benchmark::kMillisecond);

// The canvas as a renderer's content: plotted and drawn every frame.
struct CanvasPicture {
  canvas::Canvas* canvas;
  render::RenderResult<render::Size> draw(render::Chunk& chunk) {
    plot(*canvas);
    return canvas->render(chunk);
  }
};

// Pixels to terminal bytes, as libchafa is measured below: the whole frame
// written every time (the screen forgotten before each frame).
void BM_CanvasBrailleToBytes(benchmark::State& state) {
  canvas::Canvas canvas(canvas::PaintMode::Braille);
  std::string bytes;
  auto renderer =
      render::RenderBuilder().size(kColumns, kRows).build_render(CanvasPicture{&canvas}, render::TerminalWriter(bytes));
  std::size_t written = 0;
  for (auto _ : state) {
    bytes.clear();
    if (!renderer.forget_screen() || !renderer.render()) {
      state.SkipWithError("render failed");
      break;
    }
    written = bytes.size();
  }
  state.counters["bytes"] = static_cast<double>(written);
}
BENCHMARK(BM_CanvasBrailleToBytes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

#ifdef VANTOK_BENCH_CHAFA
// libchafa on the same pixels (one RGB pixel per braille dot), braille
// symbols only, 24-bit colour, printed for an xterm-compatible truecolour
// terminal. Argument: worker threads, 0 for its default pool.
void BM_ChafaBraille(benchmark::State& state) {
  std::vector<std::uint8_t> pixels;
  pixels.reserve(std::size_t{kDotsWide} * kDotsHigh * 3);
  for (int y = 0; y < kDotsHigh; ++y) {
    for (int x = 0; x < kDotsWide; ++x) {
      const render::Rgb p = picture(x, y);
      pixels.insert(pixels.end(), {p.r, p.g, p.b});
    }
  }
  chafa_set_n_threads(state.range(0) == 0 ? -1 : static_cast<gint>(state.range(0)));
  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(symbols, CHAFA_SYMBOL_TAG_BRAILLE);
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, kColumns, kRows);
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_symbol_map(config, symbols);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  gchar* env[] = {const_cast<gchar*>("TERM=xterm-256color"), const_cast<gchar*>("COLORTERM=truecolor"), nullptr};
  ChafaTermInfo* term = chafa_term_db_detect(chafa_term_db_get_default(), env);
  std::size_t written = 0;
  for (auto _ : state) {
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, pixels.data(), kDotsWide, kDotsHigh, kDotsWide * 3);
    GString* text = chafa_canvas_print(canvas, term);
    written = text->len;
    benchmark::DoNotOptimize(text->str);
    g_string_free(text, TRUE);
  }
  state.counters["workers"] = chafa_get_n_actual_threads();
  state.counters["bytes"] = static_cast<double>(written);
  chafa_term_info_unref(term);
  chafa_canvas_unref(canvas);
  chafa_canvas_config_unref(config);
  chafa_symbol_map_unref(symbols);
  chafa_set_n_threads(-1);
}
BENCHMARK(BM_ChafaBraille)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("workers")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
#endif

}  // namespace

int main(int argc, char** argv) {
  return vantok::bench::run_then(argc, argv, [](const vantok::bench::RecordingReporter& reporter) {
    const auto* ours = reporter.find("BM_CanvasBrailleToBytes/process_time/real_time");
    if (ours == nullptr) return;
    std::printf("canvas braille 200x60 to bytes, one thread: %.3f ms wall, %.3f ms CPU, %.0f bytes\n",
                ours->wall_us / 1e3, ours->cpu_us / 1e3, ours->bytes);
    for (const char* name : {"BM_ChafaBraille/workers:1/process_time/real_time",
                             "BM_ChafaBraille/workers:0/process_time/real_time"}) {
      const auto* chafa = reporter.find(name);
      if (chafa == nullptr) continue;
      std::printf("%s: %.3f ms wall, %.3f ms CPU, %.0f bytes; libchafa/canvas wall %.2f, CPU %.2f, bytes %.2f\n",
                  name, chafa->wall_us / 1e3, chafa->cpu_us / 1e3, chafa->bytes, chafa->wall_us / ours->wall_us,
                  chafa->cpu_us / ours->cpu_us, chafa->bytes / ours->bytes);
    }
  });
}
