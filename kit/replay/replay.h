// SPDX-License-Identifier: MIT
// A recorded run: every value the host gave the core (the time-of-day readings and the keys as
// they entered the type-ahead queue), with the state of the simulation every thousand frames
// and at the end, so that playing it back can say where it went astray.
//
// On disk it is plain text, one fact a line, each line ending in a line feed:
//
//   cascadium-replay 1                  the format and its version, always the first line
//   edition 1.4                         the edition that ran, always the second
//   clock 36000.05 517                  517 readings in a row of 36000.05 s since midnight
//   key 41 +                            a key that entered the queue in frame 41
//   check 1000 flow 1a2b3c4d particles 5e6f7a8b
//                                       CRC-32s at the end of frame 1000
//   end 41234 esc yes flow <sha256> particles <sha256> screen <sha256>
//                                       the last line: frames run, whether Esc ended the run
//
// Lines come in the order things happened: a run of clock readings is cut short by any other
// line, so everything between the checks of frames 1000 and 2000 happened in frames 1001 to
// 2000. Each fact has exactly one spelling (single blanks, no leading zeros, lower-case
// hexadecimal), so two recordings of the same run are the same bytes and a diff shows only
// what differs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "editions/edition_profile.h"
#include "platform/keyboard.h"
#include "kit/digest/sha256.h"

namespace cascadium {

inline constexpr std::string_view kReplayMagic = "cascadium-replay";
inline constexpr int kReplayVersion = 1;
inline constexpr int64_t kFramesPerCheck = 1000;

using ReplayDigest = Sha256Digest;

struct ClockRun {
  uint32_t hundredths = 0;  // time of day, 0 to 8639999
  uint64_t count = 0;       // consecutive readings of it, 1 or more
  friend bool operator==(const ClockRun&, const ClockRun&) = default;
};

struct RecordedKey {
  int64_t frame = 0;  // the frame whose keyboard poll put it in the queue
  KeyText key;
  friend bool operator==(const RecordedKey&, const RecordedKey&) = default;
};

// At the end of a frame that is a multiple of kFramesPerCheck.
struct ReplayCheck {
  int64_t frame = 0;
  uint32_t flowCrc = 0;       // the whole flow buffer, header included
  uint32_t particlesCrc = 0;  // every particle record, 16 bytes each as the dump has them
  friend bool operator==(const ReplayCheck&, const ReplayCheck&) = default;
};

struct ReplayEnd {
  int64_t frames = 0;
  bool endedByEsc = false;
  ReplayDigest flow{};
  ReplayDigest particles{};
  ReplayDigest screen{};
  friend bool operator==(const ReplayEnd&, const ReplayEnd&) = default;
};

struct Replay {
  const EditionProfile* edition = nullptr;
  std::vector<ClockRun> clock;
  std::vector<RecordedKey> keys;
  std::vector<ReplayCheck> checks;
  ReplayEnd end;
};

// The longest key name written ("backspace", "extended 255" and the like stay well below).
inline constexpr size_t kMaxKeyNameLength = 16;

// A key as a line names it: "+", "a", "tab", "esc", "up", "f1", "code 13", "extended 133".
// Writes it into `out` and returns its length.
size_t WriteKeyName(const KeyText& key, char* out);
// The key a name stands for, if the name is the one spelling WriteKeyName gives it.
std::optional<KeyText> ReadKeyName(std::string_view name);

}  // namespace cascadium
