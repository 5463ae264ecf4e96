// EcosystemViews: building the button, the gauge, the story card and the
// panel with its three pages, and keeping them current.
#include "ui/ecosystem_views.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "interaction/creature_selector.h"
#include "platform/game_object.h"
#include "platform/texture.h"
#include "platform/time.h"
#include "platform/ui/modal_panel.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_element.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "simulation/creature.h"
#include "simulation/species.h"
#include "ui_common/color_vision_aid.h"
#include "ui/history_chart.h"
#include "ui_common/ui_common.h"
#include "worlds/world_manager.h"

namespace vd {
namespace {

constexpr Color kButtonColor{0.15f, 0.55f, 0.5f, 1};
constexpr Color kDarkBox{0.1f, 0.1f, 0.1f, 0.8f};
constexpr Color kCalm{0.5f, 0.9f, 0.5f, 1};
constexpr Color kAlarmFill{0.8f, 0.2f, 0.2f, 0.75f};
constexpr Color kWatching{0.85f, 0.85f, 0.85f, 1};
constexpr Color kTabIdle{0.7f, 0.7f, 0.7f, 1};
constexpr Color kGrey{0.45f, 0.45f, 0.45f, 1};
constexpr Color kCard{0.96f, 0.96f, 0.96f, 1};
constexpr Color kTableHeader{0.88f, 0.92f, 0.96f, 1};
constexpr Color kTableRow{1, 1, 1, 1};
constexpr Vector2 kPanelSize{1400, 760};
// Also the scale of the alarm fill: RefreshGauge multiplies its share by the x of this size, so a
// share of 1 covers the whole box.
constexpr Vector2 kGaugeSize{400, 60};

struct TabSpec {
  const char* name;
  const char* label;
  float x;
};
// Indexed by the value of Tab, as kPageNames, pages_ and tabImages_ are; BuildPanel casts the
// index to a Tab, so the order here has to follow the enum. The x values are offsets from the
// content's centre, 220 apart for buttons 200 wide.
constexpr TabSpec kTabs[EcosystemViews::kTabCount] = {
    {"HistoryTab", "种群历史", -220}, {"DeathsTab", "死亡原因", 0}, {"StoryTab", "生命故事", 220}};
constexpr const char* kPageNames[EcosystemViews::kTabCount] = {"HistoryPage", "DeathsPage",
                                                               "StoryPage"};

// The legend entries, in the chart's series order.
constexpr const char* kLegendNames[HistoryChart::kSeries] = {"Red", "Green", "Yellow", "Fruit",
                                                             "Eggs"};
// Shown alone until the first refresh, then followed by the count: a fruit value of 12.4 gives "果实
// 12".
constexpr const char* kLegendLabels[HistoryChart::kSeries] = {"红色生物", "绿色生物", "黄色生物",
                                                              "果实", "蛋"};

// The deaths tables' columns after the species.
struct Column {
  const char* name;
  const char* label;
  // A pointer to a member, so that one loop can read and add up every cause with
  // l.*kColumns[c].field.
  int32_t SpeciesLedger::*field;
};
// The deaths page takes its headings, cells and totals from this table, and kLedgerColumns sizes
// both the table and the cells. An entry without a field would leave a null member pointer for
// RefreshDeaths to read through.
constexpr Column kColumns[EcosystemViews::kLedgerColumns] = {
    {"Starved", "饥饿", &SpeciesLedger::starved},
    {"Aged", "衰老", &SpeciesLedger::diedOfAge},
    {"Killed", "被捕食", &SpeciesLedger::killed},
    {"Other", "其他", &SpeciesLedger::otherDeaths},
    {"EggsEaten", "蛋被吃", &SpeciesLedger::eggsEaten},
    {"Hatched", "孵化", &SpeciesLedger::hatched},
};
constexpr const char* kRowNames[4] = {"Red", "Green", "Yellow", "Total"};
constexpr float kSpeciesColumn = 130, kCauseColumn = 85, kRowHeight = 48;
// Centred at 14 and 16 wide, the mark spans 6 to 22 of the 130 wide species column.
constexpr float kDeathMarkInset = 14, kDeathMarkSize = 16;

// Null texts are passed over, so the refreshes can hand in the result of a Ref's Get without
// testing it. An equal string is not assigned, which matters because the refreshes are called from
// Update.
void SetIfChanged(Text* t, const std::string& s) {
  if (t && t->text != s) t->text = s;
}

Text* Label(GameObject* parent, const char* name, Vector2 anchor, Vector2 position, Vector2 size,
            std::string_view text, int fontSize, Color color,
            TextAnchor alignment = TextAnchor::MiddleCenter, FontStyle style = FontStyle::Normal) {
  GameObject* go = UI::CreateObject(name, parent);
  UI::SetAnchored(go, anchor, position, size);
  return UI::CreateSafeTextComponent(go, text, fontSize, color, alignment, style);
}

// Gives the form that the rich-text colour tags of the marks legend take: full red becomes
// "#ff0000". The alpha is dropped.
std::string Hex(Color c) {
  Color32 b = Color32::From(c);
  return fmt::format("#{0:02x}{1:02x}{2:02x}", b.r, b.g, b.b);
}

// Null while there is no WorldManager; Open and Update then leave out their refreshes.
EcosystemRecorder* Recorder() {
  WorldManager* worlds = WorldManager::Instance();
  return worlds ? &worlds->session().ecosystem() : nullptr;
}

// Returns an empty string, not null, for the kinds that need no verb, because MarkText looks at
// the first character to choose its form.
const char* MarkVerb(HistoryMarkKind kind) {
  switch (kind) {
    case HistoryMarkKind::EventStarted: return "开始";
    case HistoryMarkKind::EventEnded: return "结束";
    case HistoryMarkKind::LevelBought:
    case HistoryMarkKind::SkillBought:
    case HistoryMarkKind::ShopBought: return "购买";
    default: return "";
  }
}

// The clock comes first in each form. A purchase puts the verb before the label ("购买 X"), an event
// puts it after ("X开始"), and a mark without a verb shows its label alone.
std::string MarkText(const HistoryMark& m) {
  const char* verb = MarkVerb(m.kind);
  const bool purchase = m.kind == HistoryMarkKind::LevelBought ||
                        m.kind == HistoryMarkKind::SkillBought ||
                        m.kind == HistoryMarkKind::ShopBought;
  if (purchase) return fmt::format("{0} {1} {2}", EcosystemRecorder::ClockText(m.time), verb, m.label);
  if (*verb) return fmt::format("{0} {1}{2}", EcosystemRecorder::ClockText(m.time), m.label, verb);
  return fmt::format("{0} {1}", EcosystemRecorder::ClockText(m.time), m.label);
}

}  // namespace

// ---------------------------------------------------------------- texts

std::string EcosystemViews::DurationText(float seconds) {
  // Rounded before it is split, so 59.6 becomes 60 and reads "1分0秒" instead of "60秒". Negative
  // times are raised to 0.
  const auto s = static_cast<int64_t>(std::max(0.0f, std::round(seconds)));
  if (s < 60) return fmt::format("{0}秒", s);
  return fmt::format("{0}分{1}秒", s / 60, s % 60);
}

// Composes up to two parts, the warning about a species that is dying out and the list of those
// already gone. With both, the warning comes first; with neither, the calm text is returned. An
// unreadable trend returns before either is looked at.
std::string EcosystemViews::GaugeText(const BalanceReading& reading, bool readable) {
  if (!readable) return "⚖ 正在观察生态趋势…";
  std::string gone;
  for (CreatureType t : kAllCreatureTypes)
    if (OfSpecies(reading.extinct, t)) {
      if (!gone.empty()) gone += "、";
      gone += Species(t).displayName;
    }
  // The ending is added once, after the last name, so the names A and B read "A、B生物已灭绝". The
  // string stays empty when no species is extinct, and the two returns below use that as their
  // test.
  if (!gone.empty()) gone += "生物已灭绝";
  if (!reading.warning) return gone.empty() ? "⚖ 生态平衡" : "⚠ " + gone;
  const SpeciesTraits& s = Species(reading.warning->species);
  std::string text = fmt::format("⚠ {0}生物 约 {1} 后灭绝", s.displayName,
                                 DurationText(reading.warning->secondsLeft));
  return gone.empty() ? text : text + "；" + gone;
}

std::string EcosystemViews::StoryLineText(const StoryLine& line) {
  std::string text = fmt::format("[{0}] {1}", EcosystemRecorder::ClockText(line.time), line.text);
  // The count includes the first occurrence: a line with repeats of 1 gets no suffix, one with 3
  // ends in "×3".
  if (line.repeats > 1) text += fmt::format(" ×{0}", line.repeats);
  return text;
}

// ---------------------------------------------------------------- building

EcosystemViews* EcosystemViews::Attach(GameObject& canvas) {
  // The root gets no image of its own, so it can span the whole canvas and hold the views without
  // catching presses.
  GameObject* root = UI::CreateObject(kName, &canvas);
  UI::SetStretched(root);
  auto* views = root->AddComponent<EcosystemViews>();
  // Built within the same call, so the first Update already finds the references to the texts and
  // boxes set.
  views->Build(*root);
  return views;
}

// The order made is the order drawn: the panel comes last, so that its mask and content lie over
// the card, the button and the gauge.
void EcosystemViews::Build(GameObject& root) {
  BuildCard(root);
  BuildButtonAndGauge(root);
  BuildPanel(root);
}

void EcosystemViews::BuildButtonAndGauge(GameObject& root) {
  // The handler holds a Ref and not the bare pointer, so a press that comes after the component is
  // gone finds null and does nothing. The panel's handlers do the same.
  UI::CreateButton(&root, "EcosystemButton", "生态", {1, 0}, {-100, 60}, {150, 60}, kButtonColor)
      ->onClick.AddListener([self = Ref<EcosystemViews>(this)] {
        if (EcosystemViews* v = self.Get()) v->Toggle();
      });
  // A reading, not a control: presses go through it to the world.
  GameObject* gauge = UI::CreateObject("BalanceGauge", &root);
  gauge_ = gauge;
  UI::SetAnchored(gauge, {1, 0}, {-215, 150}, kGaugeSize);
  UI::AddImage(gauge, kDarkBox)->raycastTarget = false;
  GameObject* fill = UI::CreateObject("GaugeFill", gauge);
  // Anchored to the gauge's left edge over its full height, with the pivot on that edge as well.
  // RefreshGauge can therefore grow the bar to the right by setting sizeDelta.x alone, starting
  // from the 0 set here.
  RectTransform* rt = UI::SetStretched(fill, 0, 0, 0, 0, {0, 0}, {0, 1});
  rt->pivot = {0, 0.5f};
  rt->sizeDelta = {0, 0};
  UI::AddImage(fill, kAlarmFill)->raycastTarget = false;
  gaugeFill_ = rt;
  GameObject* text = UI::CreateObject("GaugeText", gauge);
  UI::SetStretched(text, 12, 12);
  // With readable given as false the empty reading is not looked into, so the gauge starts with
  // the text for a trend still being watched.
  gaugeText_ = UI::CreateSafeTextComponent(text, GaugeText({}, false), 20, kWatching);
  gaugeText_->raycastTarget = false;
}

void EcosystemViews::BuildCard(GameObject& root) {
  GameObject* card = UI::CreateObject("LifeStoryCard", &root);
  UI::SetAnchored(card, {0, 0.5f}, {230, 0}, {420, 330});
  UI::AddImage(card, kCard);
  UI::AddShadow(card, {0, 0, 0, 0.15f}, {3, -3});
  GameObject* bar = UI::CreateObject("TitleBar", card);
  UI::SetTopBar(bar, 44, 22);
  UI::AddImage(bar, UIColors::TitleBar);
  cardTitle_ = UI::CreateLabel(bar, "Title", "生命故事", 20, UIColors::Title,
                               TextAnchor::MiddleCenter, FontStyle::Bold);
  GameObject* body = UI::CreateObject("StoryText", card);
  UI::SetStretched(body, 14, 14, 10, 54);
  Text* t = UI::CreateSafeTextComponent(body, "", 16, UIColors::BodyText, TextAnchor::UpperLeft);
  t->lineSpacing = 1.15f;
  // Story lines are shown as they are: a tag inside one appears as characters and does not change
  // the style.
  t->supportRichText = false;
  cardText_ = t;
  card_ = card;
  // A reading too: presses on it reach the creatures behind it.
  std::vector<Graphic*> graphics;
  // Has to come after the last graphic of the card is made, since it collects what exists at this
  // moment; one added further down would still catch presses.
  card->GetComponentsInChildren<Graphic>(graphics, true);
  for (Graphic* g : graphics) g->raycastTarget = false;
  // Hidden until RefreshCard finds a story to show.
  card->SetActive(false);
}

// Builds the panel with all three pages while it is active and hides it at the end. The texts that
// depend on the world stay empty here and are filled by the refreshes once Open has chosen a page.
void EcosystemViews::BuildPanel(GameObject& root) {
  GameObject* panel = UI::CreateObject("EcosystemPanel", &root);
  UI::SetStretched(panel);
  panel_ = panel;
  Ref<EcosystemViews> self(this);
  auto close = [self] {
    if (EcosystemViews* v = self.Get()) v->Close();
  };
  // Made before the content so that it lies below it; a press beside the content lands here and
  // closes the panel.
  GameObject* mask = UI::CreateObject("Mask", panel);
  UI::SetStretched(mask);
  UI::AddImage(mask, UIColors::Mask);
  mask->AddComponent<Button>()->onClick.AddListener(close);

  GameObject* content = UI::CreateObject("ContentPanel", panel);
  UI::SetAnchored(content, {0.5f, 0.5f}, {0, 0}, kPanelSize);
  UI::AddImage(content, UIColors::ContentPanel);
  UI::AddShadow(content, {0, 0, 0, 0.15f}, {4, -4});
  GameObject* bar = UI::CreateObject("TitleBar", content);
  UI::SetTopBar(bar, 80, 40);
  UI::AddImage(bar, UIColors::TitleBar);
  UI::CreateLabel(bar, "Title", "生态观察", 36, UIColors::Title, TextAnchor::MiddleCenter,
                  FontStyle::Bold);
  seedText_ = Label(bar, "SeedText", {0, 0.5f}, {230, 0}, {420, 40}, "", 20, UIColors::Title,
                    TextAnchor::MiddleLeft);

  Button* closeButton = UI::CreateCloseButton(content);
  closeButton->onClick.AddListener(close);
  ModalPanel::Mark(panel, closeButton);

  for (int i = 0; i < kTabCount; ++i) {
    Button* b = UI::CreateButton(content, kTabs[i].name, kTabs[i].label, {0.5f, 1},
                                 {kTabs[i].x, -125}, {200, 50}, kTabIdle);
    tabImages_[i] = b->gameObject()->GetComponent<Image>();
    // A constant of this pass, copied into the handler, so each button keeps its own tab while i
    // moves on.
    const Tab tab = static_cast<Tab>(i);
    b->onClick.AddListener([self, tab] {
      if (EcosystemViews* v = self.Get()) v->Open(tab);
    });
  }
  GameObject* body = UI::CreateObject("Body", content);
  // The top inset of 165 clears the tabs: their centres are 125 below the content's top edge and
  // they are 50 high, so they end at 150.
  UI::SetStretched(body, 30, 30, 30, 165);
  BuildHistoryPage(*body);
  BuildDeathsPage(*body);
  BuildStoryPage(*body);
  panel->SetActive(false);
}

// From top to bottom: the legend, the chart with its axis and time labels, the key to the marks'
// colours and the line of recent marks. RefreshHistory looks nothing up by name; it works through
// the references stored here.
void EcosystemViews::BuildHistoryPage(GameObject& body) {
  GameObject* page = UI::CreateObject(kPageNames[0], &body);
  UI::SetStretched(page);
  pages_[0] = page;
  GameObject* legend = UI::CreateObject("Legend", page);
  UI::SetStretched(legend, 0, 0, 0, 0, {0, 1}, {1, 1});
  // The anchors already span the page's width, so the 0 keeps that width and 36 is the height. The
  // offset of -18 is half the height, which puts the strip's upper edge on the page's.
  RectTransform::Of(legend)->sizeDelta = {0, 36};
  RectTransform::Of(legend)->anchoredPosition = {0, -18};
  for (size_t i = 0; i < HistoryChart::kSeries; ++i) {
    GameObject* entry = UI::CreateObject(kLegendNames[i], legend);
    // The entries are centred at 140, 400, 660, 920 and 1180; at 250 wide they leave 10 between
    // neighbours.
    UI::SetAnchored(entry, {0, 0.5f}, {140 + 260.0f * static_cast<float>(i), 0}, {250, 36});
    GameObject* swatch = UI::CreateObject("Swatch", entry);
    UI::SetAnchored(swatch, {0, 0.5f}, {12, 0}, {20, 20});
    UI::AddImage(swatch, HistoryChart::SeriesColors()[i]);
    // Only the species get a mark. They are the first series, in the order of kAllCreatureTypes,
    // so i serves as the index into both; fruit and eggs come after them and keep a plain swatch.
    if (i < kAllCreatureTypes.size())
      legendMarks_[i] = ColorVisionAid::AddSwatchMark(swatch, kAllCreatureTypes[i]);
    legend_[i] = Label(entry, "Value", {0, 0.5f}, {140, 0}, {210, 36}, kLegendLabels[i], 20,
                       UIColors::BodyText, TextAnchor::MiddleLeft);
  }

  GameObject* chart = UI::CreateObject("Chart", page);
  UI::SetStretched(chart, 70, 10, 105, 50);
  // One texture shared by all the tiles. RefreshHistory paints into it again, so the sprites made
  // below stay as they are.
  chart_ = Texture2D::Create(kChartWidth, kChartHeight);
  // The plot's own frame: the axis labels beside it belong to the page.
  GameObject* plot = UI::CreateObject("Plot", chart);
  UI::SetStretched(plot);
  UI::AddImage(plot, Color::white());
  UI::AddOutline(plot, {0.7f, 0.7f, 0.7f, 1}, {1, 1});
  for (int i = 0; i < kChartTiles; ++i) {
    // Each tile's right edge comes from the same formula as its neighbour's left edge, so rounding
    // down leaves no gap and no overlap. A width of 1000 in 3 tiles, for instance, would be cut at
    // 0, 333, 666 and 1000.
    const int x0 = kChartWidth * i / kChartTiles, x1 = kChartWidth * (i + 1) / kChartTiles;
    GameObject* tile = UI::CreateObject(fmt::format("Tile{0}", i), chart);
    // The same pixel edges as fractions of the width, so a tile covers the part of the chart that
    // its sprite covers of the texture.
    UI::SetStretched(tile, 0, 0, 0, 0, {static_cast<float>(x0) / kChartWidth, 0},
                     {static_cast<float>(x1) / kChartWidth, 1});
    UI::AddImage(tile, Color::white())->sprite =
        Sprite::Create(chart_, {x0, 0, x1 - x0, kChartHeight}, {0.5f, 0.5f}, 100);
  }
  axisTop_ = Label(chart, "AxisTop", {0, 1}, {-36, 0}, {64, 24}, "", 16, kGrey,
                   TextAnchor::MiddleRight);
  axisMid_ = Label(chart, "AxisMid", {0, 0.5f}, {-36, 0}, {64, 24}, "", 16, kGrey,
                   TextAnchor::MiddleRight);
  Label(chart, "AxisZero", {0, 0}, {-36, 0}, {64, 24}, "0", 16, kGrey, TextAnchor::MiddleRight);
  timeStart_ = Label(chart, "TimeStart", {0, 0}, {80, -18}, {160, 24}, "", 16, kGrey,
                     TextAnchor::MiddleLeft);
  timeMid_ = Label(chart, "TimeMid", {0.5f, 0}, {0, -18}, {160, 24}, "", 16, kGrey);
  timeEnd_ = Label(chart, "TimeEnd", {1, 0}, {-80, -18}, {160, 24}, "", 16, kGrey,
                   TextAnchor::MiddleRight);

  // Needs no refresh, as it is composed once from fixed colours. Each entry takes the colour of a
  // single kind: LevelBought stands for purchases, EventStarted for random events.
  const std::string marks = fmt::format(
      "标记：<color={0}>┃</color> 随机事件   <color={1}>┃</color> 购买   <color={2}>┃</color> "
      "灭绝   <color={3}>┃</color> 进入世界",
      Hex(HistoryChart::MarkColor(HistoryMarkKind::EventStarted)),
      Hex(HistoryChart::MarkColor(HistoryMarkKind::LevelBought)),
      Hex(HistoryChart::MarkColor(HistoryMarkKind::SpeciesExtinct)),
      Hex(HistoryChart::MarkColor(HistoryMarkKind::VisitStarted)));
  GameObject* markLegend = UI::CreateObject("MarkLegend", page);
  UI::SetStretched(markLegend, 70, 10, 38, 0, {0, 0}, {1, 0});
  RectTransform::Of(markLegend)->sizeDelta = {-80, 28};
  RectTransform::Of(markLegend)->anchoredPosition = {-5, 52};
  UI::CreateSafeTextComponent(markLegend, marks, 16, UIColors::BodyText, TextAnchor::MiddleLeft);
  GameObject* recent = UI::CreateObject("RecentMarks", page);
  UI::SetStretched(recent, 70, 10, 0, 0, {0, 0}, {1, 0});
  RectTransform::Of(recent)->sizeDelta = {-80, 28};
  RectTransform::Of(recent)->anchoredPosition = {-5, 16};
  recentMarks_ = UI::CreateSafeTextComponent(recent, "", 16, kGrey, TextAnchor::MiddleLeft);
  // This line carries the marks' own labels and shows them as plain characters, unlike the key
  // above, whose colour tags need rich text.
  recentMarks_->supportRichText = false;
}

// Builds two tables of the same shape. Index 0 is the whole world and 1 the recent stretch, the
// order RefreshDeaths uses, and cells_ is addressed by table, row and column, with row 3 holding
// the totals.
void EcosystemViews::BuildDeathsPage(GameObject& body) {
  GameObject* page = UI::CreateObject(kPageNames[1], &body);
  UI::SetStretched(page);
  pages_[1] = page;
  constexpr const char* kTables[2] = {"WholeWorld", "Recent"};
  // 130 + 85 * 6 = 640. The page is 1400 - 30 - 30 = 1340 wide, so the tables centred at a quarter
  // and three quarters of it (335 and 1005) stand 30 apart; one more column of 85 would make them
  // overlap.
  const float tableWidth = kSpeciesColumn + kCauseColumn * kLedgerColumns;
  for (int t = 0; t < 2; ++t) {
    GameObject* table = UI::CreateObject(kTables[t], page);
    UI::SetAnchored(table, {t == 0 ? 0.25f : 0.75f, 1}, {0, -250}, {tableWidth, 500});
    Text* caption = Label(table, "Caption", {0.5f, 1}, {0, -20}, {tableWidth, 40}, "", 22,
                          UIColors::BodyText, TextAnchor::MiddleCenter, FontStyle::Bold);
    (t == 0 ? wholeCaption_ : recentCaption_) = caption;
    // The rows start 70 below the table's top, under the caption, and step by kRowHeight: index 0
    // is centred at -70 - 24 = -94, index 1 at -142. Being 4 lower than the step leaves a thin gap
    // between them.
    auto row = [&](const char* name, int index, Color color) {
      GameObject* r = UI::CreateObject(name, table);
      UI::SetAnchored(r, {0.5f, 1}, {0, -70 - kRowHeight * (static_cast<float>(index) + 0.5f)},
                      {tableWidth, kRowHeight - 4});
      UI::AddImage(r, color);
      return r;
    };
    GameObject* header = row("Header", 0, kTableHeader);
    Label(header, "Species", {0, 0.5f}, {kSpeciesColumn / 2, 0}, {kSpeciesColumn, 40}, "物种",
          18, UIColors::BodyText, TextAnchor::MiddleCenter, FontStyle::Bold);
    // The first cause is centred at 130 + 42.5 = 172.5, the next at 257.5. The cells below use the
    // same formula, which keeps the figures under their headings.
    for (int c = 0; c < kLedgerColumns; ++c)
      Label(header, kColumns[c].name, {0, 0.5f},
            {kSpeciesColumn + kCauseColumn * (static_cast<float>(c) + 0.5f), 0},
            {kCauseColumn, 40}, kColumns[c].label, 18, UIColors::BodyText,
            TextAnchor::MiddleCenter, FontStyle::Bold);
    for (int r = 0; r < 4; ++r) {
      // One further down than r, because the header has taken index 0.
      GameObject* line = row(kRowNames[r], r + 1, kTableRow);
      // Row 3 is the total and belongs to no species, so kSpecies and the series colours are read
      // only for r below 3.
      const std::string species =
          r < 3 ? fmt::format("{0}生物", kSpecies[static_cast<size_t>(r)].displayName) : "合计";
      const Color color = r < 3 ? HistoryChart::SeriesColors()[static_cast<size_t>(r)]
                                : UIColors::BodyText;
      Label(line, "Species", {0, 0.5f}, {kSpeciesColumn / 2, 0}, {kSpeciesColumn, 40}, species, 18,
            color, TextAnchor::MiddleCenter, FontStyle::Bold);
      if (r < 3) {
        // Left of the centred name, in the column's margin.
        GameObject* slot = UI::CreateObject("MarkSlot", line);
        UI::SetAnchored(slot, {0, 0.5f}, {kDeathMarkInset, 0}, {kDeathMarkSize, kDeathMarkSize});
        deathMarks_[t][r] =
            ColorVisionAid::AddSwatchMark(slot, kAllCreatureTypes[static_cast<size_t>(r)]);
      }
      // Kept by position, in the order of kColumns, so that RefreshDeaths can fill a cell with the
      // field of the same index.
      for (int c = 0; c < kLedgerColumns; ++c)
        cells_[t][r][c] = Label(line, kColumns[c].name, {0, 0.5f},
                                {kSpeciesColumn + kCauseColumn * (static_cast<float>(c) + 0.5f), 0},
                                {kCauseColumn, 40}, "0", 20, UIColors::BodyText);
    }
  }
  Label(page, "DeathsNote", {0.5f, 0}, {0, 40}, {1300, 30},
        "被捕食：死于红色生物之口；蛋被吃：这一物种的蛋被吃掉的数量；孵化：从蛋中诞生的新生命", 16,
        kGrey);
}

void EcosystemViews::BuildStoryPage(GameObject& body) {
  GameObject* page = UI::CreateObject(kPageNames[2], &body);
  UI::SetStretched(page);
  pages_[2] = page;
  storySubject_ = Label(page, "Subject", {0.5f, 1}, {0, -20}, {1300, 40}, "", 22,
                        UIColors::BodyText, TextAnchor::MiddleLeft, FontStyle::Bold);
  GameObject* area = UI::CreateObject("Lines", page);
  UI::SetStretched(area, 0, 0, 0, 50);
  UI::AddImage(area, {1, 1, 1, 1});
  UI::VerticalScrollList list = UI::AddVerticalScrollList(area);
  // One text for the whole story, placed inside the list's scrolling content; RefreshStory
  // replaces it in one piece.
  GameObject* textGo = UI::CreateObject("StoryLines", list.content->gameObject());
  Text* t = UI::CreateSafeTextComponent(textGo, "", 18, UIColors::BodyText, TextAnchor::UpperLeft);
  t->lineSpacing = 1.25f;
  t->supportRichText = false;
  storyLines_ = t;
}

// ---------------------------------------------------------------- opening

bool EcosystemViews::isOpen() const {
  // The panel's own active flag is the only record of whether it is open, and a panel that no
  // longer exists counts as closed.
  const GameObject* p = panel_.Get();
  return p && p->activeSelf();
}

// Opens on the tab shown last, since Close leaves tab_ as it was.
void EcosystemViews::Toggle() {
  if (isOpen())
    Close();
  else
    Open(tab_);
}

// Serves for opening and for changing pages alike: the tab buttons call it while the panel is
// already shown. One page is active at a time, and its tab takes the title bar's colour.
void EcosystemViews::Open(Tab tab) {
  tab_ = tab;
  // Above what the visit put on the HUD canvas since (the mission panel).
  transform().SetAsLastSibling();
  if (GameObject* p = panel_.Get()) p->SetActive(true);
  for (int i = 0; i < kTabCount; ++i) {
    const bool chosen = i == static_cast<int>(tab);
    if (GameObject* page = pages_[i].Get()) page->SetActive(chosen);
    if (Image* img = tabImages_[i].Get()) img->color = chosen ? UIColors::TitleBar : kTabIdle;
  }
  // Built from scratch for the page just shown, in the frame it opens.
  chartTime_ = -1;
  // These values are chosen to match nothing that is on show, so the comparisons in the refreshes
  // let the next call through. RefreshDeaths, for example, works with at least 1 minute, which the
  // -1 below can never equal.
  storyVersion_ = ~0ull;
  legendShown_ = seedShown_ = false;
  shownRecentMinutes_ = -1;
  // With no recorder the panel still opens; the values reset above then make Update fill it as
  // soon as there is one.
  if (EcosystemRecorder* rec = Recorder()) RefreshPanel(*rec);
}

void EcosystemViews::Close() {
  if (GameObject* p = panel_.Get()) p->SetActive(false);
}

// ---------------------------------------------------------------- every frame

void EcosystemViews::Update() {
  EcosystemRecorder* rec = Recorder();
  if (!rec) return;
  CreatureSelector* selector = CreatureSelector::Instance();
  // Comes before the refreshes, so that the card and the story page read the story as it stands
  // after this frame's selection. With nothing selected the recorder is given null.
  rec->Follow(selector ? selector->selectedCreature.Get() : nullptr);
  // Under the game-over cover the gauge has nothing left to foretell.
  const GameOverScreenSource* over = Service<GameOverScreenSource>::Get();
  if (GameObject* gauge = gauge_.Get()) {
    // With no source registered the gauge counts as visible. SetActive is called only when the
    // state differs from the one wanted.
    const bool show = !(over && over->IsGameOverShowing());
    if (gauge->activeSelf() != show) gauge->SetActive(show);
  }
  RefreshGauge(*rec);
  RefreshCard(*rec);
  // The gauge and the card are looked after whether or not the panel is open; the pages cost
  // nothing while it is closed.
  if (isOpen()) RefreshPanel(*rec);
}

void EcosystemViews::RefreshGauge(const EcosystemRecorder& rec) {
  // The reading changes with the samples only.
  const BalanceReading& r = rec.balance();
  const bool readable = rec.TrendReadable();
  const size_t sample = rec.history().sampleCount();
  // The sample count stands in for the reading itself. Readability is compared as well, because a
  // change in it alters the text and the colour even at the same count.
  if (sample == gaugeSample_ && readable == gaugeReadable_) return;
  gaugeSample_ = sample;
  gaugeReadable_ = readable;
  if (Text* t = gaugeText_.Get()) {
    SetIfChanged(t, GaugeText(r, readable));
    // A warning and an extinction raise the same alarm look, but only for a readable trend; before
    // that the neutral colour and the normal style are used.
    const bool alarm = r.warning || r.anyExtinct();
    const Color color = !readable ? kWatching : alarm ? Color::white() : kCalm;
    const FontStyle style = readable && alarm ? FontStyle::Bold : FontStyle::Normal;
    if (!(t->color == color)) t->color = color;
    if (t->fontStyle != style) t->fontStyle = style;
  }
  if (RectTransform* fill = gaugeFill_.Get()) {
    float share = 0;
    // An extinction fills the bar completely and goes before any warning. Otherwise the bar grows
    // as the time runs out: with a quarter of kWarnWithin left the share is 1 - 0.25 = 0.75, or
    // 300 of the 400 units. The clamp keeps longer times at an empty bar.
    if (readable && r.anyExtinct())
      share = 1;
    else if (readable && r.warning)
      share = 1 - std::clamp(r.warning->secondsLeft / BalanceGauge::kWarnWithin, 0.0f, 1.0f);
    // Rounded to whole units, so a smaller change in the share leaves the rectangle untouched.
    const float width = std::round(share * kGaugeSize.x);
    if (fill->sizeDelta.x != width) fill->sizeDelta = {width, 0};
  }
}

// The card is shown while its subject is the selected creature, and for kCardAfterDeath once the
// story has ended. Whether it shows is decided on each call; its text is composed only when it is
// shown and the story's version has moved.
void EcosystemViews::RefreshCard(const EcosystemRecorder& rec) {
  GameObject* card = card_.Get();
  if (!card) return;
  const LifeStory& story = rec.story();
  const CreatureSelector* selector = CreatureSelector::Instance();
  const Creature* followed = selector ? selector->selectedCreature.Get() : nullptr;
  // False when nothing is selected, even though the story may still hold its last subject; the
  // card then goes unless that subject's story has just ended.
  const bool following = followed && story.subject == followed->gameObject()->GetInstanceID();
  if (story.subject != cardSubject_) {
    cardSubject_ = story.subject;
    // Cleared for a new subject, so that the time one creature's story ended is not counted
    // against the next one's.
    cardEndedAt_ = -1;
  }
  // Taken once, on the first call that sees the story ended; -1 means not taken yet. Unscaled time
  // makes the card stay equally long at any game speed.
  if (story.ended && cardEndedAt_ < 0) cardEndedAt_ = Time::unscaledTimeAsDouble();
  const bool shortlyAfter =
      story.ended && Time::unscaledTimeAsDouble() - cardEndedAt_ < kCardAfterDeath;
  const bool shown = story.subject != 0 && (following || shortlyAfter);
  if (card->activeSelf() != shown) card->SetActive(shown);
  // The stored version is left alone while the card is hidden, so whatever was added in the
  // meantime is drawn when it shows again.
  if (!shown || story.version == cardVersion_) return;
  cardVersion_ = story.version;
  SetIfChanged(cardTitle_.Get(), fmt::format("生命故事 · {0}", story.subjectName));
  std::string text;
  const auto& lines = story.lines();
  // Keeps the newest kCardLines lines: if there were 12 lines and room for 8, it would begin at
  // index 4. The size is compared first because the unsigned difference would wrap round for a
  // shorter story.
  const size_t from = lines.size() > kCardLines ? lines.size() - kCardLines : 0;
  for (size_t i = from; i < lines.size(); ++i) {
    if (!text.empty()) text += '\n';
    text += StoryLineText(lines[i]);
  }
  SetIfChanged(cardText_.Get(), text);
}

// The seed line belongs to all tabs and is handled here. Beyond that only the page on show is
// refreshed; the others catch up when Open switches to them and resets what they compare against.
void EcosystemViews::RefreshPanel(const EcosystemRecorder& rec) {
  const WorldManager* worlds = WorldManager::Instance();
  const std::optional<uint64_t> seed = worlds ? worlds->PlaySeed() : std::nullopt;
  // The flag is needed besides the comparison: a world without a seed gives an empty optional,
  // which can equal the one stored, and the line would then stay blank instead of showing the
  // dash.
  if (!seedShown_ || seed != shownSeed_) {
    seedShown_ = true;
    shownSeed_ = seed;
    SetIfChanged(seedText_.Get(), seed ? fmt::format("世界种子: {0}", *seed) : "世界种子: —");
  }
  switch (tab_) {
    case Tab::History: RefreshHistory(rec); break;
    case Tab::Deaths: RefreshDeaths(rec); break;
    case Tab::Story: RefreshStory(rec); break;
  }
}

// Three parts with separate conditions: the species marks on each call, the legend when a count
// changes, and the chart with its labels when its end time, its number of marks or the
// species-mark setting changes.
void EcosystemViews::RefreshHistory(const EcosystemRecorder& rec) {
  for (size_t i = 0; i < kAllCreatureTypes.size(); ++i)
    ColorVisionAid::ShowMark(legendMarks_[i].Get(), kAllCreatureTypes[i]);
  // Asked for on each call and not taken from the latest sample, so the figures in the legend can
  // run ahead of the curve.
  const PopulationCounts now = EcosystemRecorder::CountsNow();
  if (!legendShown_ || now.creatures != legendCounts_.creatures || now.fruit != legendCounts_.fruit ||
      now.eggs != legendCounts_.eggs) {
    legendShown_ = true;
    legendCounts_ = now;
    for (size_t i = 0; i < HistoryChart::kSeries; ++i) {
      // Follows the order of kLegendLabels: the three species, then fruit at 3 and eggs at 4.
      const float v = i < 3 ? now.creatures[i] : i == 3 ? now.fruit : now.eggs;
      SetIfChanged(legend_[i].Get(), fmt::format("{0} {1}", kLegendLabels[i], std::lround(v)));
    }
  }
  const PopulationHistory& h = rec.history();
  const PopulationSample* last = h.latest();
  // The chart ends where the last sample's span ends: a sample at 30 with a span of 5 gives 35.
  // Tying it to the samples and not to the clock keeps the picture still between them; the world's
  // time is used only while there are none.
  const float end = last ? last->time + last->span : rec.worldTime();
  const bool speciesMarks = ColorVisionAid::Enabled();
  // Everything below, labels included, is skipped while the chart would come out as last painted.
  // Open forces one pass by setting chartTime_ to -1.
  if (!chart_ || (end == chartTime_ && h.marks().size() == chartMarks_ &&
                  speciesMarks == chartSpeciesMarks_))
    return;
  chartTime_ = end;
  chartMarks_ = h.marks().size();
  chartSpeciesMarks_ = speciesMarks;
  const HistoryChart::Scale scale = HistoryChart::Paint(*chart_, h, end, speciesMarks);
  SetIfChanged(axisTop_.Get(), fmt::format("{0}", scale.ceiling));
  SetIfChanged(axisMid_.Get(), fmt::format("{0}", scale.ceiling / 2));
  SetIfChanged(timeStart_.Get(), EcosystemRecorder::ClockText(scale.startTime));
  SetIfChanged(timeMid_.Get(), EcosystemRecorder::ClockText((scale.startTime + scale.endTime) / 2));
  SetIfChanged(timeEnd_.Get(), EcosystemRecorder::ClockText(scale.endTime));
  std::string recent;
  int shown = 0;
  // Walks back from the newest mark but puts each one in front of the text so far, so up to three
  // marks read from oldest to newest: A, B, C, D gives B, C, D.
  for (auto it = h.marks().rbegin(); it != h.marks().rend() && shown < 3; ++it, ++shown)
    recent = MarkText(*it) + (recent.empty() ? "" : "   ·   " + recent);
  SetIfChanged(recentMarks_.Get(), recent.empty() ? "" : "最近标记：" + recent);
}

void EcosystemViews::RefreshDeaths(const EcosystemRecorder& rec) {
  for (auto& table : deathMarks_)
    for (size_t i = 0; i < kAllCreatureTypes.size(); ++i)
      ColorVisionAid::ShowMark(table[i].Get(), kAllCreatureTypes[i]);
  const PerSpecies<SpeciesLedger> recent = rec.RecentLedgers();
  // Whole minutes, rounded up and at least 1, for the caption: 90 seconds count as 2, and a world
  // that has just begun as 1.
  const float minutes = std::max(1.0f, std::ceil(rec.RecentSeconds() / 60));
  // The minutes are compared along with both sets of ledgers, because the caption can change while
  // all the counts stay the same.
  if (rec.ledgers() == shownLedgers_[0] && recent == shownLedgers_[1] &&
      minutes == shownRecentMinutes_)
    return;
  shownLedgers_[0] = rec.ledgers();
  shownLedgers_[1] = recent;
  shownRecentMinutes_ = minutes;
  const PerSpecies<SpeciesLedger>* tables[2] = {&rec.ledgers(), &recent};
  int deaths[2] = {0, 0};
  for (int t = 0; t < 2; ++t) {
    SpeciesLedger total;
    for (int r = 0; r < 3; ++r) {
      const SpeciesLedger& l = (*tables[t])[static_cast<size_t>(r)];
      for (int c = 0; c < kLedgerColumns; ++c) {
        SetIfChanged(cells_[t][r][c].Get(), fmt::format("{0}", l.*kColumns[c].field));
        // Adds up the same fields that were just shown, so the total row and the caption's number
        // of deaths agree with the rows above them.
        total.*kColumns[c].field += l.*kColumns[c].field;
      }
    }
    for (int c = 0; c < kLedgerColumns; ++c)
      SetIfChanged(cells_[t][3][c].Get(), fmt::format("{0}", total.*kColumns[c].field));
    deaths[t] = Deaths(total);
  }
  SetIfChanged(wholeCaption_.Get(), fmt::format("整个世界 · 共死亡 {0}", deaths[0]));
  SetIfChanged(recentCaption_.Get(), fmt::format("最近 {0} 分钟 · 共死亡 {1}", minutes, deaths[1]));
}

void EcosystemViews::RefreshStory(const EcosystemRecorder& rec) {
  const LifeStory& story = rec.story();
  // The recorder follows the selected creature: no selection, nobody followed.
  const CreatureSelector* selector = CreatureSelector::Instance();
  const bool following = selector && selector->selectedCreature.Get();
  // Dropping or regaining the selection changes the wording of the subject line, so it is compared
  // in its own right and not left to the story's version.
  if (story.version == storyVersion_ && following == storyFollowing_) return;
  storyVersion_ = story.version;
  storyFollowing_ = following;
  std::string subject = "还没有跟随过生物：点一下任意一只生物，镜头会跟随它，这里会记下它的一生。";
  // The invitation above stays while no creature has been followed. An ended story is tested
  // before the selection, so a creature whose life is over is not described as being followed.
  if (story.subject != 0)
    subject = story.ended ? fmt::format("{0} 的一生已经结束", story.subjectName)
              : following ? fmt::format("正在跟随：{0}", story.subjectName)
                          : fmt::format("上次跟随：{0}（现在没有跟随生物，点一下生物再跟随）",
                                        story.subjectName);
  SetIfChanged(storySubject_.Get(), subject);
  std::string text;
  // Lists the story's lines from the first one held, where the card keeps to the last kCardLines.
  for (const StoryLine& l : story.lines()) {
    if (!text.empty()) text += '\n';
    text += StoryLineText(l);
  }
  SetIfChanged(storyLines_.Get(), text);
}

}  // namespace vd
