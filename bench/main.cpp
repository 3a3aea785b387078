// SPDX-License-Identifier: MIT
// Measures the chain first, then runs every benchmark against it, and closes with the particle
// pass's cost per particle between 50 and 4000 particles.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/chain_bound.h"
#include "bench/registry.h"

namespace cascadium::bench {
namespace {

// Whatever reporter the library's own flags choose (--benchmark_format, --benchmark_color,
// --benchmark_counters_tabular), followed by the slope of BM_ParticlePass over the particle
// count: on standard output beneath the console table, on standard error when standard output
// carries JSON or CSV, so that stays what the library wrote.
class SlopeReporter : public benchmark::BenchmarkReporter {
 public:
  explicit SlopeReporter(double chainSeconds)
      : chainSeconds_(chainSeconds), display_(benchmark::CreateDefaultDisplayReporter()) {}

  bool ReportContext(const Context& context) override { return display_->ReportContext(context); }

  void ReportRuns(const std::vector<Run>& runs) override {
    display_->ReportRuns(runs);
    for (const Run& run : runs) {
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (!single && !median) continue;
      const std::string& name = run.run_name.function_name;
      const std::string prefix = "BM_ParticlePass/";
      if (name.rfind(prefix, 0) != 0) continue;
      std::string rest = name.substr(prefix.size());
      size_t slash = rest.find('/');
      if (slash == std::string::npos) continue;
      double nanos =
          run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
      byMode_[rest.substr(slash + 1)][std::stoi(rest.substr(0, slash))] = nanos;
    }
  }

  void Finalize() override {
    display_->Finalize();
    std::FILE* out =
        dynamic_cast<benchmark::ConsoleReporter*>(display_.get()) != nullptr ? stdout : stderr;
    const double chainNanos = chainSeconds_ * 1e9;
    std::fprintf(out, "\nBM_ChainBound at start-up (median): %.0f ns\n", chainNanos);
    for (const auto& [mode, times] : byMode_) {
      if (times.size() < 2) continue;
      auto first = times.begin();
      auto last = std::prev(times.end());
      double slope = (last->second - first->second) / (last->first - first->first);
      std::fprintf(out,
                   "BM_ParticlePass %s: %.3f ns per particle from %d to %d (%.2e x BM_ChainBound)",
                   mode.c_str(), slope, first->first, last->first, slope / chainNanos);
      std::fprintf(out, "; between steps:");
      for (auto at = first; std::next(at) != times.end(); ++at) {
        auto next = std::next(at);
        std::fprintf(out, " %.3f", (next->second - at->second) / (next->first - at->first));
      }
      std::fprintf(out, "\n");
    }
  }

 private:
  double chainSeconds_;
  std::unique_ptr<benchmark::BenchmarkReporter> display_;
  std::map<std::string, std::map<int, double>> byMode_;
};

}  // namespace
}  // namespace cascadium::bench

#if defined(CASCADIUM_SOFT_PARTICLE_PASS_LINKED)
// The particle pass as a host without an x87 or SSE2 runs it, compiled in a namespace of its own
// (CMakeLists.txt), so it is measured beside the hardware pass against the same chain.
namespace cascadium_soft::bench {
void RegisterParticleBenchmarks(double chainSeconds);
}
#endif

int main(int argc, char** argv) {
  using namespace cascadium::bench;
  const double chainSeconds = MeasureChainSeconds();
  RegisterChainBenchmark(chainSeconds);
  RegisterKernelBenchmarks(chainSeconds);
  RegisterParticleBenchmarks(chainSeconds);
#if defined(CASCADIUM_SOFT_PARTICLE_PASS_LINKED)
  cascadium_soft::bench::RegisterParticleBenchmarks(chainSeconds);
#endif
  RegisterFrameBenchmarks(chainSeconds);
  RegisterPresentBenchmarks(chainSeconds);
  RegisterSoftExtendedBenchmarks(chainSeconds);
  RegisterStateBenchmarks(chainSeconds);
  // The ratio columns read best as a table; the flag goes first, so one the user gives wins.
  char tabular[] = "--benchmark_counters_tabular=true";
  std::vector<char*> args(argv, argv + argc);
  args.insert(args.begin() + (argc > 0 ? 1 : 0), tabular);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  // In the context, so a JSON or CSV report carries the yardstick its ratios were taken from.
  char chainNanos[32];
  std::snprintf(chainNanos, sizeof chainNanos, "%.0f", chainSeconds * 1e9);
  benchmark::AddCustomContext("BM_ChainBound at start-up (ns)", chainNanos);
  SlopeReporter reporter(chainSeconds);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
