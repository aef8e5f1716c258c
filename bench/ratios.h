// Ratio lines for the benchmark programs: each case is run as several interleaved
// repetitions, every repetition's time per iteration is kept, and a ratio of two cases
// is printed as min / median / max over all pairs of their repetitions (so a single
// lucky or unlucky repetition cannot decide it, and the spread is shown).
//
//   int main(int argc, char **argv) {
//     qv_bench::Times times = qv_bench::Run(argc, argv);
//     qv_bench::PrintRatio(times, "Ours", "Peer", 1.0);
//   }
//
// Run() adds --benchmark_repetitions=9 and --benchmark_enable_random_interleaving=true
// unless the command line names them itself. Times are wall-clock per iteration.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace qv_bench {

// Time per iteration of every repetition, by case name ("Function" or "Function/args").
using Times = std::map<std::string, std::vector<double>>;

class CollectingReporter : public benchmark::ConsoleReporter {
public:
  Times times;
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      times[name].push_back(r.GetAdjustedRealTime());
    }
  }
};

inline Times Run(int argc, char **argv) {
  std::vector<char *> args(argv, argv + argc);
  auto given = [&](const char *flag) {
    for (int i = 1; i < argc; ++i)
      if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
    return false;
  };
  static char reps[] = "--benchmark_repetitions=9";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  if (!given("--benchmark_repetitions")) args.push_back(reps);
  if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave);
  int n = (int)args.size();
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.times;
}

struct Spread {
  double min = 0, median = 0, max = 0;
  size_t samples = 0;
};

// The ratio ours / peer over every pair of repetitions.
inline Spread RatioSpread(const std::vector<double> &ours, const std::vector<double> &peer) {
  std::vector<double> r;
  for (double a : ours)
    for (double b : peer)
      if (b > 0) r.push_back(a / b);
  Spread s;
  if (r.empty()) return s;
  std::sort(r.begin(), r.end());
  s.samples = r.size();
  s.min = r.front();
  s.max = r.back();
  size_t m = r.size() / 2;
  s.median = r.size() % 2 ? r[m] : (r[m - 1] + r[m]) / 2;
  return s;
}

// The counters of a case that pays the frame's guard: the units an iteration paid
// and the nanoseconds of its time a unit ("ns_a_unit", printed as seconds for
// 1e9 units).
inline void CountUnits(benchmark::State &state, long long nUnits) {
  state.counters["units"] = (double)nUnits / (double)state.iterations();
  state.counters["ns_a_unit"] =
      benchmark::Counter((double)nUnits * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Prints "ours / peer  min  median  max  (aim ...)"; aim <= 0 prints no aim.
// Returns false when either case has no measurement (filtered out or failed).
inline bool PrintRatio(const Times &times, const char *ours, const char *peer, double aim) {
  auto a = times.find(ours), b = times.find(peer);
  if (a == times.end() || b == times.end()) return false;
  Spread s = RatioSpread(a->second, b->second);
  if (!s.samples) return false;
  std::printf("%-22s / %-18s min %6.3f  median %6.3f  max %6.3f  (%zu x %zu reps)", ours, peer, s.min, s.median, s.max,
              a->second.size(), b->second.size());
  if (aim > 0) std::printf("  aim: median at most %.2f %s", aim, s.median <= aim ? "met" : "MISSED");
  std::printf("\n");
  return true;
}

}  // namespace qv_bench
