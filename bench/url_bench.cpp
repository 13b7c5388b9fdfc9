// Parse speed on a corpus of real http(s) URLs, with libcurl's URL API as the
// yardstick in the same run (absolute times drift on shared machines; the
// ratio is the figure to read). One benchmark iteration parses every line.
//
// After the Google Benchmark runs (all passes of one parser, then all of the
// other), the two parsers also take turns pass by pass, so that a slow spell
// of the machine hits both alike; the closing ratios come from those turns.
//
//   url_bench [--corpus FILE] [--rounds N] [google benchmark flags]
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "url/url.hpp"

namespace {

struct Corpus {
  std::vector<std::string> lines;  // each NUL-terminated for curl
  std::size_t bytes = 0;
};

Corpus& corpus() {
  static Corpus c;
  return c;
}

bool load_corpus(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) {
      corpus().bytes += line.size();
      corpus().lines.push_back(std::move(line));
    }
    start = end + 1;
  }
  return !corpus().lines.empty();
}

void set_counters(benchmark::State& state, std::size_t accepted) {
  const Corpus& c = corpus();
  const double n = static_cast<double>(c.lines.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
  state.counters["s_per_url"] = benchmark::Counter(
      n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["accepted"] = static_cast<double>(accepted);
}

// One pass of each parser over the whole corpus; the count of accepted URLs.
std::size_t sanvir_pass() {
  std::size_t accepted = 0;
  for (const std::string& line : corpus().lines) {
    auto url = sanvir::url::Url::parse(line);
    accepted += url.has_value();
    benchmark::DoNotOptimize(url);
  }
  return accepted;
}

std::size_t curl_pass(CURLU* h) {
  std::size_t accepted = 0;
  for (const std::string& line : corpus().lines) {
    if (curl_url_set(h, CURLUPART_URL, line.c_str(), 0) != CURLUE_OK) continue;
    char* out = nullptr;
    if (curl_url_get(h, CURLUPART_URL, &out, 0) == CURLUE_OK) {
      ++accepted;
      benchmark::DoNotOptimize(out);
      curl_free(out);
    }
  }
  return accepted;
}

void BM_sanvir_url(benchmark::State& state) {
  std::size_t accepted = 0;
  for (auto _ : state) accepted = sanvir_pass();
  set_counters(state, accepted);
}

void BM_libcurl(benchmark::State& state) {
  CURLU* h = curl_url();
  std::size_t accepted = 0;
  for (auto _ : state) accepted = curl_pass(h);
  curl_url_cleanup(h);
  set_counters(state, accepted);
}

double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Rounds of one pass of each parser, the order swapped every round; the best
// and the median seconds per pass of each.
void interleaved(int rounds) {
  using clock = std::chrono::steady_clock;
  CURLU* h = curl_url();
  std::vector<double> ours, curls;
  auto time = [](auto&& pass) {
    const auto t0 = clock::now();
    pass();
    return std::chrono::duration<double>(clock::now() - t0).count();
  };
  sanvir_pass();  // warm both before the first timed round
  curl_pass(h);
  for (int r = 0; r < rounds; ++r) {
    if (r % 2 == 0) {
      ours.push_back(time(sanvir_pass));
      curls.push_back(time([h] { curl_pass(h); }));
    } else {
      curls.push_back(time([h] { curl_pass(h); }));
      ours.push_back(time(sanvir_pass));
    }
  }
  curl_url_cleanup(h);

  const Corpus& c = corpus();
  const double n = static_cast<double>(c.lines.size()), mb = static_cast<double>(c.bytes) / 1e6;
  const double ours_best = *std::min_element(ours.begin(), ours.end()), ours_med = median_of(ours);
  const double curl_best = *std::min_element(curls.begin(), curls.end()), curl_med = median_of(curls);
  std::printf("\nInterleaved: %d rounds of one pass each, order swapped every round\n", rounds);
  std::printf("%-12s %12s %12s %10s %10s\n", "parser", "best ns/URL", "median", "best MB/s", "median");
  std::printf("%-12s %12.1f %12.1f %10.1f %10.1f\n", "libcurl", curl_best / n * 1e9, curl_med / n * 1e9,
              mb / curl_best, mb / curl_med);
  std::printf("%-12s %12.1f %12.1f %10.1f %10.1f\n", "sanvir_url", ours_best / n * 1e9, ours_med / n * 1e9,
              mb / ours_best, mb / ours_med);
  std::printf("libcurl time / sanvir_url time: best %.1fx, median %.1fx\n", curl_best / ours_best,
              curl_med / ours_med);
}

double best_of(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Picks the "best" and "median" aggregates of each benchmark out of the run,
// for a closing summary with the ratio between the two parsers.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Aggregate) continue;
      const double seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      const std::string name = r.run_name.function_name.substr(3);
      if (r.aggregate_name == "best") best_[name] = seconds;
      if (r.aggregate_name == "median") median_[name] = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void summary() const {
    const Corpus& c = corpus();
    const double n = static_cast<double>(c.lines.size()), mb = static_cast<double>(c.bytes) / 1e6;
    std::printf("\n%zu URLs, %.2f MB per pass, best and median of the passes\n", c.lines.size(), mb);
    std::printf("%-12s %12s %12s %10s %10s\n", "parser", "best ns/URL", "median", "best MB/s", "median");
    for (const auto& [name, best] : best_) {
      const double median = median_.count(name) ? median_.at(name) : best;
      std::printf("%-12s %12.1f %12.1f %10.1f %10.1f\n", name.c_str(), best / n * 1e9, median / n * 1e9,
                  mb / best, mb / median);
    }
    if (best_.count("sanvir_url") && best_.count("libcurl") && median_.count("sanvir_url") &&
        median_.count("libcurl"))
      std::printf("libcurl time / sanvir_url time: best %.1fx, median %.1fx (separate runs)\n",
                  best_.at("libcurl") / best_.at("sanvir_url"), median_.at("libcurl") / median_.at("sanvir_url"));
  }

 private:
  std::map<std::string, double> best_, median_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string path = std::string(SANVIR_SHARED_DIR) + "/corpus/kasztp.txt";
  int rounds = 15;
  bool repetitions_given = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--corpus") == 0 && i + 1 < argc) {
      path = argv[++i];
      continue;
    }
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
      continue;
    }
    repetitions_given = repetitions_given || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    args.push_back(argv[i]);
  }
  if (!load_corpus(path)) {
    std::fprintf(stderr, "url_bench: cannot read the corpus %s\n", path.c_str());
    return 1;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  for (auto* b : {benchmark::RegisterBenchmark("BM_sanvir_url", BM_sanvir_url),
                  benchmark::RegisterBenchmark("BM_libcurl", BM_libcurl)}) {
    if (!repetitions_given) b->Repetitions(9);
    b->Unit(benchmark::kMillisecond)->ComputeStatistics("best", best_of);
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.summary();
  interleaved(rounds);
  benchmark::Shutdown();
  curl_global_cleanup();
  return 0;
}
