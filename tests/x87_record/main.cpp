// SPDX-License-Identifier: MIT
// Records the real x87's results for the replay: the digest of every operation's run, and the
// result of every hand-picked edge case, written as tests/x87_recorded.h.
//
//   cmake --build build --target cascadium-x87-record
//   build/cascadium-x87-record tests/x87_recorded.h
//
// The edge cases' operands and reasons are read from the file the program was built with, so a
// new case is a row with an empty result, filled in by the next recording.
#include <cstdio>
#include <string>

#include "tests/x87_recorded.h"
#include "tests/x87_replay.h"

namespace cascadium::x87 {
namespace {

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

bool Record(const char* path) {
  if (!X87InDefaultState()) {
    std::fprintf(stderr,
                 "cascadium-x87-record: the x87 is not at 64-bit precision, rounding to nearest\n");
    return false;
  }
  std::string out =
      "// The real x87's results for the replay in tests/x87_replay.h, written on an x86 by\n"
      "//   cmake --build build --target cascadium-x87-record\n"
      "//   build/cascadium-x87-record tests/x87_recorded.h\n"
      "// The edge cases' operands and reasons are kept from this file; their results and the\n"
      "// digests come from the hardware. Edit only operands and reasons, then record again.\n"
      "#pragma once\n\n#include \"tests/x87_replay.h\"\n\nnamespace cascadium::x87 {\n\n"
      "// The CRC-64 of every operation's results, kCasesPerOperation cases each.\n"
      "inline constexpr RecordedDigest kRecordedDigests[] = {\n";
  for (Operation op : kOperations) {
    char line[96];
    std::snprintf(
        line, sizeof line, "    {\"%s\", %d, 0x%016llxu},\n", NameOf(op), kCasesPerOperation,
        static_cast<unsigned long long>(ReplayDigest<HardwareBackend>(op, kCasesPerOperation)));
    out += line;
  }
  out +=
      "};\n\n"
      "// Operation, operands, the x87's result, and why the case is here. An extended value is\n"
      "// \"SEXP SIGNIFICAND\" in hex; a single, a double, an int32 result and a comparison's "
      "code\n"
      "// (bits for <, ==, >, <=, >=, !=) are hex words; an integer operand is decimal.\n"
      "inline constexpr RecordedEdge kRecordedEdges[] = {\n";
  for (const RecordedEdge& edge : kRecordedEdges) {
    Operation op;
    Operands o;
    if (!OperationNamed(edge.operation, op) || !Parse(op, edge.a, false, o.a) ||
        (IsBinary(op) && !Parse(op, edge.b, false, o.b))) {
      std::fprintf(stderr, "cascadium-x87-record: cannot read the edge case \"%s\" (%s %s)\n",
                   edge.why, edge.a, edge.b);
      return false;
    }
    const Value result = Evaluate<HardwareBackend>(op, o);
    out += "    {" + Quoted(edge.operation) + ", " + Quoted(edge.a) + ", " + Quoted(edge.b) + ", " +
           Quoted(Format(op, result, true)) + ",\n     " + Quoted(edge.why) + "},\n";
  }
  out += "};\n\n}  // namespace cascadium::x87\n";

  const std::string temporary = std::string(path) + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "cascadium-x87-record: cannot write %s\n", temporary.c_str());
    return false;
  }
  const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path) != 0) {
    std::remove(temporary.c_str());
    std::fprintf(stderr, "cascadium-x87-record: cannot write %s\n", path);
    return false;
  }
  return true;
}

}  // namespace
}  // namespace cascadium::x87

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cascadium-x87-record FILE\n");
    return 2;
  }
  return cascadium::x87::Record(argv[1]) ? 0 : 1;
}
