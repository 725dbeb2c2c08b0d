#include "platform/web/web_media.h"

#include "platform/sound_font.h"
#include "platform/web/web_host.h"

namespace marule {

namespace {

bool IsTune(std::string_view file) {
  return file.ends_with(".mid");
}

bool InRange(MediaChannel channel) {
  return channel.index >= 0 && channel.index < kMediaChannels;
}

}  // namespace

WebMediaDevice::~WebMediaDevice() {
  for (int i = 0; i < kMediaChannels; ++i) marule_host_audio_close(i);
}

std::string WebMediaDevice::UrlOf(std::string_view file) {
  return IsTune(file) ? TuneRecordingOf(file) : std::string(file);
}

void WebMediaDevice::Open(MediaChannel channel, std::string_view file) {
  if (!InRange(channel)) return;
  const std::string url = UrlOf(file);
  // The tune flag comes from `file`, since `url` no longer ends in ".mid" for a tune.
  marule_host_audio_open(channel.index, url.c_str(), IsTune(file) ? 1 : 0);
}

void WebMediaDevice::Play(MediaChannel channel) {
  if (InRange(channel)) marule_host_audio_play(channel.index);
}

void WebMediaDevice::Stop(MediaChannel channel) {
  if (InRange(channel)) marule_host_audio_stop(channel.index);
}

void WebMediaDevice::Close(MediaChannel channel) {
  if (InRange(channel)) marule_host_audio_close(channel.index);
}

}  // namespace marule
