/*
 * Logs media calls as text lines stamped with the current frame, then forwards them to an inner
 * device if there is one. The four overrides build their line and hand it to Record, which either
 * streams or stores it; Commands and Count see only what was stored.
 */
#include "platform/headless/recording_media.h"

namespace marule {

void RecordingMediaDevice::Record(std::string line) {
  if (sink_)
    sink_({frame_, std::move(line)});
  else
    entries_.push_back({frame_, std::move(line)});
}

void RecordingMediaDevice::Open(MediaChannel channel, std::string_view file) {
  // An empty name is logged as "null", but the inner device still receives the empty name.
  Record("open " + std::string(file.empty() ? "null" : file) + " alias " +
         std::string(channel.name));
  if (inner_) inner_->Open(channel, file);
}

void RecordingMediaDevice::Play(MediaChannel channel) {
  Record("play " + std::string(channel.name) + " notify from 0");
  if (inner_) inner_->Play(channel);
}

void RecordingMediaDevice::Stop(MediaChannel channel) {
  Record("stop " + std::string(channel.name));
  if (inner_) inner_->Stop(channel);
}

void RecordingMediaDevice::Close(MediaChannel channel) {
  Record("close " + std::string(channel.name));
  if (inner_) inner_->Close(channel);
}

std::vector<std::string> RecordingMediaDevice::Commands() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const Entry& e : entries_) out.push_back(e.command);
  return out;
}

int RecordingMediaDevice::Count(std::string_view command) const {
  int n = 0;
  // Whole lines are compared, so "play SetO" does not match "play SetO notify from 0".
  for (const Entry& e : entries_) n += e.command == command;
  return n;
}

}  // namespace marule
