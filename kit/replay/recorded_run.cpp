// SPDX-License-Identifier: MIT
#include "kit/replay/recorded_run.h"

#include "kit/replay/run_digests.h"

namespace cascadium {

// Joins a run's host, writer and sink and ends the recording: the writer is built first because
// the recording host refers to it, and Finish sends the end line through that host before asking
// the writer whether all the text was taken.
RecordedRun::RecordedRun(Host& inner, ReplaySink& sink, const EditionProfile& edition)
    : writer_(std::make_unique<ReplayWriter>(sink, edition)),
      host_(std::make_unique<RecordingHost>(inner, *writer_)) {}

bool RecordedRun::Finish(const Demo& demo, RunEnd end) {
  host_->Finish(demo, end == RunEnd::kEsc);
  return writer_->Ok();
}

std::string RecordedRun::TextToCome(const Demo& demo, RunEnd end) const {
  return writer_->TextToCome(EndOfDemo(demo, end == RunEnd::kEsc));
}

FileRecording::FileRecording(Host& inner, OutputFile& file, const EditionProfile& edition)
    : inner_(inner), file_(file), sink_(file) {
  // Looked at only here: opening the file later does not start a recording.
  if (file_.IsOpen()) run_ = std::make_unique<RecordedRun>(inner, sink_, edition);
}

bool FileRecording::Finish(const Demo& demo, RunEnd end, std::string& error) {
  if (!run_) return true;
  if (run_->Finish(demo, end)) return true;
  error = sink_.Error();
  file_.Discard();
  return false;
}

bool FileRecording::Keep(const Demo& demo, RunEnd end, std::string& error) {
  if (!run_) return true;
  // Commit runs only after a Finish that succeeded; a failed one has already discarded the file
  // and set `error`.
  return Finish(demo, end, error) && file_.Commit(error);
}

}  // namespace cascadium
