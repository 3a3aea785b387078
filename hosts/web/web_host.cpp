// SPDX-License-Identifier: MIT
#include "hosts/web/web_host.h"


namespace cascadium {
namespace {

// Keys sent while no frame takes any pile up here at most this far; the type-ahead queue then
// drops what it has no room for, as a keyboard does.
constexpr std::size_t kKeyBacklog = 64;

}  // namespace

uint32_t WebHost::ReadTimeOfDay() {
  if (script_) return script_->ReadTimeOfDay();
  return localTime_.Now();
}

void WebHost::CollectKeys(KeyQueue& queue) {
  if (script_) {
    script_->CollectKeys(queue);
    return;
  }
  for (const KeyText& key : typed_) TypeKey(queue, key);
  typed_.clear();
}

// The page takes its pictures between batches of frames, when it asks for one, so a frame
// costs nothing here: only the script's clock moves on.
void WebHost::PresentFrame(const FrameView& frame) {
  if (script_) script_->PresentFrame(frame);
}

HostRequest WebHost::Request() {
  return script_ ? script_->Request() : HostRequest::kGoOn;
}

void WebHost::Type(KeyText key) {
  if (!script_ && typed_.size() < kKeyBacklog) typed_.push_back(key);
}

}  // namespace cascadium
