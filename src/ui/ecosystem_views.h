// EcosystemViews: the world's chronicle on screen, under the HUD canvas
// "GameCanvas" (and gone with it), reached from one HUD button.
//
// Where they sit (reference pixels of the 1920-wide HUD canvas; the bottom
// right corner and the left middle are what the HUD, the mission panel at
// the right middle and the status bars along the top leave free):
//   - "EcosystemButton" "生态": bottom right, centre (-100, 60), 150 x 60,
//     in line with the HUD's bottom row; it opens and closes the panel.
//   - "BalanceGauge": just above it, centre (-215, 150), 400 x 60: "⚖ 生态平衡"
//     while the recent births keep up with the deaths, "⚠ 绿色生物 约 1分20秒
//     后灭绝" with a red bar filling as the end nears once a species' time
//     to zero at the recent rate is under three minutes.
//   - "LifeStoryCard": left middle, centre (230, 0), 420 x 330: while the
//     camera follows a creature (and a few seconds after its death), its
//     name and the last lines of its life.
//   - "EcosystemPanel": centred 1400 x 760 over a dark mask, title "生态观察"
//     with the world's seed, three tabs: "种群历史" (the chart of each
//     species, fruit and eggs over the world's life with its marks, the
//     counts now), "死亡原因" (each species' deaths by cause, eggs eaten and
//     hatchings, over the whole world and the last five minutes) and
//     "生命故事" (the followed creature's whole story, scrolling).
//
// Every frame the views tell the recorder which creature the camera follows;
// texts are set only when they change, the chart is repainted only when the
// history has moved on, and nothing is refreshed on a closed page.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/component.h"
#include "platform/object.h"
#include "worlds/ecosystem_recorder.h"

namespace vd {

class GameObject;
class Image;
class RectTransform;
class Text;
class Texture2D;

class EcosystemViews : public Component {
 public:
  static constexpr const char* kName = "EcosystemViews";
  enum class Tab : int { History = 0, Deaths = 1, Story = 2 };
  static constexpr int kTabCount = 3;
  // The deaths tables' columns: the causes, eggs eaten, hatchings.
  static constexpr int kLedgerColumns = 6;
  // The chart's texture, one texel per reference pixel of the chart, drawn
  // as kChartTiles side by side: the software renderer of headless runs
  // draws a single textured quad much wider than a thousand pixels wrongly
  // (part of it again over its right side).
  static constexpr int kChartWidth = 1260;
  static constexpr int kChartTiles = 4;
  static constexpr int kChartHeight = 400;
  // The story card shows this many of the newest lines, for this long
  // (real seconds) after its creature died.
  static constexpr size_t kCardLines = 7;
  static constexpr float kCardAfterDeath = 4;

  // Builds the views under the HUD canvas.
  static EcosystemViews* Attach(GameObject& canvas);

  void Toggle();
  void Open(Tab tab);
  void Close();
  bool isOpen() const;
  Tab tab() const { return tab_; }

  static std::string GaugeText(const BalanceReading& reading, bool readable);
  // "45秒", "1分20秒".
  static std::string DurationText(float seconds);
  // "[03:12] 吃了一个果实 ×3".
  static std::string StoryLineText(const StoryLine& line);

  void Update() override;

 private:
  void Build(GameObject& root);
  void BuildButtonAndGauge(GameObject& root);
  void BuildCard(GameObject& root);
  void BuildPanel(GameObject& root);
  void BuildHistoryPage(GameObject& body);
  void BuildDeathsPage(GameObject& body);
  void BuildStoryPage(GameObject& body);
  void RefreshGauge(const EcosystemRecorder& rec);
  void RefreshCard(const EcosystemRecorder& rec);
  void RefreshPanel(const EcosystemRecorder& rec);
  void RefreshHistory(const EcosystemRecorder& rec);
  void RefreshDeaths(const EcosystemRecorder& rec);
  void RefreshStory(const EcosystemRecorder& rec);

  Tab tab_ = Tab::History;
  Ref<GameObject> panel_, card_;
  Ref<GameObject> pages_[kTabCount];
  Ref<Image> tabImages_[kTabCount];
  Ref<Text> seedText_;
  Ref<Text> gaugeText_;
  Ref<RectTransform> gaugeFill_;
  Ref<Text> cardTitle_, cardText_;
  Ref<Text> legend_[5];
  Ref<Image> legendMarks_[3];  // the colour-vision marks on the species' swatches
  Ref<Text> axisTop_, axisMid_, timeStart_, timeMid_, timeEnd_, recentMarks_;
  Ref<Text> wholeCaption_, recentCaption_;
  // The deaths tables: [whole world, recent][red, green, yellow, total][cause column].
  Ref<Text> cells_[2][4][kLedgerColumns];
  Ref<Image> deathMarks_[2][3];  // the colour-vision marks beside the species' names
  Ref<Text> storySubject_, storyLines_;
  std::shared_ptr<Texture2D> chart_;
  // What the shown texts were last built from: nothing is formatted again
  // (nor allocated) while it stays the same.
  size_t gaugeSample_ = ~size_t{0};
  bool gaugeReadable_ = false;
  std::optional<uint64_t> shownSeed_;
  bool seedShown_ = false;
  PopulationCounts legendCounts_{};
  bool legendShown_ = false;
  PerSpecies<SpeciesLedger> shownLedgers_[2]{};
  float shownRecentMinutes_ = -1;
  float chartTime_ = -1;
  size_t chartMarks_ = 0;
  bool chartSpeciesMarks_ = false;
  uint64_t cardVersion_ = ~0ull, storyVersion_ = ~0ull;
  bool storyFollowing_ = false;
  Ref<GameObject> gauge_;
  uint64_t cardSubject_ = 0;
  double cardEndedAt_ = -1;  // unscaled clock when the card's creature died
};

}  // namespace vd
