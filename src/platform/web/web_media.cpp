#include "platform/web/web_media.h"

#include <optional>
#include <vector>

#include "platform/web/web_host.h"
#include "sound/channels.h"

namespace marule {

namespace {

bool IsTune(std::string_view file) {
  return file.ends_with(".mid");
}

std::vector<std::string_view> Words(std::string_view command) {
  std::vector<std::string_view> words;
  size_t pos = 0;
  while (pos < command.size()) {
    const size_t end = std::min(command.find(' ', pos), command.size());
    if (end > pos) words.push_back(command.substr(pos, end - pos));
    pos = end + 1;
  }
  return words;
}

}  // namespace

WebMediaDevice::~WebMediaDevice() {
  for (int i = 0; i < kAliasCount; ++i) marule_host_audio_close(i);
}

std::string WebMediaDevice::UrlOf(std::string_view file) {
  if (!IsTune(file)) return std::string(file);
  std::string url(file.substr(0, file.size() - 4));
  url += kWebTuneExtension;
  return url;
}

void WebMediaDevice::Send(std::string_view command) {
  const std::vector<std::string_view> w = Words(command);
  if (w.size() < 2) return;
  if (w[0] == "open") {
    if (w.size() != 4 || w[2] != "alias") return;
    if (const auto alias = AliasFromName(w[3]))
      Open(static_cast<int>(*alias), w[1] == "null" ? std::string_view() : w[1]);
    return;
  }
  const std::optional<Alias> alias = AliasFromName(w[1]);
  if (!alias) return;
  const int channel = static_cast<int>(*alias);
  if (w[0] == "play") Play(channel);
  if (w[0] == "stop") Stop(channel);
  if (w[0] == "close") Close(channel);
}

void WebMediaDevice::Open(int channel, std::string_view file) {
  const std::string url = file.empty() ? std::string() : UrlOf(file);
  marule_host_audio_open(channel, url.c_str(), IsTune(file) ? 1 : 0);
}

void WebMediaDevice::Play(int channel) {
  marule_host_audio_play(channel);
}

void WebMediaDevice::Stop(int channel) {
  marule_host_audio_stop(channel);
}

void WebMediaDevice::Close(int channel) {
  marule_host_audio_close(channel);
}

}  // namespace marule
