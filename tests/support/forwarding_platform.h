// A platform that hands every call on to another one: the base of the benchmarks' recorders,
// which override only the calls they watch (when a frame wait begins and ends, what is
// presented, which keys are down).
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace marule {

class ForwardingPlatform : public Platform {
 public:
  explicit ForwardingPlatform(Platform& inner) : inner_(inner) {}

  uint32_t NowMs() override { return inner_.NowMs(); }
  uint32_t TimeOfDayMs() override { return inner_.TimeOfDayMs(); }
  bool OpenWindow(const char* caption, int w, int h, std::string* error) override {
    return inner_.OpenWindow(caption, w, h, error);
  }
  void SetEventHandler(WindowEvents* events) override { inner_.SetEventHandler(events); }
  void CloseWindow() override { inner_.CloseWindow(); }
  void BeginFrameWait() override { inner_.BeginFrameWait(); }
  void PumpMessages() override { inner_.PumpMessages(); }
  void WaitForMessagesUntil(uint32_t deadlineMs) override {
    inner_.WaitForMessagesUntil(deadlineMs);
  }
  void Present(const Surface& picture) override { inner_.Present(picture); }
  MediaDevice& Media() override { return inner_.Media(); }
  void ShowFatalError(const std::string& message) override { inner_.ShowFatalError(message); }
  bool KeyDown(Key key) override { return inner_.KeyDown(key); }

 protected:
  Platform& inner_;
};

}  // namespace marule
