// The URL-scope glob on patterns that make a backtracking matcher blow up:
// n stars each followed by "a", ending in "b", against a text of 2,000 "a"s
// (never a match), and the same ending in "*" (always one). The time should grow
// with the text and the pattern, never with the number of ways to place stars.
#include <benchmark/benchmark.h>

#include <string>

#include "opener/glob.hpp"

namespace {

std::string stars(int n, char last) {
  std::string p;
  for (int i = 0; i < n; ++i) p += "*a";
  p += '*';
  p += last;
  return p;
}

void BM_StarsThenMismatch(benchmark::State& state) {
  const std::string pattern = stars(static_cast<int>(state.range(0)), 'b');
  const std::string text(2000, 'a');
  for (auto _ : state) benchmark::DoNotOptimize(sanvir::glob_match(pattern, text));
}
BENCHMARK(BM_StarsThenMismatch)->Arg(1)->Arg(4)->Arg(16)->Arg(64);

void BM_StarsThenMatch(benchmark::State& state) {
  const std::string pattern = stars(static_cast<int>(state.range(0)), '*');
  const std::string text(2000, 'a');
  for (auto _ : state) benchmark::DoNotOptimize(sanvir::glob_match(pattern, text));
}
BENCHMARK(BM_StarsThenMatch)->Arg(1)->Arg(4)->Arg(16)->Arg(64);

void BM_ShippedScopeUrl(benchmark::State& state) {
  const std::string url = "https://www.sanvir.com/lessons/fiqh/12?part=3#notes";
  for (auto _ : state) benchmark::DoNotOptimize(sanvir::glob_match("https://*", url));
}
BENCHMARK(BM_ShippedScopeUrl);

}  // namespace

BENCHMARK_MAIN();
