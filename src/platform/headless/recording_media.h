// A media device that writes down every call as the line the sound log shows
// ("open snd/seto.wav alias SetO", "play SetO notify from 0", "stop BGM", "close SetO"),
// with the frame it came in, and can pass each call on to a real device behind it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace marule {

class RecordingMediaDevice : public MediaDevice {
 public:
  struct Entry {
    uint32_t frame;
    std::string command;
    bool operator==(const Entry&) const = default;
  };

  // `inner`, if given, carries out every call after it is recorded; it must outlive this.
  explicit RecordingMediaDevice(MediaDevice* inner = nullptr) : inner_(inner) {}

  void Open(MediaChannel channel, std::string_view file) override;
  void Play(MediaChannel channel) override;
  void Stop(MediaChannel channel) override;
  void Close(MediaChannel channel) override;

  // The frame number stamped on the commands that follow.
  void SetFrame(uint32_t frame) { frame_ = frame; }
  // From now on each entry goes to `sink` as it comes and is not kept: a long run's log
  // then costs no memory (the runner writes its sound log so).
  void Stream(std::function<void(const Entry&)> sink) { sink_ = std::move(sink); }
  const std::vector<Entry>& Entries() const { return entries_; }
  // Just the command strings, in the order they came.
  std::vector<std::string> Commands() const;
  // How often exactly this command was sent.
  int Count(std::string_view command) const;
  void Clear() { entries_.clear(); }

 private:
  void Record(std::string line);

  MediaDevice* inner_;
  std::function<void(const Entry&)> sink_;
  uint32_t frame_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace marule
