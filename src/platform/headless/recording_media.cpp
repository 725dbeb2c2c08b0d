#include "platform/headless/recording_media.h"

namespace marule {

void RecordingMediaDevice::Send(std::string_view command) {
  entries_.push_back({frame_, std::string(command)});
  if (inner_) inner_->Send(command);
}

std::vector<std::string> RecordingMediaDevice::Commands() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const Entry& e : entries_) out.push_back(e.command);
  return out;
}

int RecordingMediaDevice::Count(std::string_view command) const {
  int n = 0;
  for (const Entry& e : entries_) n += e.command == command;
  return n;
}

}  // namespace marule
