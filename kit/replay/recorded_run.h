// SPDX-License-Identifier: MIT
// A run recorded as it goes, assembled once for every host: the recording host over the run's
// own, the writer it writes with, and, for a replay file, the file that appears under its name
// only once the run has ended and the recording is whole.
#pragma once

#include <memory>
#include <string>

#include "editions/edition_profile.h"
#include "kit/output/output_file.h"
#include "kit/replay/recording_host.h"
#include "kit/replay/replay_file_sink.h"
#include "kit/replay/replay_writer.h"
#include "shell/host.h"
#include "shell/run_demo.h"

namespace cascadium {

// The run on `inner`, recorded into `sink` (memory, or a file). Make the demo on RunHost().
class RecordedRun {
 public:
  RecordedRun(Host& inner, ReplaySink& sink, const EditionProfile& edition);

  Host& RunHost() { return *host_; }
  ReplayWriter& Writer() { return *writer_; }
  const ReplayWriter& Writer() const { return *writer_; }

  // The end line, once the run is over however it ended, from the demo as its last frame left
  // it. False when the sink refused some piece of the text, now or before.
  bool Finish(const Demo& demo, RunEnd end);

  // The text still to come were the run to end now (see ReplayWriter::TextToCome): appended to
  // what the sink has taken, the replay of the run so far. The recording goes on unchanged.
  std::string TextToCome(const Demo& demo, RunEnd end) const;

 private:
  std::unique_ptr<ReplayWriter> writer_;  // its buffer is large, so it lives on the heap
  std::unique_ptr<RecordingHost> host_;
};

// A run recorded into a replay file, or not recorded at all when the file is not open: then
// RunHost() is `inner` itself and Keep() has nothing to do.
//
// The file is written under its temporary name as the run goes. Keep() puts it in place once
// the run has ended as it was meant to end (Esc, a window closed or a signal that asks the run
// to leave, a scripted run's last frame); a recording that is never kept (a run stopped short,
// a replay that diverged, another output that failed) is discarded with its OutputFile.
class FileRecording {
 public:
  FileRecording(Host& inner, OutputFile& file, const EditionProfile& edition);

  Host& RunHost() { return run_ ? run_->RunHost() : inner_; }
  bool Recording() const { return run_ != nullptr; }

  // The end line written; false with `error` set when the file could not take the whole text,
  // and the file discarded.
  bool Finish(const Demo& demo, RunEnd end, std::string& error);
  // Finish, then the file renamed into place; false with `error` set when either failed, and
  // nothing left under the name or beside it. True at once when nothing is recorded.
  bool Keep(const Demo& demo, RunEnd end, std::string& error);

 private:
  Host& inner_;
  OutputFile& file_;
  ReplayFileSink sink_;
  std::unique_ptr<RecordedRun> run_;
};

}  // namespace cascadium
