// SPDX-License-Identifier: MIT
#include "kit/state/run_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "flow/spout.h"
#include "kit/digest/crc32.h"
#include "platform/bit_cast.h"
#include "platform/extended_math.h"

namespace cascadium {
namespace {

// Turns a run halted between frames into one self-describing block of bytes and back. Saving
// copies the demo and its clock into a snapshot, checks it and writes it. Loading checks the
// header, length and checksum, decodes into a fresh snapshot, checks that by the same rules and
// only then changes the demo. One walk over the fields serves the writing, the reading and the
// measuring, so the block's layout follows from it. Refusals come back as a line of text, and an
// empty string means success.
constexpr std::size_t kEditionNameBytes = 8;
// The magic is at 0, the version at 8, the edition's name at 12 and the total length at 20.
constexpr std::size_t kHeaderBytes = kRunStateMagic.size() + 4 + kEditionNameBytes + 4;  // 24
constexpr std::size_t kChecksumBytes = 4;
constexpr int kShimmerTop = 5;  // round(5u) for a draw u below 1
constexpr uint32_t kRandomMask = 0xFFFFFF;
constexpr uint64_t kLongestFrameNanos = 86'400'000'000'000;  // a day, as --frame-time allows
constexpr int kCountStep = 50;
constexpr uint8_t kPaletteTop = 63;
constexpr int kGridColumns = kScreenWidth / 8;  // the text grid over the graphics screen

// One walk over the fields, shared by the writer, the reader and the layout, so the three
// cannot disagree on the order or the widths. `S` is RunSnapshot for the reader, const for the
// others; each Io takes a field by reference and writes it out, reads it in or counts it.
template <class Io, class S>
void VisitSections(Io& io, S& s, const EditionProfile& edition) {
  // The order and widths here are the format itself. Swapping two fields of equal width would
  // leave length and checksum valid, so a block written before under the same version would be
  // misread.
  io.Section("run");
  io.Signed16(s.run.activeCount);
  io.Signed64(s.run.frameCount);
  io.Signed16(s.run.showOverlay);
  io.Signed16(s.run.smoothDeposit);
  io.Byte(s.run.keyText.length);
  io.Byte(s.run.keyText.chars[0]);
  io.Byte(s.run.keyText.chars[1]);
  io.Signed16(s.run.keyCode);

  io.Section("meter");
  io.Single(s.meter.lastClock);
  io.Signed64(s.meter.lastFrameMark);
  io.Signed64(s.meter.framesPerSecond);

  io.Section("clock");
  io.Unsigned32(s.clock.startHundredths);
  io.Unsigned64(s.clock.frameTimeNanos);
  io.Signed64(s.clock.frame);

  io.Section("random");
  io.Unsigned32(s.random.state);

  io.Section("keys");
  io.Byte(s.keys.head);
  io.Byte(s.keys.count);
  // Every slot is stored, waiting or not, which keeps the section's size fixed.
  for (auto& key : s.keys.keys) {
    io.Byte(key.length);
    io.Byte(key.chars[0]);
    io.Byte(key.chars[1]);
  }

  io.Section("particles");
  // The one section whose length varies with the edition; RunStateSize relies on that.
  for (int i = 0; i < edition.particleCapacity; ++i) {
    auto& p = s.particles.records[static_cast<std::size_t>(i)];
    io.Single(p.x);
    io.Single(p.y);
    io.Single(p.dx);
    io.Single(p.dy);
  }

  io.Section("flow");
  io.Bytes(s.flow.bytes);

  io.Section("shimmer");
  for (auto& entry : s.shimmer) io.Signed16(entry);

  io.Section("display");
  io.Byte(s.display.mode);
  io.Bytes(s.display.pixels);
  for (auto& entry : s.display.dac.entries) io.Bytes(entry);
  io.Byte(s.display.dac.writeIndex);
  io.Byte(s.display.dac.component);
  io.Bytes(s.display.dac.pending);
  io.Unsigned32(s.display.dac.changes);
  io.Signed16(s.display.current.x);
  io.Signed16(s.display.current.y);
  io.Byte(s.display.drawingColour);
  io.Byte(s.display.text.columns);
  io.Byte(s.display.text.row);
  io.Byte(s.display.text.column);
  io.Byte(s.display.text.textColour);
  io.Byte(s.display.text.attribute);
  for (auto& cell : s.display.text.cells) {
    io.Byte(cell.character);
    io.Byte(cell.attribute);
  }
}

// Lowest byte first, whatever the machine's order: 576 (0x0240) in two bytes becomes 40 02.
void PutLittle(uint8_t* at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint64_t GetLittle(const uint8_t* at, int bytes) {
  uint64_t value = 0;
  // The byte is widened before the shift, since shifts reach 56 bits and an int has no room for
  // them.
  for (int i = 0; i < bytes; ++i) value |= uint64_t{at[i]} << (8 * i);
  return value;
}

// Knows only where the next byte goes, not where the block ends, so the block must have
// RunStateSize bytes before the walk begins.
class Writer {
 public:
  explicit Writer(uint8_t* at) : at_(at) {}
  void Section(std::string_view) {}
  // A template so that fields of differing types, the display mode's enum among them, can each be
  // stored as one byte.
  template <class T>
  void Byte(const T& v) { Put(static_cast<uint8_t>(v), 1); }
  void Signed16(int16_t v) { Put(static_cast<uint16_t>(v), 2); }
  void Unsigned32(uint32_t v) { Put(v, 4); }
  void Signed64(int64_t v) { Put(static_cast<uint64_t>(v), 8); }
  void Unsigned64(uint64_t v) { Put(v, 8); }
  // The bit pattern is stored, not a rounded text or integer, so the run goes on from exactly the
  // same float.
  void Single(float v) { Put(bit_cast<uint32_t>(v), 4); }
  template <std::size_t N>
  void Bytes(const std::array<uint8_t, N>& bytes) {
    std::memcpy(at_, bytes.data(), N);
    at_ += N;
  }
  // After the walk this is the place of the checksum.
  uint8_t* At() const { return at_; }

 private:
  void Put(uint64_t value, int bytes) {
    PutLittle(at_, value, bytes);
    at_ += bytes;
  }
  uint8_t* at_;
};

// The reader is only given a block whose length has been checked, so it never reads past it.
class Reader {
 public:
  explicit Reader(const uint8_t* at) : at_(at) {}
  void Section(std::string_view) {}
  template <class T>
  void Byte(T& v) { v = static_cast<T>(Get(1)); }
  // The way back for negative values: FF FF is read as 65535 and becomes -1 again.
  void Signed16(int16_t& v) { v = static_cast<int16_t>(static_cast<uint16_t>(Get(2))); }
  void Unsigned32(uint32_t& v) { v = static_cast<uint32_t>(Get(4)); }
  void Signed64(int64_t& v) { v = static_cast<int64_t>(Get(8)); }
  void Unsigned64(uint64_t& v) { v = Get(8); }
  void Single(float& v) { v = bit_cast<float>(static_cast<uint32_t>(Get(4))); }
  template <std::size_t N>
  void Bytes(std::array<uint8_t, N>& bytes) {
    std::memcpy(bytes.data(), at_, N);
    at_ += N;
  }

 private:
  uint64_t Get(int bytes) {
    const uint64_t value = GetLittle(at_, bytes);
    at_ += bytes;
    return value;
  }
  const uint8_t* at_;
};

// Takes the same walk as the writer but only adds up widths; the values passed in do not matter.
class Measure {
 public:
  void Section(std::string_view name) {
    // The section before ends where this one starts, so it has to be closed before the new one is
    // added.
    Close();
    sections.push_back({name, offset, 0});
  }
  template <class T>
  void Byte(const T&) { offset += 1; }
  void Signed16(int16_t) { offset += 2; }
  void Unsigned32(uint32_t) { offset += 4; }
  void Signed64(int64_t) { offset += 8; }
  void Unsigned64(uint64_t) { offset += 8; }
  void Single(float) { offset += 4; }
  template <std::size_t N>
  void Bytes(const std::array<uint8_t, N>&) { offset += N; }
  // The last section has no successor to close it, so the caller does so after the walk. Closing
  // twice at the same offset gives the same size.
  void Close() {
    if (!sections.empty()) sections.back().size = offset - sections.back().offset;
  }

  // The walk covers the body only, so counting starts behind the header, which is entered as a
  // finished section.
  std::size_t offset = kHeaderBytes;
  std::vector<RunStateSection> sections{{"header", 0, kHeaderBytes}};
};

// The name ends at the first zero and the rest of the field must be zero too: "1.4" needs five
// zeros after it. A name that fills all eight bytes has no zero.
const EditionProfile* EditionNamed(std::span<const uint8_t> field) {
  std::size_t length = 0;
  while (length < field.size() && field[length] != 0) ++length;
  for (std::size_t i = length; i < field.size(); ++i) {
    if (field[i] != 0) return nullptr;
  }
  return FindEdition(std::string_view(reinterpret_cast<const char*>(field.data()), length));
}

std::string Number(int64_t value) { return std::to_string(value); }

// Flags use 0 for off and -1 for on; any other value is refused.
bool IsFlag(int16_t value) { return value == 0 || value == -1; }

// The drift the spout recipe gives: its bounds are those of the lowest and highest draws.
bool DriftInRange(float dx, const EditionProfile& edition) {
  const float first = StartDx(0.0f, edition);
  // This is 1 - 2^-24, the largest float below 1. The two results are then ordered with min and
  // max, because the recipe may fall as the draw rises.
  const float last = StartDx(1.0f - 1.0f / 16777216.0f, edition);
  return dx >= std::min(first, last) && dx <= std::max(first, last);
}

// A particle the pass can deposit and move without its marks leaving the buffer, now or in any
// later frame: inside the field, falling, drifting towards the side it escapes by as every
// drift the recipe gives does. Each move then keeps it inside or sends it back to the spout.
bool ParticleInRange(const Particle& p, const EditionProfile& edition) {
  // The range test below would let an infinite dy through, as it has only a lower bound.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.dx) || !std::isfinite(p.dy)) {
    return false;
  }
  return p.x >= 0.0f && p.x <= 70.0f && p.y >= 0.0f && p.y <= edition.bottomLimit &&
         DriftInRange(p.dx, edition) && p.dy >= 0.0f;
}

// The buffer starts with its width in bits and its height, each as a little-endian 16-bit number:
// 576 is 40 02 and 152 is 98 00 in hex.
bool FlowHeaderIntact(const FlowBuffer& flow) {
  constexpr uint16_t kWidthInBits = kFlowColumns * 8;
  return flow.bytes[0] == (kWidthInBits & 0xFF) && flow.bytes[1] == (kWidthInBits >> 8) &&
         flow.bytes[2] == (kFlowRows & 0xFF) && flow.bytes[3] == (kFlowRows >> 8);
}

std::string CheckDisplay(const Display& display) {
  if (display.mode != DisplayMode::kGraphics) {
    return "the display is not in the graphics mode a running demo is in";
  }
  for (std::size_t i = 0; i < display.dac.entries.size(); ++i) {
    for (uint8_t component : display.dac.entries[i]) {
      // Palette components have 6 bits, so 63 is the highest.
      if (component > kPaletteTop) {
        return "palette entry " + Number(static_cast<int64_t>(i)) + " holds a component above 63";
      }
    }
  }
  // The component counts 0 to 2 through red, green and blue of the colour being written to the
  // port.
  if (display.dac.component > 2 ||
      std::any_of(display.dac.pending.begin(), display.dac.pending.end(),
                  [](uint8_t c) { return c > kPaletteTop; })) {
    return "the palette port's component count or pending colour is out of range";
  }
  // Rows and columns count from 1. Column 41 is allowed as well, where the cursor stands just past
  // a full row of 40.
  const TextState& text = display.text;
  // Over the graphics screen the text state keeps the grid's 40 columns.
  if (text.columns != kGridColumns || text.row < 1 || text.row > kTextRows ||
      text.column < 1 || text.column > text.columns + 1) {
    return "the text cursor or row width is out of range";
  }
  return {};
}

}  // namespace

std::vector<RunStateSection> RunStateSections(const EditionProfile& edition) {
  static const RunSnapshot kWidths;  // only the widths of its fields are taken
  Measure measure;
  VisitSections(measure, kWidths, edition);
  measure.Close();
  // The checksum is not part of the walk, so its section is added by hand at the offset where the
  // body ends.
  measure.sections.push_back({"checksum", measure.offset, kChecksumBytes});
  return measure.sections;
}

std::size_t RunStateSize(const EditionProfile& edition) {
  // Only the particle records depend on the edition; the rest is measured once.
  static const std::size_t kWithoutParticles = [] {
    // Any edition would do for this copy, since its particle count is set to zero and nothing else
    // in it changes the layout.
    EditionProfile none = kEdition14;
    none.particleCapacity = 0;
    const RunStateSection last = RunStateSections(none).back();
    return last.offset + last.size;
  }();
  // Four floats a particle, 16 bytes: a capacity of 1000 adds 16000. This must match what the
  // particles section of VisitSections writes.
  return kWithoutParticles + static_cast<std::size_t>(edition.particleCapacity) * sizeof(float) * 4;
}

// Copies the state without touching the demo. Of the display, just the members that VisitSections
// stores are taken, so a member added to the walk has to be copied here and in RestoreRunSnapshot
// too.
std::unique_ptr<RunSnapshot> TakeRunSnapshot(const Demo& demo, const VirtualClock& clock) {
  auto snapshot = std::make_unique<RunSnapshot>();
  snapshot->edition = demo.profile;
  snapshot->clock = clock;
  snapshot->run = demo.run;
  snapshot->meter = demo.meter;
  snapshot->random = demo.platform.random;
  snapshot->keys = demo.platform.keys;
  snapshot->particles = demo.particles;
  snapshot->flow = demo.flow;
  snapshot->shimmer = demo.tables.shimmer;
  const Display& display = demo.platform.display;
  snapshot->display.mode = display.mode;
  snapshot->display.pixels = display.pixels;
  snapshot->display.dac = display.dac;
  snapshot->display.current = display.current;
  snapshot->display.drawingColour = display.drawingColour;
  snapshot->display.text = display.text;
  return snapshot;
}

// Returns the first fault found, or an empty string. Saving and loading both go through it, so a
// state that could not be loaded again is refused when it is saved. The edition is tested first
// because later limits are read from it.
std::string CheckRunSnapshot(const RunSnapshot& s) {
  if (s.edition == nullptr) return "no edition";
  const EditionProfile& edition = *s.edition;
  const RunState& run = s.run;
  if (run.activeCount < kCountStep || run.activeCount > edition.particleCapacity ||
      run.activeCount % kCountStep != 0) {
    return "activeCount " + Number(run.activeCount) + " is not 50 to " +
           Number(edition.particleCapacity) + " in steps of 50";
  }
  // The highest 64-bit count is refused because counting the next frame would overflow it.
  if (run.frameCount < 0 || run.frameCount == std::numeric_limits<int64_t>::max()) {
    return "frameCount " + Number(run.frameCount) + " leaves no next frame";
  }
  if (!IsFlag(run.showOverlay) || !IsFlag(run.smoothDeposit)) {
    return "showOverlay or smoothDeposit is neither 0 nor -1";
  }
  if (run.smoothDeposit != 0 && !edition.hasSmoothDeposit) {
    return "smoothDeposit is on in edition " + std::string(edition.name) + ", which has none";
  }
  if (run.keyText.length > 2) return "the last key poll holds more than two characters";
  const FrameRateMeter& meter = s.meter;
  if (!std::isfinite(meter.lastClock) || meter.lastClock < 0.0f || meter.lastClock >= 86400.0f) {
    return "the meter's lastClock is not a time of day";
  }
  // The mark cannot lie ahead of the current frame, nor the rate exceed the frames up to the mark.
  // With frameCount 1000, a mark of 980 and a rate of 70 pass; a mark of 1001 does not.
  if (meter.lastFrameMark < 0 || meter.lastFrameMark > run.frameCount ||
      meter.framesPerSecond < 0 || meter.framesPerSecond > meter.lastFrameMark) {
    return "the meter's frame counts do not fit frameCount " + Number(run.frameCount);
  }
  // The start must be below a full day, while the frame time may be exactly one.
  if (s.clock.startHundredths >= kHundredthsPerDay || s.clock.frameTimeNanos > kLongestFrameNanos ||
      s.clock.frame < 0) {
    return "the clock's start, frame time or frame is out of range";
  }
  if ((s.random.state & ~kRandomMask) != 0) return "the random state is wider than 24 bits";
  const KeyQueue& keys = s.keys;
  if (keys.head < 0 || keys.head >= KeyQueue::kCapacity || keys.count < 0 ||
      keys.count > KeyQueue::kCapacity) {
    return "the key queue's head or count is out of range";
  }
  for (int i = 0; i < KeyQueue::kCapacity; ++i) {
    const KeyText& key = keys.keys[static_cast<std::size_t>(i)];
    // The slot's distance from the head, wrapped round the ring; adding the capacity keeps the
    // remainder from going negative. Were the capacity 16, with head 14 and count 3, slot 0 would
    // be (0 - 14 + 16) % 16 = 2 places on and waiting, and slot 1, at 3, would be free.
    const bool waiting = (i - keys.head + KeyQueue::kCapacity) % KeyQueue::kCapacity < keys.count;
    // A free slot may be empty or hold an old key, but a waiting one needs at least one character.
    if (key.length > 2 || (waiting && key.length == 0)) {
      return "key queue slot " + Number(i) + " holds no key that can be typed";
    }
  }
  // Idle particles are checked as well, since a later rise in activeCount would bring them into
  // use. The message counts them from 1.
  for (int i = 0; i < edition.particleCapacity; ++i) {
    if (!ParticleInRange(s.particles.records[static_cast<std::size_t>(i)], edition)) {
      return "particle " + Number(i + 1) + " lies outside the field or moves away from it";
    }
  }
  if (!FlowHeaderIntact(s.flow)) return "the flow buffer's header is not 576 bits by 152 rows";
  for (std::size_t i = 0; i < s.shimmer.size(); ++i) {
    if (s.shimmer[i] < 0 || s.shimmer[i] > kShimmerTop) {
      return "shimmer entry " + Number(static_cast<int64_t>(i)) + " is not 0 to 5";
    }
  }
  return CheckDisplay(s.display);
}

// Needs a snapshot with an edition and a block of at least RunStateSize bytes; it checks neither.
void WriteRunState(const RunSnapshot& snapshot, std::span<uint8_t> block) {
  const EditionProfile& edition = *snapshot.edition;
  const std::size_t size = RunStateSize(edition);
  uint8_t* at = block.data();
  std::memcpy(at, kRunStateMagic.data(), kRunStateMagic.size());
  at += kRunStateMagic.size();
  PutLittle(at, kRunStateVersion, 4);
  at += 4;
  // The field is cleared first because EditionNamed refuses a name with anything but zeros behind
  // it.
  std::memset(at, 0, kEditionNameBytes);
  std::memcpy(at, edition.name.data(), std::min(edition.name.size(), kEditionNameBytes));
  at += kEditionNameBytes;
  // The length is that of the whole block, header and checksum included.
  PutLittle(at, size, 4);
  at += 4;
  Writer writer(at);
  VisitSections(writer, snapshot, edition);
  // The checksum covers everything before it, header too, so it can only be worked out once the
  // body is written.
  const std::size_t body = size - kChecksumBytes;
  PutLittle(writer.At(), UpdateCrc32(0, block.first(body)), 4);
}

std::vector<uint8_t> WriteRunState(const RunSnapshot& snapshot) {
  std::vector<uint8_t> block(RunStateSize(*snapshot.edition));
  WriteRunState(snapshot, block);
  return block;
}

namespace {

// ReadRunState into `read`, which holds whatever was decoded when it refuses.
std::string DecodeRunState(std::span<const uint8_t> block, const EditionProfile* expected,
                           RunSnapshot& read) {
  if (block.empty()) return "empty: no run state in it";
  // Nothing in the header may be read until the block is known to be long enough to hold one.
  if (block.size() < kHeaderBytes) {
    return "truncated: " + Number(static_cast<int64_t>(block.size())) +
           " bytes, shorter than a run state's header";
  }
  if (std::memcmp(block.data(), kRunStateMagic.data(), kRunStateMagic.size()) != 0) {
    return "not a Cascadium run state (no CASCSTAT at its start)";
  }
  const std::size_t versionAt = kRunStateMagic.size();
  const uint64_t version = GetLittle(block.data() + versionAt, 4);
  // The version comes before the other fields, as their places and meaning hold for this version
  // alone.
  if (version != kRunStateVersion) {
    return "run state format version " + std::to_string(version) + "; this build reads version " +
           std::to_string(kRunStateVersion);
  }
  const EditionProfile* edition = EditionNamed(block.subspan(versionAt + 4, kEditionNameBytes));
  if (edition == nullptr) return "a run state of no known edition";
  // A null `expected` accepts any known edition. Profiles are compared by address, so `expected`
  // has to be the very profile FindEdition returns, not a copy.
  if (expected != nullptr && edition != expected) {
    return "a run state of edition " + std::string(edition->name) + ", not " +
           std::string(expected->name);
  }
  // The size to read is worked out from the edition; the length field is only compared with it and
  // does not steer any read.
  const std::size_t size = RunStateSize(*edition);
  const uint64_t length = GetLittle(block.data() + versionAt + 4 + kEditionNameBytes, 4);
  if (length != size) {
    return "its length field says " + std::to_string(length) + " bytes; a run state of edition " +
           std::string(edition->name) + " has " + std::to_string(size);
  }
  if (block.size() < size) {
    return "truncated: " + Number(static_cast<int64_t>(block.size())) + " of " +
           Number(static_cast<int64_t>(size)) + " bytes";
  }
  if (block.size() > size) {
    return Number(static_cast<int64_t>(block.size() - size)) + " bytes follow the " +
           Number(static_cast<int64_t>(size)) + "-byte run state";
  }
  const std::size_t body = size - kChecksumBytes;
  // Tested before decoding, so that damage is reported as such and not as some odd field value.
  if (UpdateCrc32(0, block.first(body)) != GetLittle(block.data() + body, 4)) {
    return "checksum mismatch: the run state is damaged";
  }
  read.edition = edition;
  // The capacity is not stored in the block; it follows from the edition.
  read.particles.capacity = edition->particleCapacity;
  Reader reader(block.data() + kHeaderBytes);
  VisitSections(reader, read, *edition);
  // A matching checksum shows only that the bytes agree with it, so the values still have to pass
  // the range checks.
  return CheckRunSnapshot(read);
}

}  // namespace

std::string ReadRunState(std::span<const uint8_t> block, const EditionProfile* expected,
                         RunSnapshot& snapshot) {
  // Decoding goes into a separate snapshot, so the caller's one keeps its content when the block
  // is refused.
  auto read = std::make_unique<RunSnapshot>();
  if (std::string error = DecodeRunState(block, expected, *read); !error.empty()) return error;
  snapshot = *read;
  return {};
}

std::string RestoreRunSnapshot(const RunSnapshot& snapshot, Demo& target) {
  // Both refusals come before the first assignment, so a refused target is left as it was.
  if (snapshot.edition != target.profile) {
    return "a run state of edition " + std::string(snapshot.edition->name) +
           " cannot go on in a run of edition " + std::string(target.profile->name);
  }
  // A mismatch means start-up has not set the capacity yet. Below only the records are copied, and
  // the target keeps its own capacity.
  if (target.particles.capacity != target.profile->particleCapacity) {
    return "the run to restore into has not been started up";
  }
  target.run = snapshot.run;
  target.meter = snapshot.meter;
  target.platform.random = snapshot.random;
  target.platform.keys = snapshot.keys;
  target.particles.records = snapshot.particles.records;
  target.flow = snapshot.flow;
  target.tables.shimmer = snapshot.shimmer;
  Display& display = target.platform.display;
  display.mode = snapshot.display.mode;
  display.pixels = snapshot.display.pixels;
  display.dac = snapshot.display.dac;
  display.current = snapshot.display.current;
  display.drawingColour = snapshot.display.drawingColour;
  display.text = snapshot.display.text;
  // Between frames the flow buffer is the block selected for byte access.
  SelectByteBlock(target.platform.bytes, AsByteBlock(target.flow));
  return {};
}

std::string SaveRunState(const Demo& demo, const VirtualClock& clock, std::span<uint8_t> block) {
  // The size must match exactly, for DecodeRunState refuses extra bytes as well as missing ones.
  if (block.size() != RunStateSize(*demo.profile)) {
    return "a run state of edition " + std::string(demo.profile->name) + " takes " +
           std::to_string(RunStateSize(*demo.profile)) + " bytes";
  }
  const std::unique_ptr<RunSnapshot> snapshot = TakeRunSnapshot(demo, clock);
  // CheckRunSnapshot would refuse this too, but only as a wrong display mode; testing it first
  // tells the user that the run is over.
  if (snapshot->display.mode != DisplayMode::kGraphics) {
    return "the run has ended: there is no next frame to go on with";
  }
  if (std::string error = CheckRunSnapshot(*snapshot); !error.empty()) return error;
  // The caller's block is first written here, after every check, so a refusal leaves it unchanged.
  WriteRunState(*snapshot, block);
  return {};
}

std::string LoadRunState(std::span<const uint8_t> block, Demo& target, VirtualClock& clock) {
  auto snapshot = std::make_unique<RunSnapshot>();
  if (std::string error = DecodeRunState(block, target.profile, *snapshot); !error.empty()) {
    return error;
  }
  if (std::string error = RestoreRunSnapshot(*snapshot, target); !error.empty()) return error;
  // The clock is set last, once the demo has been restored, so a failed load changes neither of
  // them.
  clock = snapshot->clock;
  return {};
}

}  // namespace cascadium
