// Every screen a player meets, walked like the UI dump walks them (every
// canvas in draw order, every element with its rectangle), at the reference
// shape and three phone shapes, with two rules for each text on show:
//   - readable: at least 14 at the 1920x1080 reference (or the smaller size
//     its screen's layout gives it, listed below), and every run of it at
//     3:1 or more against what is drawn behind it, at full opacity, unless
//     an outline or shadow of its own stands out from it that much;
//   - whole: its laid-out lines fit its own rectangle, and the rectangle
//     lies inside the box it sits on (the nearest visible image above it;
//     texts in a scrolling list are only held to their own rectangle).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "interaction/creature_selector.h"
#include "interaction/interaction_manager.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/mask.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/shadow.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_walk.h"
#include "progression/dna_manager.h"
#include "screen_taps.h"
#include "simulation/creature.h"
#include "simulation/simulation_services.h"
#include "startup/startup_sequence.h"
#include "test_support.h"
#include "ui/attribute_panel.h"
#include "ui/game_scene.h"
#include "ui_common/message_display.h"
#include "ui/world_shop_manager.h"
#include "world_scene.h"
#include "worlds/world_manager.h"

namespace vd {
namespace {

// Drives the game's interface through one long scripted tour and holds every visible text to
// limits of size, contrast and fit. Tour builds the scene, taps or calls its way from consent
// dialog to game over, and hands each screen's name to the check it was given. Both checks force a
// layout pass, take a fresh bottom-to-top list from DrawList and append complaints to a shared
// Findings list, which is asserted empty only after the tour. The order of that list matters,
// since Behind blends just the entries before a text to get its background.
struct Shape {
  int width, height;
};
// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter in failure
// messages; without it the struct would be shown as raw bytes.
void PrintTo(const Shape& s, std::ostream* os) {
  *os << s.width << "x" << s.height;
}

// Compared with the font size set on the text or its run, not with pixels on the screen, so the
// limit is the same number at every shape.
constexpr int kLeastSize = 14;
constexpr float kLeastContrast = 3;
// Texts whose screen's layout gives them a smaller size: the creature
// status strip's labels (12), the random-events cards' durations (11) and
// descriptions (10).
struct SmallSize {
  const char* ancestor;
  const char* name;
  int size;
};
// The ancestor is matched as a substring of the whole path, so "EventItem_" covers cards with any
// suffix, while the name must equal the last path segment exactly.
constexpr SmallSize kSmallSizes[] = {{"CreatureStatusBar", "Label", 12},
                                     {"CreatureStatusBar", "ValueLabel", 12},
                                     {"EventItem_", "Duration", 11},
                                     {"EventItem_", "Description", 10}};

// Joins names from the root down with "/", the form that LeastSizeFor searches and the failure
// messages print.
std::string PathOf(GameObject* go) {
  std::string path = go->name();
  for (Transform* t = go->transform().parent(); t; t = t->parent())
    path = t->gameObject()->name() + "/" + path;
  return path;
}

// Relative luminance: each sRGB channel is made linear before weighting, so white gives 1, black 0
// and a 0.5 grey about 0.214. Alpha is ignored, so callers must blend or force opacity first.
float Luminance(Color c) {
  auto lin = [](float v) {
    return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
float Contrast(Color a, Color b) {
  const float la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// One visible graphic; its position in the vector is its draw order. The object pointer is not
// owned, so a list is good only until the scene changes, and each check builds its own. Read the
// clip rectangle only when the clipped flag is set.
struct Drawn {
  GameObject* go;
  Rect screen;
  bool clipped;
  Rect clip;
  float alpha;
  bool masked;  // inside a scrolling list's mask
};

// What is drawn, bottom first: images and texts of every root canvas.
std::vector<Drawn> DrawList() {
  std::vector<Drawn> out;
  for (Canvas* canvas : Canvas::RootCanvasesInDrawOrder()) {
    WalkCanvas(
        canvas,
        [&](const UIVisit& v) {
          Graphic* g = v.go->GetComponent<Graphic>();
          Mask* mask = v.go->GetComponent<Mask>();
          // A mask may clip its children without being drawn itself; counting its graphic would
          // put a colour behind texts that the player never sees.
          const bool hidden = mask && mask->enabled() && !mask->showMaskGraphic;
          if (g && g->enabled() && !hidden && v.alpha > 0)
            out.push_back({v.go, v.node.screen(), v.clipped, v.clip, v.alpha, v.clipped});
          return true;
        },
        [](const UIVisit&) {});
  }
  return out;
}

bool Contains(const Rect& r, Vector2 p) {
  return p.x >= r.xMin() && p.x <= r.xMax() && p.y >= r.yMin() && p.y <= r.yMax();
}

// The colour behind `at` of the element drawn at `index`: the camera's
// clear colour under every image drawn before it there.
Color Behind(const std::vector<Drawn>& drawn, size_t index, Vector2 at) {
  Camera* cam = Camera::main();
  // With no main camera the blend starts from opaque black.
  Color bg = cam ? cam->backgroundColor : Color{0, 0, 0, 1};
  // Stops short of the element itself, so neither it nor anything drawn over it counts as
  // background.
  for (size_t i = 0; i < index; ++i) {
    const Drawn& d = drawn[i];
    auto* image = d.go->GetComponent<Image>();
    if (!image || !Contains(d.screen, at) || (d.clipped && !Contains(d.clip, at))) continue;
    // Uses the image's tint and its alpha times the inherited one, blended over what lies below.
    // White at 0.5 over black gives 0.5 per channel, and a second such layer gives 0.75.
    const float a = image->color.a * d.alpha;
    bg = {bg.r + (image->color.r - bg.r) * a, bg.g + (image->color.g - bg.g) * a,
          bg.b + (image->color.b - bg.b) * a, 1};
  }
  return bg;
}

// The cast also accepts component types derived from Shadow. The effect is compared with the
// text's colour, not the background, because it is the edge between glyph and effect that keeps
// the letters legible.
bool HasStandingOutEffect(GameObject* go, Color text) {
  for (auto& c : go->components()) {
    auto* fx = dynamic_cast<Shadow*>(c.get());
    if (fx && fx->enabled() && fx->effectColor.a >= 0.5f &&
        Contrast(fx->effectColor, text) >= kLeastContrast)
      return true;
  }
  return false;
}

// "Canvas/EventItem_3/Description" yields 10, while a Description elsewhere yields 14. For a path
// with no slash, rfind gives npos and adding 1 wraps to 0, so the whole path is taken as the name.
int LeastSizeFor(const std::string& path) {
  for (const SmallSize& s : kSmallSizes)
    if (path.find(s.ancestor) != std::string::npos && path.substr(path.rfind('/') + 1) == s.name)
      return s.size;
  return kLeastSize;
}

// The nearest ancestor drawn as a box (an image of some opacity).
GameObject* BoxAbove(GameObject* go) {
  // Starts at the parent, so an image on the element itself is never its own box. Images fainter
  // than 0.3 are passed over as tints; a null result makes CheckWhole skip the box rule.
  for (Transform* t = go->transform().parent(); t; t = t->parent()) {
    auto* image = t->gameObject()->GetComponent<Image>();
    if (image && image->enabled() && image->color.a >= 0.3f) return t->gameObject();
  }
  return nullptr;
}

using Findings = std::vector<std::string>;

void CheckReadable(const std::string& screen, Findings& out) {
  Canvas::ForceUpdateCanvases();
  const std::vector<Drawn> drawn = DrawList();
  std::vector<RichTextSpan> spans;
  for (size_t i = 0; i < drawn.size(); ++i) {
    auto* t = drawn[i].go->GetComponent<Text>();
    // Tags are stripped before the blank test, so a text holding nothing but markup is skipped
    // too.
    if (!t || StripRichText(t->text).find_first_not_of(" \n") == std::string::npos) continue;
    const std::string path = PathOf(drawn[i].go);
    // The vector is reused across texts, and the plain branch appends to it, so old runs must go
    // first.
    spans.clear();
    if (t->supportRichText)
      ParseRichText(t->text, spans);
    else
      spans.push_back({t->text, {}});
    // Behind the part of it on show (a scrolled text is cut to its list).
    const Rect shown =
        drawn[i].clipped ? IntersectRects(drawn[i].screen, drawn[i].clip) : drawn[i].screen;
    // A list entry scrolled wholly out of view has no visible part to sample.
    if (shown.width <= 0 || shown.height <= 0) continue;
    // Sampled once, at the centre of the visible part, and used for all runs of the text.
    const Color behind = Behind(drawn, i, shown.center());
    const int least = LeastSizeFor(path);
    for (const RichTextSpan& s : spans) {
      // Blank runs, and a legend's colour swatches ("┃"), are nothing to read.
      if (s.text.find_first_not_of(" \n") == std::string::npos || s.text == "┃") continue;
      // A run without a size tag falls back to the component's font size.
      const float size = s.style.size > 0 ? s.style.size : static_cast<float>(t->fontSize);
      if (size < static_cast<float>(least))
        out.push_back(screen + ": " + path + " size " + std::to_string(size) + " < " +
                      std::to_string(least));
      Color c = s.style.hasColor ? s.style.color : t->color;
      // Contrast is judged on the pure colour, so a text caught while fading is not reported for
      // its transparency.
      c.a = 1;
      const float ratio = Contrast(c, behind);
      if (ratio < kLeastContrast && !HasStandingOutEffect(drawn[i].go, c)) {
        std::ostringstream m;
        m << screen << ": " << path << " \"" << s.text.substr(0, 24) << "\" contrast " << ratio;
        out.push_back(m.str());
      }
    }
  }
}

void CheckWhole(const std::string& screen, Findings& out) {
  Canvas::ForceUpdateCanvases();
  // One layout unit of tolerance for rounding in text measurement.
  constexpr float kSlack = 1;
  for (const Drawn& d : DrawList()) {
    auto* t = d.go->GetComponent<Text>();
    if (!t || StripRichText(t->text).find_first_not_of(" \n") == std::string::npos) continue;
    const std::string path = PathOf(d.go);
    // Local layout units, the same as the preferred sizes below; the box test further down works
    // in screen units instead.
    const Rect own = RectTransform::Of(d.go)->rect();
    const float needed = t->preferredHeight();
    if (needed > own.height + kSlack) {
      std::ostringstream m;
      m << screen << ": " << path << " lines " << needed << " tall in " << own.height;
      out.push_back(m.str());
    }
    // Width matters only for text that does not wrap; wrapped text that is too long shows up as
    // extra height above.
    if (t->horizontalOverflow == HorizontalWrapMode::Overflow &&
        t->preferredWidth() > own.width + kSlack) {
      std::ostringstream m;
      m << screen << ": " << path << " line " << t->preferredWidth() << " wide in " << own.width;
      out.push_back(m.str());
    }
    if (d.masked) continue;
    GameObject* box = BoxAbove(d.go);
    if (!box) continue;
    const Rect b = RectTransform::Of(box)->screenRect();
    const Rect r = d.screen;
    // Screen units per layout unit, to carry the slack over: a text 300 wide that covers 200 on
    // screen gives 0.667, so it may stick out by 0.667. The floor of 1 avoids dividing by a zero
    // width.
    const float scale = d.screen.width / std::max(own.width, 1.0f);
    const float s = kSlack * scale;
    if (r.xMin() < b.xMin() - s || r.xMax() > b.xMax() + s || r.yMin() < b.yMin() - s ||
        r.yMax() > b.yMax() + s)
      out.push_back(screen + ": " + path + " outside its box " + PathOf(box));
  }
}

class ReadableScreens : public test::EngineTest, public testing::WithParamInterface<Shape> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Engine::AddPreFrameHook(Input::BeginFrame);
    // Set before Tour builds the scene, so everything is laid out at the tested shape from the
    // start.
    Screen::SetSize(GetParam().width, GetParam().height);
  }

  // Walks every screen, calling `check` on each with its name.
  void Tour(const std::function<void(const std::string&)>& check) {
    // The steps depend on each other: each leaves the screen that the next tap needs. A failed
    // ASSERT here returns from Tour only, so the calling test still reports what was found up to
    // then.
    BuildWorldScene({});
    StartupSequence::AfterFirstSceneLoad(false);
    Seconds(0.5);
    check("privacy consent");
    test::TapObject("PrivacyCanvas/PrivacyDialog/Button_同意");
    Seconds(0.3);
    check("main screen");
    struct MainPanel {
      const char* name;
      const char* button;
      const char* root;
    };
    const MainPanel panels[] = {
        {"world panel", "Canvas/StartPanel/BottomButtons/🌍\n世界Button", "WorldPanel"},
        {"shop panel", "Canvas/StartPanel/BottomButtons/🏪\n商城Button", "ShopPanel"},
        {"settings panel", "Canvas/StartPanel/BottomButtons/⚙️\n设置Button", "SettingPanel"},
        {"record panel", "Canvas/StartPanel/BottomButtons/📊\n记录Button", "RecordPanel"},
        {"help panel", "Canvas/StartPanel/BottomButtons/❓\n说明Button", "HelpPanel"},
        {"ranking panel", "Canvas/StartPanel/RankingButton", "RankingPanel"},
        {"update log", "Canvas/StartPanel/UpdateLogButton", "UpdateLogPanel"},
    };
    // Each panel is closed before the next is opened, as the buttons tapped belong to the start
    // panel beneath.
    for (const MainPanel& p : panels) {
      test::TapObject(p.button);
      Frames(2);
      check(p.name);
      test::TapObject(std::string("Canvas/") + p.root + "/ContentPanel/CloseButton");
      Frames(2);
    }
    GameScene* scene = FindObjectOfType<GameScene>();
    ASSERT_NE(scene, nullptr);
    scene->OpenRandomEventsPanel();
    for (const char* card : {"events: positive", "events: negative", "events: rules"}) {
      Frames(2);
      check(card);
      // Tapped after the third card as well; where that leads is not checked, since the panel is
      // closed next.
      test::TapObject("Canvas/RandomEventsPanel/ContentPanel/ContentArea/NavigationBar/NextButton");
    }
    scene->CloseRandomEventsPanel();
    test::TapObject("Canvas/StartPanel/BottomButtons/🌍\n世界Button");
    test::TapObject("Canvas/WorldPanel/ContentPanel/CreateButton");
    Frames(2);
    check("wizard step 1");
    const std::string dialog = "Canvas/WorldPanel/CreateWorldDialog/DialogContent/";
    test::TapObject(dialog + "InputField");
    // The typed text needs the field tapped first to receive it.
    Input::FeedText("新世界");
    Frames(2);
    test::TapObject(dialog + "下一步Button");
    Frames(2);
    check("wizard step 2");
    test::TapObject(dialog + "下一步Button");
    Frames(2);
    check("wizard step 3");
    // Two steps back undo the two forward ones, then the wizard is cancelled, so the tour creates
    // no world of its own here.
    test::TapObject(dialog + "上一步Button");
    test::TapObject(dialog + "上一步Button");
    test::TapObject(dialog + "取消Button");
    test::TapObject("Canvas/WorldPanel/ContentPanel/CloseButton");
    Frames(2);

    // A world: its start dialog, the guide, the HUD and its panels.
    EnterFirstWorld(*WorldManager::Instance());
    Frames(2);
    check("start-world dialog");
    test::TapObject("SettingsCanvas/SettingsPanel/ButtonContainer/开始游戏Button");
    // The guide comes up about a second after the world starts, so a shorter wait would check the
    // bare HUD under the guide's name.
    Seconds(1.5);
    check("guide card");
    test::TapObject("GameCanvas/TutorialPanel/ContentPanel/SkipButton");
    Seconds(0.5);
    check("HUD");
    std::vector<Creature*> creatures = FindObjectsOfType<Creature>();
    ASSERT_FALSE(creatures.empty());
    CreatureSelector::Instance()->SelectCreature(creatures.front());
    Seconds(0.5);
    check("creature selected");
    InteractionManager::Instance()->ShowCreatureInfo();
    Frames(2);
    check("creature info");
    // Panel and selection are cleared so that they do not carry over into the HUD panels checked
    // next.
    InteractionManager::Instance()->HideInfoPanel();
    CreatureSelector::Instance()->DeselectCreature();
    // Each row holds the screen's name, the path that opens it and the path that closes it.
    const char* hudPanels[][3] = {
        {"details", "GameCanvas/DetailsButton", "GameCanvas/DetailsPanel/ContentPanel/CloseButton"},
        {"in-world settings", "GameCanvas/SettingsButton",
         "GameCanvas/InGameSettingPanel/ContentPanel/CloseButton"},
        {"world shop", "GameCanvas/ShopButton",
         "GameCanvas/WorldShopPanel/ContentPanel/CloseButton"},
        {"attribute panel", "GameCanvas/AttributeButton",
         "GameCanvas/AttributePanel/ContentPanel/CloseButton"},
        {"skill tree", "GameCanvas/SkillTreeButton",
         "SkillTreeCanvas/SkillTreePanel/ContentPanel/CloseButton"},
    };
    for (const auto& p : hudPanels) {
      test::TapObject(p[1]);
      Frames(3);
      check(p[0]);
      test::TapObject(p[2]);
      Frames(2);
    }
    WorldShopManager::Instance()->ShowAllocationPanel();
    Frames(2);
    check("creature allocation");
    test::TapObject("GameCanvas/CreatureAllocationPanel/SelectPanel/CloseButton");
    test::TapObject("GameCanvas/EcosystemViews/EcosystemButton");
    const std::string eco = "GameCanvas/EcosystemViews/EcosystemPanel/ContentPanel/";
    // The three tabs share one panel, which stays open between them and is closed once after the
    // loop.
    for (const char* tab : {"HistoryTab", "DeathsTab", "StoryTab"}) {
      test::TapObject(eco + tab);
      Frames(2);
      check(std::string("ecosystem ") + tab);
    }
    test::TapObject(eco + "CloseButton");
    MessageDisplay::Show("一条消息");
    MessageDisplay::ShowWarning("一条警告");
    Frames(2);
    check("toasts");
    ASSERT_NE(Service<GameOverScreenSource>::Get(), nullptr);
    // Kept last, since nothing after it has to get back to the world.
    Service<GameOverScreenSource>::Get()->ShowGameOver();
    Frames(2);
    check("game over");
  }

  static std::string Report(const Findings& f) {
    std::string s;
    for (const std::string& line : f) s += "  " + line + "\n";
    return s;
  }
};

TEST_P(ReadableScreens, EveryTextIsLargeEnoughAndStandsOutFromWhatIsBehindIt) {
  Findings found;
  Tour([&](const std::string& screen) { CheckReadable(screen, found); });
  EXPECT_TRUE(found.empty()) << found.size() << " texts hard to read:\n" << Report(found);
}

// Runs its own full tour, so size and contrast faults are reported apart from layout faults.
TEST_P(ReadableScreens, EveryTextsLinesFitItsRectangleAndItsBox) {
  Findings found;
  Tour([&](const std::string& screen) { CheckWhole(screen, found); });
  EXPECT_TRUE(found.empty()) << found.size() << " texts cut or spilling:\n" << Report(found);
}

// Covers 16:9 at two sizes, 20:9 and 4:3. The generator names cases such as "1280x720", using only
// characters GoogleTest allows in test names.
INSTANTIATE_TEST_SUITE_P(Shapes, ReadableScreens,
                         testing::Values(Shape{1920, 1080}, Shape{1280, 720}, Shape{2400, 1080},
                                         Shape{1600, 1200}),
                         [](const testing::TestParamInfo<Shape>& i) {
                           return std::to_string(i.param.width) + "x" +
                                  std::to_string(i.param.height);
                         });

}  // namespace
}  // namespace vd
