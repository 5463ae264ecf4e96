// The engine context: one reset gives every part of the engine's state what a
// fresh process has, contexts do not see each other, and a seeded run repeats
// exactly after a reset or in another context.
#include "platform/engine_context.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/physics2d.h"
#include "platform/routine.h"
#include "platform/scene_manager.h"
#include "platform/screen.h"
#include "platform/singleton.h"
#include "platform/sprite_renderer.h"
#include "platform/ui/event_system.h"
#include "test_support.h"

namespace vd {
namespace {

using test::EngineTest;

struct Host : Component {};
struct OnlyOne : Manager<OnlyOne> {};

Routine Forever() {
  for (;;) co_await WaitSeconds(1);
}

// Told of a tracked transform's writes; keeps nothing.
struct IgnoringTracker : PositionTracker {
  void Moved(const Transform&) override {}
} g_tracker;

int g_textHandlerCalls = 0;
void CountTextHandlerCalls(bool) { ++g_textHandlerCalls; }

// What f returns when run in a context nobody has touched.
template <typename F>
auto InFreshContext(F f) {
  EngineContext* mine = GetCurrentEngineContext();
  EngineContext* fresh = CreateEngineContext();
  SetCurrentEngineContext(fresh);
  auto result = f();
  SetCurrentEngineContext(mine);
  DestroyEngineContext(fresh);
  return result;
}

// Overlay drawers run only in a frame that a display draws.
void DrawOneFrame() {
  AppConfig c;
  c.headless = true;
  ASSERT_TRUE(Display::Open(c));
  Graphics::RenderNow();
  Display::Close();
}

bool SameRandomState(const Random::State& a, const Random::State& b) {
  return std::memcmp(a.s, b.s, sizeof a.s) == 0;
}

// One part of the engine's state: how a test leaves it, and whether it is as
// a fresh process has it. Every part is left changed, then one reset, then
// the checks run in table order: a check that steps the engine or sets the
// data folder comes after those that read the clock or the folder.
struct Part {
  const char* name;
  std::function<void()> dirty;
  std::function<bool()> fresh;
};

class EngineContextReset : public EngineTest {
 protected:
  std::vector<Part> Parts() {
    return {
        // First: loading a scene clears the objects made before it.
        {"scenes",
         [] {
           SceneManager::Register("context-test-scene", [] {});
           SceneManager::LoadSceneNow("context-test-scene");
         },
         [] { return !SceneManager::HasScene("context-test-scene") && SceneManager::activeScene().empty(); }},
        {"screen size", [] { Screen::SetSize(640, 480); },
         [] { return Screen::width() == 1920 && Screen::height() == 1080; }},
        {"data folder", [] { Storage::SetDataDir("/tmp/verdalis-context-test-elsewhere"); },
         [] { return Storage::DataDir() == InFreshContext([] { return Storage::DataDir(); }); }},
        {"data folder lock",
         [this] {
           Storage::SetDataDir(dir_.path());
           ASSERT_TRUE(Storage::LockDataDir());
         },
         [this] {
           // A lock the reset did not release would refuse this one.
           Storage::SetDataDir(dir_.path());
           bool ok = Storage::LockDataDir();
           Storage::UnlockDataDir();
           return ok;
         }},
        {"simulated crash before rename", [] { Storage::SimulateCrashBeforeRename(true); },
         [] { return Storage::WriteText("written.txt", "x"); }},
        {"settings", [] { Settings::SetInt("context-test-key", 7); },
         [] { return !Settings::HasKey("context-test-key"); }},
        {"clock",
         [] {
           Frames(3);
           Time::SetTimeScale(0.5f);
         },
         [] {
           return Time::frameCount() == 0 && Time::timeAsDouble() == 0 &&
                  Time::unscaledTimeAsDouble() == 0 && Time::timeScale() == 1;
         }},
        {"random stream",
         [] {
           Random::InitState(99);
           Random::NextUInt();
         },
         [] {
           return SameRandomState(Random::GetState(),
                                  InFreshContext([] { return Random::GetState(); }));
         }},
        {"objects",
         [this] {
           kept_ = GameObject::Create("kept");
           kept_.Get()->AddComponent<Host>();
         },
         [this] { return !kept_.Get() && Engine::objectCount() == 0 && Engine::roots().empty(); }},
        {"manager instance", [] { OnlyOne::GetOrCreate(); },
         [] { return OnlyOne::Instance() == nullptr; }},
        {"routines",
         [] { GameObject::Create("runner")->AddComponent<Host>()->StartCoroutine(Forever()); },
         [] { return RoutineScheduler::ActiveCount() == 0; }},
        {"enabled sprites, colliders and event systems",
         [] {
           GameObject* go = GameObject::Create("drawn");
           go->AddComponent<SpriteRenderer>();
           go->AddComponent<CircleCollider2D>();
           go->AddComponent<EventSystem>();
         },
         [] {
           return SpriteRenderer::DrawOrder().empty() && Collider2D::All().empty() &&
                  EventSystem::current() == nullptr;
         }},
        {"counted moves",
         [] {
           GameObject* go = GameObject::Create("counted");
           go->transform().SetTracking(&g_tracker, 0);
           go->transform().SetPosition({1, 2, 0});
         },
         [] { return Transform::CountedMoves() == 0; }},
        {"quit request and exit code",
         [] {
           Application::SetExitCode(3);
           Engine::RequestQuit();
         },
         [] { return !Engine::quitRequested() && Application::exitCode() == 0; }},
        {"input",
         [] {
           Input::FeedKey(KeyCode::Space, true);
           Input::BeginFrame();
           Input::SetTextInputHandler(CountTextHandlerCalls);
         },
         [] {
           const int before = g_textHandlerCalls;
           Input::StartTextInput();
           Input::StopTextInput();
           return !Input::GetKey(KeyCode::Space) && g_textHandlerCalls == before;
         }},
        {"log sinks and console level",
         [this] {
           Log::AddSink([this](LogLevel, const std::string&) { ++sinkLines_; });
           Log::SetConsoleLevel(LogLevel::Exception);
         },
         [this] {
           const int before = sinkLines_;
           Log::Error("context test");
           bool fresh = sinkLines_ == before && Log::Wants(LogLevel::Info);
           Log::SetConsoleLevel(LogLevel::Error);
           return fresh;
         }},
        {"frame hooks and overlay drawers",
         [this] {
           Engine::AddPreFrameHook([this] { ++hookRuns_; });
           Engine::AddPostFrameHook([this] { ++hookRuns_; });
           Graphics::AddOverlayDrawer([this] { ++hookRuns_; });
         },
         [this] {
           const int before = hookRuns_;
           Engine::Step();
           DrawOneFrame();
           return hookRuns_ == before;
         }},
    };
  }

  Ref<GameObject> kept_;
  int sinkLines_ = 0, hookRuns_ = 0;
};

TEST_F(EngineContextReset, EveryPartIsAsInAFreshProcess) {
  const std::vector<Part> parts = Parts();
  for (const Part& p : parts) {
    SCOPED_TRACE(p.name);
    p.dirty();
    if (HasFatalFailure()) return;
  }
  ResetEngineContext();
  for (const Part& p : parts) EXPECT_TRUE(p.fresh()) << p.name;
}

// Apart from the parts above: closing a display also puts back the screen
// size and the text input handler, which would hide those parts' own reset.
TEST_F(EngineContextReset, AnOpenDisplayIsClosed) {
  AppConfig c;
  c.headless = true;
  ASSERT_TRUE(Display::Open(c));
  ResetEngineContext();
  EXPECT_FALSE(Display::isOpen());
}

TEST_F(EngineContextReset, KeptHandlesAndIdsNeverReachWhatIsMadeAfter) {
  Ref<GameObject> old = GameObject::Create("before");
  int oldHook = Engine::AddPreFrameHook([] {});
  int oldSink = Log::AddSink([](LogLevel, const std::string&) {});
  int oldDrawer = Graphics::AddOverlayDrawer([] {});
  ResetEngineContext();
  Log::SetConsoleLevel(LogLevel::Error);

  GameObject* now = GameObject::Create("after");  // may take the freed slot
  EXPECT_EQ(old.Get(), nullptr);
  EXPECT_EQ(ObjectTable::Resolve(now->handle()), now);

  int runs = 0, lines = 0, draws = 0;
  Engine::AddPreFrameHook([&] { ++runs; });
  Log::AddSink([&](LogLevel, const std::string&) { ++lines; });
  Graphics::AddOverlayDrawer([&] { ++draws; });
  Engine::RemoveHook(oldHook);
  Log::RemoveSink(oldSink);
  Graphics::RemoveOverlayDrawer(oldDrawer);
  Engine::Step();
  Log::Error("still heard");
  DrawOneFrame();
  EXPECT_EQ(runs, 1) << "a stale hook id removed the new hook";
  EXPECT_EQ(lines, 1) << "a stale sink id removed the new sink";
  EXPECT_EQ(draws, 1) << "a stale drawer id removed the new drawer";
}

// Notes which context is current when an object of the other context dies.
EngineContext* g_currentAtDestroy = nullptr;
struct NotesContextAtDestroy : Component {
  void OnDestroy() override { g_currentAtDestroy = GetCurrentEngineContext(); }
};

TEST_F(EngineContextReset, ContextsKeepTheirOwnWorlds) {
  EngineContext* first = GetCurrentEngineContext();
  GameObject::Create("first")->AddComponent<Host>();
  Frames(2);
  OnlyOne* firstManager = OnlyOne::GetOrCreate();

  EngineContext* second = CreateEngineContext();
  EXPECT_EQ(GetCurrentEngineContext(), first) << "creating a context does not switch to it";
  SetCurrentEngineContext(second);
  Log::SetConsoleLevel(LogLevel::Error);
  EXPECT_EQ(GameObject::Find("first"), nullptr);
  EXPECT_EQ(Time::frameCount(), 0);
  EXPECT_EQ(OnlyOne::Instance(), nullptr);
  GameObject::Create("second")->AddComponent<NotesContextAtDestroy>();
  OnlyOne* secondManager = OnlyOne::GetOrCreate();
  EXPECT_NE(secondManager, firstManager);
  Frames(5);

  SetCurrentEngineContext(first);
  EXPECT_NE(GameObject::Find("first"), nullptr);
  EXPECT_EQ(GameObject::Find("second"), nullptr);
  EXPECT_EQ(Time::frameCount(), 2);
  EXPECT_EQ(OnlyOne::Instance(), firstManager);

  g_currentAtDestroy = nullptr;
  DestroyEngineContext(second);
  EXPECT_EQ(g_currentAtDestroy, second) << "a context's objects die with it current";
  EXPECT_EQ(GetCurrentEngineContext(), first);
  EXPECT_NE(GameObject::Find("first"), nullptr);

  // Destroying the current context leaves the one that was current before.
  EngineContext* third = CreateEngineContext();
  SetCurrentEngineContext(third);
  DestroyEngineContext(third);
  EXPECT_EQ(GetCurrentEngineContext(), first);
}

// Walks at random, lays a new walker now and then and dies now and then: a
// run that touches the random stream, the clock, the object table and the
// destroy queue.
struct Walker : Component {
  void Update() override {
    Vector3 p = transform().position();
    p.x += Random::Range(-1.0f, 1.0f) * Time::deltaTime();
    p.y += Random::Range(-1.0f, 1.0f) * Time::deltaTime();
    transform().SetPosition(p);
    const float roll = Random::value();
    if (roll < 0.01f && Engine::objectCount() < 64) {
      GameObject* child = GameObject::Create("walker");
      child->transform().SetPosition(p);
      child->AddComponent<Walker>();
    } else if (roll > 0.995f) {
      Destroy(gameObject());
    }
  }
};

uint64_t WalkDigest(uint64_t seed) {
  Random::InitState(seed);
  for (int i = 0; i < 16; ++i) GameObject::Create("walker")->AddComponent<Walker>();
  for (int f = 0; f < 600; ++f) Engine::Step();
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(Engine::objectCount());
  for (GameObject* go : Engine::roots()) {
    if (!go) continue;
    Vector3 p = go->transform().position();
    uint32_t bits[2];
    std::memcpy(&bits[0], &p.x, 4);
    std::memcpy(&bits[1], &p.y, 4);
    mix(bits[0]);
    mix(bits[1]);
  }
  mix(Random::NextUInt());
  return h;
}

TEST_F(EngineContextReset, ASeededRunRepeatsAfterAResetAndInAnotherContext) {
  const uint64_t first = WalkDigest(2024);
  ResetEngineContext();
  Log::SetConsoleLevel(LogLevel::Error);
  EXPECT_EQ(WalkDigest(2024), first);
  EXPECT_EQ(InFreshContext([] { return WalkDigest(2024); }), first);
  ResetEngineContext();
  EXPECT_NE(WalkDigest(2025), first) << "the digest follows the seed";
}

}  // namespace
}  // namespace vd
