#include "fake_web_page.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace marule::test {

// The page of the test running now; the page functions below have no other way to it.
FakePage* page = nullptr;

FakePage::FakePage() {
  page = this;
}
FakePage::~FakePage() {
  page = nullptr;
}

}  // namespace marule::test

extern "C" {

using marule::test::page;

void marule_host_open(const char* caption, int width, int height) {
  page->caption = caption;
  page->width = width;
  page->height = height;
}
double marule_host_now() {
  return page->now;
}
// As the page does: only the boxes are put on the canvas.
void marule_host_present(const uint8_t* rgba, int width, int height, const int32_t* boxes,
                         int count) {
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  page->shown.resize(rowBytes * static_cast<size_t>(height));
  page->boxes.clear();
  for (int i = 0; i < count; ++i) {
    const int32_t* b = &boxes[4 * i];
    page->boxes.push_back({b[0], b[1], b[2], b[3]});
    for (int y = b[1]; y < b[1] + b[3]; ++y) {
      const size_t at = static_cast<size_t>(y) * rowBytes + static_cast<size_t>(b[0]) * 4;
      std::copy_n(rgba + at, static_cast<size_t>(b[2]) * 4,
                  page->shown.begin() + static_cast<ptrdiff_t>(at));
    }
  }
  ++page->presents;
}
int marule_host_next_input() {
  if (page->inputs.empty()) return -1;
  const int event = page->inputs.front();
  page->inputs.pop_front();
  return event;
}
void marule_host_poll_pads(int32_t* state, int slots) {
  std::copy_n(page->pads.begin(), slots * marule::kWebPadValues, state);
}
// As the page does: back once its clock has reached the deadline.
void marule_host_sleep_until(double deadline) {
  page->sleeps.push_back(deadline);
  page->now = std::max(page->now, deadline);
}
void marule_host_frame_begins(uint32_t frame) {
  page->framesBegun.push_back(frame);
}
void marule_host_close() {
  ++page->closes;
}
void marule_host_fatal(const char*) {}
void marule_host_audio_open(int channel, const char* url, int tune) {
  page->audio.push_back("open " + std::to_string(channel) + " " + url + (tune ? " tune" : ""));
}
void marule_host_audio_play(int channel) {
  page->audio.push_back("play " + std::to_string(channel));
}
void marule_host_audio_stop(int channel) {
  page->audio.push_back("stop " + std::to_string(channel));
}
void marule_host_audio_close(int channel) {
  page->audio.push_back("close " + std::to_string(channel));
}
}
