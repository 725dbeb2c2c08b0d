// The media device in a web page: each channel is a Web Audio channel of the page's own
// (web/page.js), an effect decoded once and restarted by every play, the tune a stream.
// Files are fetched relative to the page, as they lie relative to the data folder.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace marule {

// The extension the tune is rendered to beside its MIDI file ("snd/bgm.mid" is played
// from "snd/bgm.opus"): the page has no synthesiser.
inline constexpr std::string_view kWebTuneExtension = ".opus";

class WebMediaDevice final : public MediaDevice {
 public:
  WebMediaDevice() = default;
  ~WebMediaDevice() override;
  WebMediaDevice(const WebMediaDevice&) = delete;
  WebMediaDevice& operator=(const WebMediaDevice&) = delete;

  void Send(std::string_view command) override;

  // Binds `channel` to `file` ("snd/seto.wav"; a .mid file is the tune; empty: nothing).
  void Open(int channel, std::string_view file);
  void Play(int channel);
  void Stop(int channel);
  void Close(int channel);

  // The address the page fetches for a data file.
  static std::string UrlOf(std::string_view file);
};

}  // namespace marule
