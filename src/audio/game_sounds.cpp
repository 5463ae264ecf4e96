#include "audio/game_sounds.h"

#include <future>
#include <limits>
#include <string>
#include <vector>

#include "audio/audio_manager.h"
#include "audio/sound_synth.h"
#include "platform/camera.h"
#include "platform/frame_probe.h"
#include "platform/game_object.h"
#include "platform/time.h"
#include "simulation/creature_manager.h"
#include "simulation/game_settings.h"
#include "simulation/simulation_services.h"

namespace vd {
namespace {

struct CueRule {
  float gap;   // seconds between two of this kind, at least
  bool world;  // a moment in the world (else of the screens)
};
// In SoundCue order.
constexpr std::array<CueRule, kSoundCueCount> kRules = {{
    {0.15f, true},   // Bite
    {0.3f, true},    // Kill
    {0.25f, true},   // EggLaid
    {0.25f, true},   // EggHatched
    {0.2f, true},    // FruitEaten
    {0, false},      // Purchase
    {0.05f, false},  // ButtonPress
    {0, false},      // GameOver
}};

// A moment just outside the view is still heard: it is about to come in.
constexpr float kViewMargin = 0.1f;

constexpr double kLongAgo = -std::numeric_limits<double>::infinity();

std::vector<std::shared_ptr<AudioClip>> Clips(std::vector<SoundSynth::Sound> sounds) {
  std::vector<std::shared_ptr<AudioClip>> clips;
  for (SoundSynth::Sound& s : sounds)
    clips.push_back(AudioClip::Create(s.name, std::move(s.samples), 1, SoundSynth::kSampleRate));
  return clips;
}

struct Content {
  std::vector<std::shared_ptr<AudioClip>> music, effects;
};

// The tracks and the effects are independent computations on data of their
// own: each is made on a thread of its own, side by side, and the clips are
// made from them here. The samples are those of MakeMusic and MakeEffects.
Content Synthesize() {
  std::vector<std::future<SoundSynth::Sound>> tracks;
  for (size_t i = 0; i < SoundSynth::TrackCount(); ++i)
    tracks.push_back(std::async(std::launch::async, SoundSynth::MakeTrack, i));
  auto effects = std::async(std::launch::async, SoundSynth::MakeEffects);
  std::vector<SoundSynth::Sound> music;
  for (auto& track : tracks) music.push_back(track.get());
  return {Clips(std::move(music)), Clips(effects.get())};
}

// Made on first use and never changed: the same clips for every run. A clip
// keeps its device copy beside its samples and remakes it for a new device,
// so one clip serves every engine context.
const Content& SynthesizedContent() {
  static const Content content = [] {
    const ProbeTimer probe(FrameCause::Sound);
    return Synthesize();
  }();
  return content;
}

}  // namespace

int GameSoundDirector::TrackForPlace() {
  // The main screens' own surroundings have creatures too: the world's
  // music is for a world being played.
  const CurrentWorldSource* played = Service<CurrentWorldSource>::Get();
  if (!CreatureManager::Instance() || (played && !played->IsWorldRunning())) return 0;
  // A mode outside the enumeration plays as a normal one.
  const GameModeTraits* mode = FindGameMode(GameSettings::Current().gameModeSettings.mode);
  return (mode ? *mode : kGameModes[0]).musicTrack;
}

void GameSoundDirector::Awake() {
  lastPlayed_.fill(kLongAgo);
  recentWorld_.fill(kLongAgo);
  Service<SoundCueListener>::Provide(this, this);
  ControlFeedback::Provide(this, this);
}

void GameSoundDirector::OnDestroy() {
  Service<SoundCueListener>::Withdraw(this);
  ControlFeedback::Withdraw(this);
}

void GameSoundDirector::Update() {
  AudioManager* audio = gameObject()->GetComponent<AudioManager>();
  if (!audio) return;
  const int wanted = TrackForPlace();
  if (wanted != wantedTrack_) {
    wantedTrack_ = wanted;
    audio->PlayBackgroundMusic(wanted);
  }
  hasView_ = false;
  if (const Camera* cam = Camera::main()) {
    const Vector3 at = cam->transform().position();
    const float halfH = cam->orthographicSize * (1 + kViewMargin);
    const float halfW = halfH * cam->aspect();
    viewMin_ = {at.x - halfW, at.y - halfH};
    viewMax_ = {at.x + halfW, at.y + halfH};
    hasView_ = true;
  }
}

bool GameSoundDirector::InView(Vector3 where) const {
  return !hasView_ || (where.x >= viewMin_.x && where.x <= viewMax_.x && where.y >= viewMin_.y &&
                       where.y <= viewMax_.y);
}

void GameSoundDirector::OnSoundCue(SoundCue cue, std::optional<Vector3> where) {
  const auto i = static_cast<size_t>(cue);
  if (i >= kRules.size()) return;
  ++counts_[i].announced;
  const CueRule& rule = kRules[i];
  const double now = Time::unscaledTimeAsDouble();
  if (now - lastPlayed_[i] < rule.gap) return;
  if (rule.world) {
    if (where && !InView(*where)) return;
    // The oldest of the last few must be a second old.
    if (now - recentWorld_[recentNext_] < 1.0) return;
  }
  AudioManager* audio = gameObject()->GetComponent<AudioManager>();
  if (!audio) return;
  lastPlayed_[i] = now;
  ++counts_[i].played;
  if (rule.world) {
    recentWorld_[recentNext_] = now;
    recentNext_ = (recentNext_ + 1) % recentWorld_.size();
    audio->PlayOverlappingSoundEffect(static_cast<int>(i));
  } else {
    audio->PlaySoundEffect(static_cast<int>(i));
  }
}

void GameSoundDirector::OnControlClicked(const Selectable&) {
  OnSoundCue(SoundCue::ButtonPress, std::nullopt);
}

namespace GameSounds {

void Prepare() {
  const Content& content = SynthesizedContent();
  std::vector<std::shared_ptr<AudioClip>> clips = content.music;
  clips.insert(clips.end(), content.effects.begin(), content.effects.end());
  AudioClip::PrepareForDevice(clips);
}

void Install(AudioManager& audio) {
  const Content& content = SynthesizedContent();
  audio.backgroundMusicClips = content.music;
  audio.soundEffectClips = content.effects;
  if (!audio.GetComponent<GameSoundDirector>())
    audio.gameObject()->AddComponent<GameSoundDirector>();
}

}  // namespace GameSounds
}  // namespace vd
