#include "title/title.h"

#include "app/game_window.h"

namespace marule {

// Until the menus exist the title shows the closed curtain and waits for a close.
void RunTitle(GameWindow& w) {
  w.loop = LoopKind::Title;
  w.sound.StopMusic();
  BlockCopy(w.PicBack, 0, 0, kScreenWidth, kScreenHeight, w.PicCurtain, 0, 0);
  w.Present();
  while (true) {
    w.WaitFrame(w.FramePeriod());
    if (w.QuitRequested) return;
    if (w.AdvanceCadence()) {
      w.UpdateFpsMeter();
      w.Present();
    }
  }
}

}  // namespace marule
