#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A console reporter that ends the figures with a table of ours / theirs time ratios, one row
// per pair the benchmark names. Plain text, so the figures land in CI logs.

namespace qrvbench {

struct Comparison {
  const char* ours;
  const char* workload;
  const char* theirs;  // null: ours alone, for reference
};

// A measured row and the workload it is listed as.
struct NamedRow {
  const char* ours;
  const char* workload;
};

// One comparison per row, each against `theirs`.
inline std::vector<Comparison> ComparedWith(const char* theirs,
                                            std::initializer_list<NamedRow> rows) {
  std::vector<Comparison> comparisons;
  for (const NamedRow& row : rows) comparisons.push_back({row.ours, row.workload, theirs});
  return comparisons;
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // `footer`, when given, is printed as a paragraph after the table.
  RatioReporter(std::string title, std::vector<Comparison> comparisons, std::string footer = {})
      : ConsoleReporter(OO_Tabular),
        title_(std::move(title)),
        comparisons_(std::move(comparisons)),
        footer_(std::move(footer)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
        seconds_[run.benchmark_name()] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::FILE* out = stdout;
    std::fflush(out);
    std::fprintf(out, "\n%s (below 1: ours is faster)\n\n", title_.c_str());
    std::fprintf(out, "| ours (RGB565) | workload | theirs | ours us | theirs us | ratio |\n");
    std::fprintf(out, "|---|---|---|---:|---:|---:|\n");
    for (const Comparison& c : comparisons_) {
      const double ours = Seconds(c.ours);
      const double theirs = c.theirs != nullptr ? Seconds(c.theirs) : -1;
      std::fprintf(out, "| %s | %s | %s | %s | %s | %s |\n", c.ours, c.workload,
                   c.theirs != nullptr ? c.theirs : "none", Micro(ours).c_str(),
                   Micro(theirs).c_str(),
                   ours > 0 && theirs > 0 ? Ratio(ours / theirs).c_str() : "-");
    }
    if (!footer_.empty()) std::fprintf(out, "\n%s\n", footer_.c_str());
    std::fflush(out);
  }

 private:
  double Seconds(const std::string& name) const {
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? -1 : found->second;
  }
  static std::string Fixed(double value, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
  }
  // Small ratios (a row against a whole frame's period) keep their first digits.
  static std::string Ratio(double ratio) { return Fixed(ratio, ratio < 0.01 ? "%.4f" : "%.2f"); }
  static std::string Micro(double seconds) {
    return seconds > 0 ? Fixed(seconds * 1e6, "%.1f") : "-";
  }

  std::string title_;
  std::vector<Comparison> comparisons_;
  std::string footer_;
  std::map<std::string, double> seconds_;
};

}  // namespace qrvbench
