// The media device in a web page: each channel is a Web Audio channel of the page's own
// (web/page/audio.js), a wave decoded once and restarted by every play, a tune streamed from its
// recording (platform/sound_font.h): the page has no synthesiser. Files are fetched
// relative to the page, as they lie relative to the data folder.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace marule {

class WebMediaDevice final : public MediaDevice {
 public:
  WebMediaDevice() = default;
  ~WebMediaDevice() override;
  WebMediaDevice(const WebMediaDevice&) = delete;
  WebMediaDevice& operator=(const WebMediaDevice&) = delete;

  void Open(MediaChannel channel, std::string_view file) override;
  void Play(MediaChannel channel) override;
  void Stop(MediaChannel channel) override;
  void Close(MediaChannel channel) override;

  // The address the page fetches for a file of the data folder.
  static std::string UrlOf(std::string_view file);
};

}  // namespace marule
