#include "platform/headless/headless_platform.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"

namespace marule {

HeadlessPlatform::HeadlessPlatform(HeadlessConfig config, MediaDevice& media)
    : config_(std::move(config)), media_(media), clock_(config_.clockStartMs) {
  // In frame order, so each frame takes its own events from the front instead of looking
  // through all of them (a script may hold millions); a frame's events keep their order.
  std::stable_sort(config_.events.begin(), config_.events.end(),
                   [](const KeyEvent& a, const KeyEvent& b) { return a.frame < b.frame; });
}

bool HeadlessPlatform::OpenWindow(const char*, int width, int height, std::string*) {
  windowOpen_ = true;
  everOpened_ = true;
  shown_.Resize(width, height);
  return true;
}

void HeadlessPlatform::CloseWindow() {
  if (!windowOpen_ && everOpened_) return;
  windowOpen_ = false;
  everOpened_ = true;
  if (events_) events_->OnCloseRequest();
  if (events_) events_->OnUnload();
}

void HeadlessPlatform::BeginFrameWait() {
  if (frame_ > 0) {
    if (onFrameEnd) onFrameEnd(frame_);
    if (auto lag = config_.lagMs.find(frame_); lag != config_.lagMs.end()) clock_ += lag->second;
  }
  ++frame_;
  if (onFrameBegin) onFrameBegin(frame_);
}

void HeadlessPlatform::Finish() {
  if (finished_) return;
  finished_ = true;
  if (frame_ > 0 && onFrameEnd) onFrameEnd(frame_);
}

void HeadlessPlatform::PumpMessages() {
  if (deliveredFrame_ == frame_) return;  // one delivery per frame wait
  deliveredFrame_ = frame_;
  Deliver();
}

void HeadlessPlatform::Deliver() {
  // A press is down in its frame and up in the next.
  for (Key k : releaseNext_) keys_.Release(k);
  releaseNext_.clear();
  bool close = config_.closeAfterFrames != 0 && frame_ == config_.closeAfterFrames + 1;
  std::vector<KeyEvent> now;
  const std::vector<KeyEvent>& events = config_.events;
  // Events of frames that pumped no messages are dropped, as for scheduled ones.
  while (nextEvent_ < events.size() && events[nextEvent_].frame < frame_) ++nextEvent_;
  for (; nextEvent_ < events.size() && events[nextEvent_].frame == frame_; ++nextEvent_)
    now.push_back(events[nextEvent_]);
  std::erase_if(scheduled_, [&](const KeyEvent& e) {
    if (e.frame == frame_) now.push_back(e);
    return e.frame <= frame_;
  });
  for (const KeyEvent& e : now) {
    switch (e.kind) {
      case KeyEventKind::Down:
        keys_.Press(e.key);
        break;
      case KeyEventKind::Up:
        keys_.Release(e.key);
        break;
      case KeyEventKind::Press:
        keys_.Press(e.key);
        releaseNext_.push_back(e.key);
        break;
      case KeyEventKind::Close:
        close = true;
        break;
    }
  }
  if (close && windowOpen_) CloseWindow();
}

void HeadlessPlatform::WaitForMessagesUntil(uint32_t deadlineMs) {
  // Time passes only here, and exactly to the deadline.
  if (MsAhead(deadlineMs, clock_) > 0) clock_ = deadlineMs;
}

void HeadlessPlatform::Present(const Surface& picture) {
  if (!windowOpen_) {
    presentedAfterClose_ = everOpened_;
    return;
  }
  BlockCopy(shown_, 0, 0, picture.width(), picture.height(), picture, 0, 0);
  ++presents_;
}

void HeadlessPlatform::ShowFatalError(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace marule
