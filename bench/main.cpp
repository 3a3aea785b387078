// Measures the chain first, then runs every benchmark against it, and closes with the particle
// pass's cost per particle between 50 and 4000 particles.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/chain_bound.h"
#include "bench/registry.h"

namespace cascadium::bench {
namespace {

// The console table, plus the slope of BM_ParticlePass over the particle count.
class SlopeReporter : public benchmark::ConsoleReporter {
 public:
  explicit SlopeReporter(double chainSeconds) : chainSeconds_(chainSeconds) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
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
    ConsoleReporter::Finalize();
    const double chainNanos = chainSeconds_ * 1e9;
    std::printf("\nBM_ChainBound at start-up (median): %.0f ns\n", chainNanos);
    for (const auto& [mode, times] : byMode_) {
      if (times.size() < 2) continue;
      auto first = times.begin();
      auto last = std::prev(times.end());
      double slope = (last->second - first->second) / (last->first - first->first);
      std::printf("BM_ParticlePass %s: %.3f ns per particle from %d to %d (%.2e x BM_ChainBound)",
                  mode.c_str(), slope, first->first, last->first, slope / chainNanos);
      std::printf("; between steps:");
      for (auto at = first; std::next(at) != times.end(); ++at) {
        auto next = std::next(at);
        std::printf(" %.3f", (next->second - at->second) / (next->first - at->first));
      }
      std::printf("\n");
    }
  }

 private:
  double chainSeconds_;
  std::map<std::string, std::map<int, double>> byMode_;
};

}  // namespace
}  // namespace cascadium::bench

int main(int argc, char** argv) {
  using namespace cascadium::bench;
  const double chainSeconds = MeasureChainSeconds();
  RegisterChainBenchmark(chainSeconds);
  RegisterKernelBenchmarks(chainSeconds);
  RegisterParticleBenchmarks(chainSeconds);
  RegisterFrameBenchmarks(chainSeconds);
  RegisterPresentBenchmarks(chainSeconds);
  RegisterSoftExtendedBenchmarks(chainSeconds);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SlopeReporter reporter(chainSeconds);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
