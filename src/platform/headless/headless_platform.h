// The platform without a display or a sound card.
//
// Implements: a virtual clock that stands still while the game computes and moves only in
// frame waits, exactly to the deadline (and by the lag a script gives a frame); scripted
// keys and close requests, delivered frame by frame; the presented picture, kept for
// captures; fatal messages on standard error; the time of day as the clock plus a seed;
// whatever media device the owner gives it (a recorder in the runner and the tests).
// Lacks: a window, gamepads and real time: nothing ever sleeps.
//
// src/platform/headless/ includes the platform interface, the drawing layer and the
// engine's key names only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "draw/surface.h"
#include "platform/key_latch.h"
#include "platform/platform.h"

namespace marule {

enum class KeyEventKind : uint8_t { Down, Up, Press, Close };

// One scripted event, delivered while frame wait number `frame` pumps messages.
struct KeyEvent {
  uint32_t frame = 0;
  Key key = Key::Esc;
  KeyEventKind kind = KeyEventKind::Down;
};

struct HeadlessConfig {
  uint32_t clockStartMs = 1000000;
  std::vector<KeyEvent> events;  // in any order
  // Frame n's iteration takes this many ms of virtual time.
  std::map<uint32_t, uint32_t> lagMs;
  // After this many frame waits the window is asked to close, as by its close box.
  uint32_t closeAfterFrames = 0;  // 0: never
  uint32_t timeOfDaySeed = 0;     // added to the virtual clock for "time of day" reseeds
};

class HeadlessPlatform final : public Platform {
 public:
  HeadlessPlatform(HeadlessConfig config, MediaDevice& media);

  uint32_t NowMs() override { return clock_; }
  uint32_t TimeOfDayMs() override { return clock_ + config_.timeOfDaySeed; }
  bool OpenWindow(const char*, int width, int height, std::string*) override;
  void SetEventHandler(WindowEvents* events) override { events_ = events; }
  void CloseWindow() override;
  void BeginFrameWait() override;
  void PumpMessages() override;
  void WaitForMessagesUntil(uint32_t deadlineMs) override;
  void Present(const Surface& picture) override;
  MediaDevice& Media() override { return media_; }
  void ShowFatalError(const std::string& message) override;
  bool KeyDown(Key key) override { return keys_.Query(key); }

  // Called when a frame's iteration is over (at the next frame wait, and at the end of
  // the run for the last one): where captures and traces are taken.
  std::function<void(uint32_t frame)> onFrameEnd;
  // Called when frame wait number `frame` (1, 2, ...) begins.
  std::function<void(uint32_t frame)> onFrameBegin;
  // Ends the run: the last frame's iteration is over.
  void Finish();
  // Adds an event while the run goes on, for scripts that answer what the game shows.
  // Its frame must not have pumped its messages yet; an event for a past frame is dropped.
  void Schedule(KeyEvent event) { scheduled_.push_back(event); }

  uint32_t frame() const { return frame_; }
  bool windowOpen() const { return windowOpen_; }
  const Surface& shown() const { return shown_; }
  uint32_t presents() const { return presents_; }
  // Set when something was presented after the window had gone: a fault.
  bool presentedAfterClose() const { return presentedAfterClose_; }

 private:
  void Deliver();

  HeadlessConfig config_;
  MediaDevice& media_;
  WindowEvents* events_ = nullptr;
  uint32_t clock_;
  uint32_t frame_ = 0;
  uint32_t deliveredFrame_ = 0;
  size_t nextEvent_ = 0;  // the first of config_.events not yet delivered or dropped
  bool finished_ = false;
  bool windowOpen_ = false;
  bool everOpened_ = false;
  bool presentedAfterClose_ = false;
  std::vector<KeyEvent> scheduled_;  // kept apart and pruned: a long run adds many
  std::vector<Key> releaseNext_;
  KeyLatch keys_;
  Surface shown_;
  uint32_t presents_ = 0;
};

}  // namespace marule
