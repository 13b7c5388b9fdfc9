// One navigation decision as the host makes it: parse the target text, then
// allow_navigation. Prints ns per decision over a mix of platform, in-window,
// outside, inline and refused-scheme targets.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string_view>

#include "url/url.hpp"
#include "window/navigation_policy.hpp"
#include "product/navigation_settings.hpp"

namespace {

// An opener that reports success and does nothing, so whatever the policy hands over during the
// loops launches no program and adds next to no time.
class NoOpener final : public sanvir::ExternalOpener {
 public:
  sanvir::OpenResult open_url(std::string_view, std::optional<std::string_view>) override { return {}; }
  sanvir::OpenResult reveal_item_in_dir(const std::vector<std::string>&) override { return {}; }
};

// Each entry must parse, since BM_DecideParsed dereferences the parse result unchecked. The size
// is spelled out: a 17th entry does not compile, and removing one without lowering the 16 leaves
// an empty view at the end.
constexpr std::array<std::string_view, 16> kTargets{
    "https://sanvir.com/",
    "https://www.sanvir.com/courses/fiqh/lesson-12?tab=notes#q3",
    "https://sanvir.com/api/session/refresh",
    "http://sanvir.com:8080/",
    "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42s",
    "https://youtu.be/dQw4w9WgXcQ",
    "https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ?autoplay=1",
    "https://rr3---sn-4g5e6nzz.googlevideo.com/videoplayback?expire=1700000000&id=o-abc",
    "https://accounts.google.com/o/oauth2/v2/auth?client_id=x&redirect_uri=https%3A%2F%2Fsanvir.com",
    "https://en.wikipedia.org/wiki/Islamic_jurisprudence",
    "https://app.sanvir.com/",
    "mailto:info@sanvir.com?subject=%D8%B3%D8%A4%D8%A7%D9%84",
    "tel:+966500000000",
    "about:blank",
    "data:text/html,%3Ch1%3Ehi%3C/h1%3E",
    "file:///C:/Windows/System32/calc.exe",
};

// The policy is built before the loop, so reading the settings is not part of the measured time.
void BM_ParseAndDecide(benchmark::State& state) {
  const sanvir::NavigationPolicy policy(sanvir::shipped_navigation_settings(), std::make_shared<NoOpener>());
  std::size_t i = 0, allowed = 0;
  for (auto _ : state) {
    const std::string_view target = kTargets[i];
    // Wraps after the last target: from 15, (15 + 1) % 16 is 0 again.
    i = (i + 1) % kTargets.size();
    // Each verdict adds 0 or 1, and the sum is consumed after the loop so that the compiler cannot
    // drop the decisions.
    allowed += policy.judge_navigation_text(target);
  }
  benchmark::DoNotOptimize(allowed);
  // The rate is iterations over measured time, and inverting it gives seconds per decision:
  // 2,000,000 iterations in 0.5 s come out as 2.5e-7, which is 250 ns.
  state.counters["ns/decision"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseAndDecide);

// The decision alone, on records parsed beforehand: what the hook costs when the
// host already holds a parsed URL.
void BM_DecideParsed(benchmark::State& state) {
  const sanvir::NavigationPolicy policy(sanvir::shipped_navigation_settings(), std::make_shared<NoOpener>());
  std::vector<sanvir::url::Url> urls;
  // Parsing happens here, outside the timed loop, which then only indexes finished records.
  for (std::string_view t : kTargets) urls.push_back(*sanvir::url::Url::parse(t));
  std::size_t i = 0, allowed = 0;
  for (auto _ : state) {
    allowed += policy.allow_navigation(urls[i]);
    i = (i + 1) % urls.size();
  }
  benchmark::DoNotOptimize(allowed);
  state.counters["ns/decision"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecideParsed);

}  // namespace

BENCHMARK_MAIN();
