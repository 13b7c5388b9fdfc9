// Parse speed on a corpus of real http(s) URLs, with libcurl's URL API as the
// yardstick in the same run (absolute times drift on shared machines; the
// ratio is the figure to read). One benchmark iteration parses every line.
//
//   url_bench [--corpus FILE] [google benchmark flags]
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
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
  state.counters["ns_per_url"] = benchmark::Counter(
      n * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["accepted"] = static_cast<double>(accepted);
}

void BM_sanvir_url(benchmark::State& state) {
  std::size_t accepted = 0;
  for (auto _ : state) {
    accepted = 0;
    for (const std::string& line : corpus().lines) {
      auto url = sanvir::url::Url::parse(line);
      accepted += url.has_value();
      benchmark::DoNotOptimize(url);
    }
  }
  set_counters(state, accepted);
}

void BM_libcurl(benchmark::State& state) {
  CURLU* h = curl_url();
  std::size_t accepted = 0;
  for (auto _ : state) {
    accepted = 0;
    for (const std::string& line : corpus().lines) {
      if (curl_url_set(h, CURLUPART_URL, line.c_str(), 0) != CURLUE_OK) continue;
      char* out = nullptr;
      if (curl_url_get(h, CURLUPART_URL, &out, 0) == CURLUE_OK) {
        ++accepted;
        benchmark::DoNotOptimize(out);
        curl_free(out);
      }
    }
  }
  curl_url_cleanup(h);
  set_counters(state, accepted);
}

// Keeps every repetition's time per pass, so the closing summary can give
// the best and the median of each and the ratio between them.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        seconds_[r.benchmark_name()].push_back(r.real_accumulated_time / static_cast<double>(r.iterations));
    ConsoleReporter::ReportRuns(runs);
  }

  void summary() const {
    const Corpus& c = corpus();
    std::printf("\n%zu URLs, %.2f MB per pass\n", c.lines.size(), static_cast<double>(c.bytes) / 1e6);
    std::printf("%-16s %12s %12s %12s %12s\n", "parser", "best ns/URL", "median", "best MB/s", "median");
    std::map<std::string, double> best;
    for (const auto& [name, v] : seconds_) {
      std::vector<double> s = v;
      std::sort(s.begin(), s.end());
      const double b = s.front(), m = s[s.size() / 2];
      const double n = static_cast<double>(c.lines.size()), mb = static_cast<double>(c.bytes) / 1e6;
      const std::string label = name.substr(3, name.find('/') - 3);
      best[label] = b;
      std::printf("%-16s %12.1f %12.1f %12.1f %12.1f\n", label.c_str(), b / n * 1e9, m / n * 1e9, mb / b, mb / m);
    }
    if (best.count("sanvir_url") && best.count("libcurl"))
      std::printf("libcurl / sanvir_url (best of passes): %.1fx\n", best["libcurl"] / best["sanvir_url"]);
  }

 private:
  std::map<std::string, std::vector<double>> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string path = std::string(SANVIR_SHARED_DIR) + "/corpus/kasztp.txt";
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--corpus") == 0 && i + 1 < argc) {
      path = argv[++i];
      continue;
    }
    args.push_back(argv[i]);
  }
  if (!load_corpus(path)) {
    std::fprintf(stderr, "url_bench: cannot read the corpus %s\n", path.c_str());
    return 1;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::RegisterBenchmark("BM_sanvir_url", BM_sanvir_url)->Repetitions(9)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_libcurl", BM_libcurl)->Repetitions(9)->Unit(benchmark::kMillisecond);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.summary();
  benchmark::Shutdown();
  curl_global_cleanup();
  return 0;
}
