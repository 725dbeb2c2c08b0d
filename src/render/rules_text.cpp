#include "render/rules_text.h"

#include "render/draw_match.h"

namespace marule {

namespace {

using R = NarrationRow;

constexpr std::string_view kEscHint = N_("Escキーでタイトルに戻る");

// Ranges never overlap; the first row containing the clock is the one that applies.
// Two openings start their count 50 frames before their row, so that panel is at full
// width from its first frame; the closing after 1950 starts from twice the full width,
// so the empty panel stays open for a while before it shrinks.
constexpr NarrationRow kSchedule[] = {
    {0, 59, R::Hide, 0, {}, {}},
    {60, 90, R::Open, 60, {}, {}},
    // TRANSLATORS: the narration of the rules demonstration, one or two lines at a time in
    // a panel across the screen (about 400 px at 14 points). A sentence often runs on
    // from one row of lines to the next, so a translation may move words between them.
    {100, 220, R::Text, 0, N_("このゲーム marule の説明を始めます。"), {}},
    {230, 410, R::Text, 0, N_("左上のマスにある青い四角が"),
     N_("あなたが動かすことのできるカーソルです。")},
    {420, 600, R::Text, 0, N_("赤い四角は対戦相手のカーソルです。"), {}},
    {610, 1150, R::Text, 0, N_("キーボードのカーソルキー（矢印キー）を押すと、"),
     N_("青いカーソルを上下左右に動かすことができます。")},
    {1180, 1300, R::Text, 0, N_("画面下部に \"SET!\" と表示されたときに、"), {}},
    {1301, 1330, R::Close, 1330, {}, {}},
    {1480, 1510, R::Open, 1480, {}, {}},
    {1520, 1700, R::Text, 0, N_("素早く Z または スペースキーを押すと、"),
     N_("マスの上にコマ（○）を置くことができます。")},
    {1710, 1890, R::Text, 0, N_("\"SET!\" が表示されてから 1秒以内に"),
     N_("キーを押すことができなかった場合は、")},
    {1891, 1950, R::Close, 1950, {}, {}},
    {2150, 2180, R::Open, 2150, {}, {}},
    {2181, 2300, R::Text, 0, N_("ミスとなり、コマを置くことができません。"), {}},
    {2310, 2490, R::Text, 0, N_("また、\"Ready...\"と表示された後で"),
     N_("\"SET!\"と表示される前にキーを押した場合も")},
    {2491, 2520, R::Close, 2520, {}, {}},
    {2970, 3000, R::Open, 2920, {}, {}},
    {3010, 3190, R::Text, 0, N_("お手付きとなり、コマを置くことができません。"), {}},
    {3200, 3380, R::Text, 0, N_("両方のプレイヤーが同じマスの上に"),
     N_("コマを置こうとした場合は、")},
    {3381, 3410, R::Close, 3410, {}, {}},
    {3610, 3640, R::Open, 3610, {}, {}},
    {3650, 3830, R::Text, 0, N_("タイミングの早いプレイヤーが"), N_("コマを置くことができます。")},
    {3840, 4020, R::Text, 0, N_("タイミングが遅れた場合でも、時間内であれば"),
     N_("他の場所にコマを置くことができます。")},
    {4021, 4050, R::Close, 4050, {}, {}},
    {4350, 4380, R::Open, 4350, {}, {}},
    {4390, 4600, R::Text, 0, N_("盤の上にある相手のコマの数が"), N_("3つ以上になった時は、")},
    {4610, 4790, R::Text, 0, N_("相手のコマのあるマスの上でキーを押すことで"),
     N_("そのコマを消すことができます。")},
    {4791, 4820, R::Close, 4820, {}, {}},
    {5220, 5250, R::Open, 5220, {}, {}},
    {5260, 5440, R::Text, 0, N_("コマが消されたマスは使用不可となり、"),
     N_("コマを置くことができなくなります。")},
    {5450, 5630, R::Text, 0, N_("使用不可のマスは、"),
     N_("次の回には再び使用できるようになります。")},
    {5640, 5740, R::Text, 0, N_("置かれてすぐのコマは消すことができません｡"), {}},
    {5741, 5770, R::Close, 5770, {}, {}},
    {6070, 6100, R::Open, 6070, {}, {}},
    {6110, 6290, R::Text, 0, N_("同じコマが縦・横・斜めに3つ並ぶと、"),
     N_("一列につき1000点を獲得することができます。")},
    {6300, 6480, R::Text, 0, N_("同じコマが3つ並んだ列をそのままにしておくと、"),
     N_("以後200点ずつ得点が加算されます。")},
    {6481, 6510, R::Close, 6510, {}, {}},
    {6710, 6740, R::Open, 6710, {}, {}},
    {6750, 6930, R::Text, 0, N_("相手よりも早くコマを置いたり消すことで、"),
     N_("コマが並ぶのを防ぐことができます。")},
    {6940, 7120, R::Text, 0, N_("また、コマが置かれてから暫く時間が経つと、"),
     N_("そのコマは点滅し、その後取り除かれます。")},
    {7121, 7150, R::Close, 7150, {}, {}},
    {7400, 7430, R::Open, 7350, {}, {}},
    {7440, 7640, R::Text, 0, N_("最終的に、早く得点が基準点を超えると"),
     N_("そのプレイヤーの勝ちとなります。")},
    {7650, 7950, R::Text, 0, N_("これで遊び方についての説明を終わります。"), {}},
    {7951, 7980, R::Close, 7980, {}, {}},
};

constexpr int kTextSize = 14;

}  // namespace

std::span<const NarrationRow> NarrationSchedule() {
  return kSchedule;
}

void DrawRulesLine(MatchView& view, std::string_view japanese, int slot) {
  const std::string_view text = view.Texts.tr(japanese);
  const int y = 264 + 26 * slot;
  DrawText(view.Display.Frame, view.Text, text, 39, y, RGB(80, 80, 80), kTextSize);
  DrawText(view.Display.Frame, view.Text, text, 42, y, RGB(80, 80, 80), kTextSize);
  DrawText(view.Display.Frame, view.Text, text, 40, y, RGB(200, 200, 200), kTextSize);
  DrawText(view.Display.Frame, view.Text, text, 41, y, RGB(200, 200, 200), kTextSize);
}

void DrawRulesText(MatchView& view) {
  // The panel at the width the previous frames left it; a new width shows next frame.
  if (const int width = view.Display.NarrationWidth; width != 0) {
    FillBox(view.Display.Frame, 240 - width, 280, 240 + width, 348, RGB(80, 80, 80));
    // 35 stripes on the odd rows 281..349; a line leaves out its end point.
    const int x1 = 240 - width, x2 = 240 + width - 1;
    for (int y = 281; y <= 349; y += 2)
      FillBox(view.Display.Frame, x1, y, x2, y, RGB(100, 100, 100));
  }

  const std::string_view hint = view.Texts.tr(kEscHint);
  DrawText(view.Display.Frame, view.Text, hint, 341, 348, RGB(40, 40, 40), 10);
  DrawText(view.Display.Frame, view.Text, hint, 340, 348, RGB(60, 60, 60), 10);

  const int t = view.State.MatchClock;
  for (const NarrationRow& row : kSchedule) {
    if (t < row.first || t > row.last) continue;
    switch (row.kind) {
      case R::Hide:
        view.Display.NarrationWidth = 0;
        break;
      case R::Open:
        view.Display.NarrationWidth = static_cast<int16_t>((t - row.mark) * 8);
        break;
      case R::Close:
        view.Display.NarrationWidth = static_cast<int16_t>((row.mark - t) * 8);
        break;
      case R::Text:
        DrawRulesLine(view, row.slot1, 1);
        if (!row.slot2.empty()) DrawRulesLine(view, row.slot2, 2);
        break;
    }
    return;
  }
}

void PrewarmRulesTexts(TextRenderer& text, const Texts& texts) {
  text.Prewarm(texts.tr(kEscHint), 10);
  for (const NarrationRow& row : kSchedule) {
    if (!row.slot1.empty()) text.Prewarm(texts.tr(row.slot1), kTextSize);
    if (!row.slot2.empty()) text.Prewarm(texts.tr(row.slot2), kTextSize);
  }
}

}  // namespace marule
