// SPDX-License-Identifier: MIT
#include "kit/replay/replay_writer.h"

#include <charconv>
#include <cstring>

namespace cascadium {
namespace {

// Formats a recorded run as text, straight into a fixed buffer that goes to the sink when room
// runs short. Each helper writes at a pointer and returns the place after its text, so calls
// chain. Equal clock readings gather in one pending run, closed before a key, check or end line is
// written, so that lines keep the order of the calls.
constexpr char kHexDigits[] = "0123456789abcdef";

char* Put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

template <typename Number>
char* PutNumber(char* at, Number value) {
  return std::to_chars(at, at + 24, value).ptr;
}

char* PutHex32(char* at, uint32_t value) {
  // Eight digits whatever the value, highest first: 0x1a gives 0000001a.
  for (int shift = 28; shift >= 0; shift -= 4) *at++ = kHexDigits[(value >> shift) & 15];
  return at;
}

char* PutDigest(char* at, const ReplayDigest& digest) {
  for (uint8_t byte : digest) {
    *at++ = kHexDigits[byte >> 4];
    *at++ = kHexDigits[byte & 15];
  }
  return at;
}

// Each writes its line, line feed included, and gives the place after it.
char* PutClockLine(char* at, const ClockRun& run) {
  at = Put(at, "clock ");
  // The fraction keeps its leading zero: 1205 read 3 times gives "clock 12.05 3".
  at = PutNumber(at, run.hundredths / 100);
  *at++ = '.';
  *at++ = static_cast<char>('0' + run.hundredths % 100 / 10);
  *at++ = static_cast<char>('0' + run.hundredths % 10);
  at = Put(at, " ");
  at = PutNumber(at, run.count);
  *at++ = '\n';
  return at;
}

char* PutEndLine(char* at, const ReplayEnd& end) {
  at = Put(at, "end ");
  at = PutNumber(at, end.frames);
  at = Put(at, end.endedByEsc ? " esc yes" : " esc no");
  at = PutDigest(Put(at, " flow "), end.flow);
  at = PutDigest(Put(at, " particles "), end.particles);
  at = PutDigest(Put(at, " screen "), end.screen);
  *at++ = '\n';
  return at;
}

}  // namespace

ReplayWriter::ReplayWriter(ReplaySink& sink, const EditionProfile& edition) : sink_(sink) {
  char* at = LineStart();
  at = Put(at, kReplayMagic);
  at = Put(at, " ");
  LineEnd(PutNumber(at, kReplayVersion));
  at = LineStart();
  at = Put(at, "edition ");
  LineEnd(Put(at, edition.name));
}

void ReplayWriter::ClockRead(uint32_t hundredths) {
  if (run_.count > 0 && run_.hundredths == hundredths) {
    ++run_.count;
    return;
  }
  // Readings 500, 500, 501 write "clock 5.00 2" when 501 comes, which then starts a run of one.
  CloseClockRun();
  run_ = {hundredths, 1};
}

void ReplayWriter::KeyEntered(int64_t frame, const KeyText& key) {
  CloseClockRun();
  char* at = Put(LineStart(), "key ");
  at = PutNumber(at, frame);
  at = Put(at, " ");
  LineEnd(at + WriteKeyName(key, at));
}

void ReplayWriter::Checked(const ReplayCheck& check) {
  CloseClockRun();
  char* at = Put(LineStart(), "check ");
  at = PutNumber(at, check.frame);
  at = PutHex32(Put(at, " flow "), check.flowCrc);
  LineEnd(PutHex32(Put(at, " particles "), check.particlesCrc));
}

void ReplayWriter::Ended(const ReplayEnd& end) {
  CloseClockRun();
  char* start = LineStart();
  used_ += static_cast<size_t>(PutEndLine(start, end) - start);
  Flush();
}

std::string ReplayWriter::TextToCome(const ReplayEnd& end) const {
  std::string text(buffer_.data(), used_);
  std::array<char, kLongestLine> line;
  // The same order as in Ended, but formatted in a local array, so that buffer_, used_ and run_
  // stay as they are.
  if (run_.count > 0) text.append(line.data(), PutClockLine(line.data(), run_));
  text.append(line.data(), PutEndLine(line.data(), end));
  return text;
}

void ReplayWriter::Flush() {
  if (ok_ && used_ > 0) ok_ = sink_.Take(std::string_view(buffer_.data(), used_));
  // Emptied after a refusal too, so later lines still find room; their text is dropped.
  used_ = 0;
}

void ReplayWriter::CloseClockRun() {
  if (run_.count == 0) return;
  char* start = LineStart();
  used_ += static_cast<size_t>(PutClockLine(start, run_) - start);
  run_ = {};
}

char* ReplayWriter::LineStart() {
  // Flushes once used_ passes 65216, since the Put helpers check no bounds and rely on 320 free
  // bytes.
  if (kBufferBytes - used_ < kLongestLine) Flush();
  return buffer_.data() + used_;
}

void ReplayWriter::LineEnd(char* end) {
  *end++ = '\n';
  used_ = static_cast<size_t>(end - buffer_.data());
}

}  // namespace cascadium
