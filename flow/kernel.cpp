#include "flow/kernel.h"

#include <stdexcept>

namespace cascadium {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

uint16_t ParamWord(ByteBlock block, int at) {
  return static_cast<uint16_t>(block.data[at] | block.data[at + 1] << 8);
}

}  // namespace

std::string ReadKernelText(KernelImage& image, std::string_view text, int words) {
  image = KernelImage{};
  if (words < 0 || words > kMaxKernelWords) return "kernel text: bad word count";
  size_t at = 0;
  for (int k = 0; k < words; ++k) {
    while (at < text.size() && IsSeparator(text[at])) ++at;
    if (at >= text.size()) {
      image = KernelImage{};
      return "kernel text: ends after " + std::to_string(k) + " of " + std::to_string(words) +
             " words";
    }
    size_t end = text.find_first_of(",\n", at);
    std::string_view item = text.substr(at, end == std::string_view::npos ? end : end - at);
    while (!item.empty() && IsSeparator(item.back())) item.remove_suffix(1);
    int value = 0;
    bool wellFormed = item.size() == 6 && item[0] == '&' && item[1] == 'H';
    for (size_t i = 2; wellFormed && i < item.size(); ++i) {
      int digit = HexDigit(item[i]);
      wellFormed = digit >= 0;
      value = value * 16 + digit;
    }
    if (!wellFormed) {
      image = KernelImage{};
      return "kernel text: item " + std::to_string(k) + " is not of the form &Hxxxx";
    }
    image.words[k] = static_cast<uint16_t>(value);
    at = end == std::string_view::npos ? text.size() : end + 1;
  }
  // The loader never reads the end item, but a text without one is not a kernel text.
  while (at < text.size() && IsSeparator(text[at])) ++at;
  if (text.substr(at, 3) != "EOD") {
    image = KernelImage{};
    return "kernel text: no EOD item after the " + std::to_string(words) + " words";
  }
  image.length = words;
  return {};
}

void LoadKernel(KernelImage& image, Platform& platform, FlowBuffer& flow, LookupTables& tables,
                const EditionProfile& profile) {
  std::string error = ReadKernelText(image, profile.kernelText, profile.kernelWords);
  if (!error.empty()) throw std::logic_error(error);
  image.words[kKernelParamFlowSegment] = kFlowBufferSegment;
  image.words[kKernelParamFirstPixel] = kFirstKernelPixel;  // the block begins its segment
  image.words[kKernelParamDecaySegment] = kDecayTableSegment;
  MapSegment(platform.segments, kFlowBufferSegment, AsByteBlock(flow));
  MapSegment(platform.segments, kDecayTableSegment, DecayTableBlock(tables));
  MapSegment(platform.segments, kKernelDataSegment, AsByteBlock(image));
}

void RunKernel(Platform& platform, KernelImage& image) {
  SelectByteBlock(platform.bytes, AsByteBlock(image));
  CallMachineCode(platform, kKernelEntryOffset);
  SelectByteBlock(platform.bytes,
                  FindSegment(platform.segments, image.words[kKernelParamFlowSegment]));
}

void FourNeighbourPassReference(uint8_t* buffer, const int16_t* decay) {
  for (int p = kFirstKernelPixel; p < kFirstKernelPixel + kKernelPixels; ++p) {
    int s = buffer[p + 1] + buffer[p - 1] + buffer[p + kFlowColumns] + buffer[p - kFlowColumns];
    buffer[p] = static_cast<uint8_t>(decay[s]);
  }
}

void FiveTapPassReference(uint8_t* buffer, const int16_t* decay) {
  for (int p = kFirstKernelPixel; p < kFirstKernelPixel + kKernelPixels; ++p) {
    int s = buffer[p] + buffer[p + 1] + buffer[p - 1] + buffer[p + kFlowColumns] +
            buffer[p - kFlowColumns];
    buffer[p] = static_cast<uint8_t>(decay[s]);
  }
}

void FourNeighbourPass(uint8_t* buffer, const int16_t* decay) {
  FourNeighbourPassReference(buffer, decay);
}

void FiveTapPass(uint8_t* buffer, const int16_t* decay) { FiveTapPassReference(buffer, decay); }

void RunInlineBlur(ByteAccess& bytes, const LookupTables& tables) {
  for (int p = kFirstKernelPixel; p < kFirstKernelPixel + kKernelPixels; ++p) {
    auto at = static_cast<uint16_t>(p);
    int s = ReadByte(bytes, at) + ReadByte(bytes, at + 1) + ReadByte(bytes, at - 1) +
            ReadByte(bytes, at + kFlowColumns) + ReadByte(bytes, at - kFlowColumns);
    WriteByte(bytes, at, tables.decay[s]);
  }
}

void NativeKernel::FarCall(ByteBlock block, uint16_t /*codeSegment*/, uint16_t offset,
                           const SegmentMap& segments) {
  // The code finds its parameter block 16 bytes before its entry, as the shipped code does.
  const int params = offset - kKernelEntryOffset;
  ByteBlock flow = FindSegment(segments, ParamWord(block, params + 2 * kKernelParamFlowSegment));
  ByteBlock decay = FindSegment(segments, ParamWord(block, params + 2 * kKernelParamDecaySegment));
  uint16_t firstPixel = ParamWord(block, params + 2 * kKernelParamFirstPixel);
  uint8_t* buffer = flow.data + firstPixel - kFirstKernelPixel;
  const auto* table = reinterpret_cast<const int16_t*>(decay.data);
  // The 44-word image is the five-tap kernel; the 41-word image sums the four neighbours.
  if (block.size == 44 * sizeof(uint16_t)) {
    FiveTapPass(buffer, table);
  } else {
    FourNeighbourPass(buffer, table);
  }
}

}  // namespace cascadium
