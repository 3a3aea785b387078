// SPDX-License-Identifier: MIT
// A replay written to a file that appears under its name only once the run has ended.
#pragma once

#include <string>
#include <string_view>

#include "kit/replay/replay_writer.h"
#include "kit/output/output_file.h"

namespace cascadium {

class ReplayFileSink final : public ReplaySink {
 public:
  explicit ReplayFileSink(OutputFile& file) : file_(file) {}
  bool Take(std::string_view text) override {
    return file_.Write(text.data(), text.size(), error_);
  }
  // Why the last piece could not be written; empty while every piece was.
  const std::string& Error() const { return error_; }

 private:
  OutputFile& file_;
  std::string error_;
};

}  // namespace cascadium
