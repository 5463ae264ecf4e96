// The main scene's information panels: the record panel (the player's own
// figures, read from the account each time it opens), the fixed ranking,
// help and update-log texts, and the random-events panel with its three
// cards.
#include <fmt/format.h>

#include <array>

#include "platform/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "ui/game_scene.h"
#include "ui/game_scene_ui_creator.h"
#include "ui_common/main_screen_layout.h"
#include "ui_common/ui_common.h"
#include "worlds/save_manager.h"

namespace vd {

using MainScreenLayout::AddText;

namespace {

// The record panel's text with the player's figures in place of its
// zeros: a fresh account reads exactly the fixed text.
constexpr const char* kRecordFormat =
    "<color=#2A5490><size=24><b>个人游戏记录</b></size></color>\n\n<color=#2A5490><size=20><b>"
    "生物培育成就</b></size></color>\n最高生物数量：<color=#FF6B6B><b>{0} "
    "只</b></color>\n最长存活时间：<color=#4ECDC4><b>{1} 秒</b></color>\n成功繁殖次数：<color="
    "#45B7D1><b>{2} 次</b></color>\n\n<color=#2A5490><size=20><b>游戏统计</b></size></"
    "color>\n总游戏时长：<color=#96CEB4><b>{3} 小时</b></color>\n创建世界数量：<color=#FFEAA7><b>{4} "
    "个</b></color>\n完成任务数量：<color=#DDA0DD><b>{5} 个</b></color>\n\n<color=#2A5490><size="
    "20><b>资源收集</b></size></color>\n获得DNA总量：<color=#98D8C8><b>{6} "
    "点</b></color>\n获得钻石总量：<color=#F7DC6F><b>{7} 个</b></color>\n观看广告次数：<color="
    "#BB8FCE><b>{8} 次</b></color>\n\n<color=#666666><size=16>数据统计将在游戏过程中自动更新</"
    "size></color>";

// Rewrites the record panel's text from the account's records each time the
// panel opens.
class RecordFigures : public Component {
 public:
  // Assigned after AddComponent returns, so an OnEnable that runs before then finds it empty and
  // does nothing.
  Ref<Text> text;
  void OnEnable() override {
    Text* t = text.Get();
    if (!t) return;
    // Without account records the panel shows the figures of a default PlayerRecords.
    const PlayerRecords* r = SaveManager::Records();
    std::string shown = GameSceneUICreator::RecordText(r ? *r : PlayerRecords{});
    if (t->text != shown) t->text = std::move(shown);
  }
};

// The adjacent literals join into one string, and some breaks fall inside a tag, such as between
// "<size=" and "22>". Keep the pieces in order and put no comma between them.
constexpr const char* kRankingText =
    "<color=#2A5490><size=24><b>最高同时存活生物数量</b></size></color>\n\n<color=#FFD700><size="
    "22><b>第1名</b></size></color>\n玩家：生态大师\n记录：<color=#FF6B6B><b>156只生物</b></"
    "color>\n成就时间：2024年12月\n\n<color=#C0C0C0><size=22><b>第2名</b></size></"
    "color>\n玩家：平衡之神\n记录：<color=#FF6B6B><b>134只生物</b></color>\n成就时间：2024年11月"
    "\n\n<color=#CD7F32><size=22><b>第3名</b></size></color>\n玩家：生命守护者\n记录：<color=#"
    "FF6B6B><b>128只生物</b></color>\n成就时间：2024年11月\n\n<color=#666666><size=20><b>第4名</"
    "b></size></color>\n玩家：进化先锋  记录：<color=#4ECDC4><b>98只生物</b></color>\n\n<color=#"
    "666666><size=20><b>第5名</b></size></color>\n玩家：生态新手  记录：<color=#4ECDC4><b>87只生"
    "物</b></color>\n\n<color=#2A5490><size=18><b>游戏提示</b></size></"
    "color>\n保持生态平衡是关键\n合理升级生物属性\n观察食物链关系";

// Unlike the record text, this is not run through fmt here, so a brace added to it needs no
// doubling.
constexpr const char* kHelpText =
    "<color=#2A5490><size=24><b>游戏目标</b></size></color>\n培育不同种类的生物，创造平衡的生态系"
    "统！\n\n<color=#2A5490><size=24><b>生物种类</b></size></color>\n<color=#CC0000>● "
    "红色生物</color>：肉食动物，捕食其他生物\n<color=#00AA00>● "
    "绿色生物</color>：草食动物，食用果实\n<color=#CCCC00>● "
    "黄色生物</color>：卵食动物，食用生物蛋\n\n<color=#2A5490><size=24><b>生存系统</b></size></"
    "color>\n● 饥饿度持续增加，过度饥饿会死亡\n● 所有生物寿命为5分钟，到期自然死亡\n● "
    "健康的生物可以繁殖产蛋\n● 保持生态平衡是成功的关键\n\n<color=#2A5490><size=24><b>DNA进化</"
    "b></size></color>\n● 生物越多，DNA产量越高\n● 使用DNA升级生物属性\n● "
    "速度、生命、攻击、繁殖都可升级\n\n<color=#2A5490><size=24><b>种群技能树</b></size></"
    "color>\n● 每个种群拥有独特的进化路线\n● 解锁技能获得群体行为和加成\n● "
    "技能可升级10次，消耗递增\n● 高级技能需要前置技能支持\n\n<color=#2A5490><size=24><b>操作说明"
    "</b></size></color>\n● 创建世界开始游戏\n● 左上角查看DNA和升级属性\n● "
    "点击技能树按钮查看进化路线\n● 点击生物可跟踪并查看状态\n● 观察并调整你的生态系统";

constexpr const char* kUpdateLogText =
    "<color=#2A5490><size=24><b>版本 1.4</b></size></color> - "
    "2025年7月\n种群技能树系统上线\n• 三种生物各有独特技能树\n• "
    "群体行为AI：群体狩猎、集体逃跑、信息共享\n• "
    "使用DNA资源解锁和升级技能\n\n<color=#2A5490><size=24><b>版本 1.3</b></size></color> - "
    "2025年7月\n生物选择跟踪系统上线\n• 点击生物进行选择，相机自动跟踪\n• "
    "顶部显示详细状态：生命值、饱食度、寿命\n• 拖动检测防止误触\n• "
    "广告奖励提升至100钻石\n\n<color=#2A5490><size=24><b>版本 1.2</b></size></color> - "
    "2025年7月\n增加生物寿命机制，完善游戏平衡性\n• 所有生物统一5分钟寿命\n• "
    "解决红色生物不死亡问题\n• 优化生态系统平衡\n\n<color=#2A5490><size=24><b>版本 "
    "1.1</b></size></color> - 2025年7月\n优化算法，游戏更流畅";

// The interval quoted here is plain text; nothing in this file takes it from the event system, so
// it has to be kept in step by hand.
constexpr const char* kRulesText =
    "• 事件每30-90秒随机触发\n\n• 每个事件都有固定的持续时间\n\n• "
    "事件期间会有醒目的横幅提示\n\n• 右上角显示当前事件状态和剩余时间\n\n• "
    "正面事件帮助生物繁荣发展\n\n• 负面事件增加生存挑战\n\n• 合理利用事件节奏是成功关键";

// Indexed by the same number as categoryCards, so the order must match the list assigned there:
// positive, negative, rules. ShowCategoryCard checks its index against the cards only, so there
// must be at least as many names as cards.
constexpr std::array<const char*, 3> kCategoryNames = {"正面事件", "负面事件", "事件规则"};

// Durations are display strings with their unit, not numbers to count down. The pointers refer to
// string literals, so nothing has to be freed.
struct EventEntry {
  const char* name;
  const char* duration;
  const char* description;
};

// The loop that builds these rows has its own literal count of 4, and the one for the negative
// events has 3. A change in the number of entries needs the matching bound changed too.
constexpr EventEntry kPositiveEvents[] = {
    {"食物丰收", "30秒", "食物产量翻倍，让生物更容易获得食物，促进种群繁荣"},
    {"繁殖季节", "35秒", "繁殖率翻倍，大幅提高生物繁殖成功率，种群快速增长"},
    {"进化加速", "40秒", "DNA产量翻倍，获得更多DNA资源，加速进化升级"},
    {"和谐时期", "30秒", "饥饿速度减半，生物消耗食物更慢，生存压力减轻"},
};

constexpr EventEntry kNegativeEvents[] = {
    {"干旱", "25秒", "食物产量降至30%，食物稀缺，生物面临生存挑战"},
    {"疾病爆发", "20秒", "健康损失增加50%，生物更容易死亡，考验种群适应能力"},
    {"狩猎本能", "25秒", "红色生物速度增加80%，肉食动物变得更加危险，威胁其他生物"},
};

// A card's layout: the title on top, the items or rules under it, the
// navigation bar below the card rather than over its last item.
constexpr float kCardBottomInset = 70;
// The title is 50 high, so a centre of 35 makes it span 10 to 60 below the card's top. The
// container starts at 70, which leaves a gap of 10.
constexpr float kCategoryTitleCentre = 35;
constexpr float kContainerTopInset = 70;

// Lays out one row by fractions of its own size: the description fills the lower 55 percent, and
// above it the name takes the left 70 percent and the duration the rest. `index` sets only the
// vertical position: index 2 has its centre at 235 and covers 190 to 280.
void CreateEventItem(GameObject* container, const EventEntry& e, int index, Color theme) {
  GameObject* item = UI::CreateObject(std::string("EventItem_") + e.name, container);
  // Rows 90 high, 95 apart, the first at the container's top edge.
  UI::SetTopBar(item, 90, static_cast<float>(95 * index + 45));
  UI::AddImage(item, {1, 1, 1, 0.8f});
  GameObject* name = UI::CreateObject("EventName", item);
  UI::SetStretched(name, 8, 0, 0, 3, {0, 0.55f}, {0.7f, 1});
  AddText(name, e.name, 15, theme, TextAnchor::MiddleLeft, FontStyle::Bold);
  GameObject* duration = UI::CreateObject("Duration", item);
  UI::SetStretched(duration, 0, 8, 0, 3, {0.7f, 0.55f}, {1, 1});
  AddText(duration, e.duration, 11, {0.5f, 0.5f, 0.5f, 1}, TextAnchor::MiddleRight);
  GameObject* description = UI::CreateObject("Description", item);
  UI::SetStretched(description, 8, 8, 3, 0, {0, 0}, {1, 0.55f});
  AddText(description, e.description, 10, {0.3f, 0.3f, 0.3f, 1}, TextAnchor::UpperLeft)
      ->lineSpacing = 1;
}

// Returns the card inactive with just its title in place. The caller fills it, and
// ShowCategoryCard later decides which card is seen.
GameObject* CreateCategoryCard(GameObject* area, const char* name, Color background,
                               const char* title, Color titleColor) {
  GameObject* card = UI::CreateObject(name, area);
  UI::SetStretched(card, 0, 0, kCardBottomInset, 0);
  UI::AddImage(card, background);
  GameObject* titleGo = UI::CreateObject("CategoryTitle", card);
  UI::SetTopBar(titleGo, 50, kCategoryTitleCentre);
  UI::CreateSafeTextComponent(titleGo, title, 28, titleColor, TextAnchor::MiddleCenter,
                              FontStyle::Bold);
  card->SetActive(false);
  return card;
}

// Shared by the event lists and the rules, so their contents start at the same height under the
// title.
GameObject* Container(GameObject* card, const char* name) {
  GameObject* go = UI::CreateObject(name, card);
  UI::SetStretched(go, 15, 15, 15, kContainerTopInset);
  return go;
}

}  // namespace

std::string GameSceneUICreator::RecordText(const PlayerRecords& r) {
  // Zero is written as "0" rather than "0.0", to match the fixed text of a fresh account. 5400
  // seconds give "1.5", while a short time such as 100 seconds gives "0.0".
  const std::string hours =
      r.totalPlayTime > 0 ? fmt::format("{0:.1f}", r.totalPlayTime / 3600) : std::string("0");
  // The placeholders are numbered, so the argument order must follow {0} to {8}. fmt::runtime
  // moves the format check to run time, where a mismatch throws instead of failing the build. The
  // casts drop fractions: 125.9 seconds read as 125.
  return fmt::format(fmt::runtime(kRecordFormat), r.maxCreaturesAlive,
                     static_cast<int64_t>(r.longestWorldPlayTime), r.eggsHatched, hours,
                     r.worldsCreated, r.missionsCompleted, static_cast<int64_t>(r.dnaEarned),
                     r.diamondsEarned, r.adsWatched);
}

// Builds the four text panels from one table. A null `text` marks the record panel, whose content
// is computed; the others show their constant.
void GameSceneUICreator::CreateInfoPanels(GameScene& scene) {
  // The close handlers run long after this function returns, so they hold a Ref and look the scene
  // up on each click, doing nothing when it is gone.
  Ref<GameScene> sceneRef(&scene);
  struct Info {
    const char* panel;
    const char* title;
    const char* body;
    const char* text;
    void (GameScene::*close)();
  };
  const Info infos[] = {
      {"RecordPanel", "游戏记录", "RecordArea", nullptr, &GameScene::CloseRecordPanel},
      {"RankingPanel", "全球排行榜", "RankingArea", kRankingText, &GameScene::CloseRankingPanel},
      {"HelpPanel", "游戏说明", "TextArea", kHelpText, &GameScene::CloseHelpPanel},
      {"UpdateLogPanel", "游戏更新日志", "TextArea", kUpdateLogText,
       &GameScene::CloseUpdateLogPanel},
  };
  for (const Info& info : infos) {
    // Copied out of the row because `infos` is a local array that no longer exists when the click
    // comes.
    auto closeOp = info.close;
    auto close = [sceneRef, closeOp] {
      if (GameScene* s = sceneRef.Get()) (s->*closeOp)();
    };
    auto p = MainScreenLayout::CreateOverlayPanel(canvas_.Get(), info.panel, info.title, {900, 650},
                                                  close);
    // The record panel starts with the default figures; RecordFigures replaces them when the panel
    // is enabled.
    Text* body = MainScreenLayout::CreateScrollingText(
        p.content, info.body, info.text ? std::string(info.text) : RecordText({}), 40, 40, 40, 100);
    // Placed on the panel's root, the object switched on when the panel opens, so that its
    // OnEnable runs at each opening.
    if (info.text == nullptr) p.root->AddComponent<RecordFigures>()->text = body;
    MainScreenLayout::AddCloseButton(p.content, close);
    panels[info.panel] = p.root;
  }
}

void GameSceneUICreator::CreateRandomEventsPanel(GameScene& scene) {
  Ref<GameScene> sceneRef(&scene);
  auto close = [sceneRef] {
    if (GameScene* s = sceneRef.Get()) s->CloseRandomEventsPanel();
  };
  GameObject* root = UI::CreateObject("RandomEventsPanel", canvas_.Get());
  UI::SetStretched(root);
  // Hidden before the children are added, so the panel is not seen half built.
  root->SetActive(false);
  GameObject* mask = UI::CreateObject("Mask", root);
  UI::SetStretched(mask);
  UI::AddImage(mask, UIColors::Mask);
  // A click on the mask runs the same handler as the close button added at the end.
  mask->AddComponent<Button>()->onClick.AddListener(close);

  GameObject* content =
      MainScreenLayout::Box(root, "ContentPanel", {0.5f, 0.5f}, {0, 0}, {1000, 700});
  UI::AddImage(content, {0.95f, 0.95f, 0.95f, 1});
  GameObject* bar = UI::CreateObject("TitleBar", content);
  UI::SetTopBar(bar, 80, 40);
  UI::AddImage(bar, {0.2f, 0.5f, 0.9f, 1});
  UI::CreateLabel(bar, "TitleText", "随机事件系统", 32, Color::white(), TextAnchor::MiddleCenter,
                  FontStyle::Bold);

  GameObject* area = UI::CreateObject("ContentArea", content);
  // The top inset of 80 equals the title bar's height. The area is then 590 high, a card 520 and
  // its container 435. Four rows end at 375, but a fifth would end at 470 and run out of the
  // container.
  UI::SetStretched(area, 30, 30, 30, 80);

  categoryCards.clear();
  GameObject* positive = CreateCategoryCard(area, "PositiveEventsCard", {0.9f, 0.98f, 0.9f, 1},
                                            "正面事件", {0.1f, 0.6f, 0.1f, 1});
  GameObject* events = Container(positive, "EventsContainer");
  for (int i = 0; i < 4; ++i) CreateEventItem(events, kPositiveEvents[i], i, {0.2f, 0.7f, 0.2f, 1});
  GameObject* negative = CreateCategoryCard(area, "NegativeEventsCard", {0.98f, 0.9f, 0.9f, 1},
                                            "负面事件", {0.8f, 0.1f, 0.1f, 1});
  events = Container(negative, "EventsContainer");
  for (int i = 0; i < 3; ++i) CreateEventItem(events, kNegativeEvents[i], i, {0.8f, 0.2f, 0.2f, 1});
  GameObject* rules = CreateCategoryCard(area, "EventRulesCard", {0.9f, 0.95f, 1, 1}, "事件规则",
                                         {0.2f, 0.5f, 0.9f, 1});
  UI::CreateSafeTextComponent(Container(rules, "RulesContainer"), kRulesText, 16,
                              UIColors::BodyText, TextAnchor::UpperLeft)
      ->lineSpacing = 1.3f;
  // Stored in the order of kCategoryNames; the position in this list is the category index used by
  // the label and the navigation.
  categoryCards = {positive, negative, rules};

  GameObject* nav = UI::CreateObject("NavigationBar", area);
  // The height equals kCardBottomInset, which is the strip the cards leave free. Change both
  // together, or the bar will overlap the cards or leave a gap.
  UI::SetBottomBar(nav, 70, 35);
  UI::AddImage(nav, {0.9f, 0.9f, 0.9f, 1});
  // The anchors span the bar's full height at one horizontal edge, so a height delta of 0 means as
  // tall as the bar. `anchorX` picks the edge and `x` is the offset from it, which is why the
  // right-hand button passes a negative one.
  auto navButton = [this, nav](const char* name, const char* label, float anchorX, float x,
                               int direction) {
    GameObject* go = UI::CreateObject(name, nav);
    auto* rt = RectTransform::Of(go);
    rt->anchorMin = {anchorX, 0};
    rt->anchorMax = {anchorX, 1};
    rt->sizeDelta = {140, 0};
    rt->anchoredPosition = {x, 0};
    UI::AddImage(go, {0.3f, 0.6f, 0.9f, 1});
    GameObject* text = UI::CreateObject("Text", go);
    UI::SetStretched(text);
    UI::CreateSafeTextComponent(text, label, 18, Color::white(), TextAnchor::MiddleCenter,
                                FontStyle::Bold);
    // The handler captures the creator itself, not a Ref, so the creator must live as long as
    // these buttons can be clicked.
    go->AddComponent<Button>()->onClick.AddListener(
        [this, direction] { SwitchCategoryCard(direction); });
  };
  navButton("PrevButton", "◀ 上一分类", 0, 90, -1);
  navButton("NextButton", "下一分类 ▶", 1, -90, 1);
  GameObject* index = UI::CreateObject("CategoryIndex", nav);
  UI::SetStretched(index, 0, 0, 0, 0, {0.35f, 0}, {0.65f, 1});
  categoryIndexText =
      UI::CreateSafeTextComponent(index, "正面事件 (1/3)", 20, Color{0.3f, 0.3f, 0.3f, 1},
                                  TextAnchor::MiddleCenter, FontStyle::Bold);

  MainScreenLayout::AddCloseButton(content, close, "CloseText");
  currentCategoryIndex = 0;
  // Has to follow the filling of categoryCards, since the call returns at once while the list is
  // empty. Every card is inactive up to here, and this turns the first one on.
  ShowCategoryCard(0);
  panels["RandomEventsPanel"] = root;
}

void GameSceneUICreator::ShowCategoryCard(int index) {
  // An index out of range changes nothing: the visible card, the label and the current index all
  // stay as they were.
  if (index < 0 || categoryCards.empty() || index >= static_cast<int>(categoryCards.size())) return;
  // Goes through all the cards, so showing one also hides the others; a card that no longer exists
  // is skipped.
  for (size_t i = 0; i < categoryCards.size(); ++i)
    if (GameObject* card = categoryCards[i].Get()) card->SetActive(static_cast<int>(i) == index);
  // The label counts from one, so index 1 reads "负面事件 (2/3)". The total is a literal and has to
  // follow the number of cards.
  if (Text* label = categoryIndexText.Get())
    label->text = fmt::format("{0} ({1}/3)", kCategoryNames[static_cast<size_t>(index)], index + 1);
  currentCategoryIndex = index;
}

// Wraps round at both ends. With three cards, -1 from index 0 gives -1 and becomes 2, and +1 from
// index 2 gives 3 and becomes 0. It isn't a modulo: a larger step past an end would land on the
// last or first card, so callers pass 1 or -1.
void GameSceneUICreator::SwitchCategoryCard(int direction) {
  if (categoryCards.empty()) return;
  const int count = static_cast<int>(categoryCards.size());
  int index = currentCategoryIndex + direction;
  if (index < 0) index = count - 1;
  if (index >= count) index = 0;
  ShowCategoryCard(index);
}

}  // namespace vd
