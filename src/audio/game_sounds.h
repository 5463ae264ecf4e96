// The game's own sound: the synthesized music and effects handed to the
// AudioManager, and the director that decides what is heard when.
//
// GameSounds::Install gives the manager the three tracks and the eight
// effects (sound_synth.h; the effects in SoundCue order) and puts a
// GameSoundDirector beside it. The clips are synthesized once per process
// and kept: they are the same constants for every run, like a font cache.
//
// The director
//   - hears the game's moments (Service<SoundCueListener>) and every click of
//     a button or toggle (ControlFeedback);
//   - plays the world's moments (bites, kills, eggs, fruit) on the overlapping
//     channel, but only those inside the camera's view, each kind no closer
//     together than its own gap, and never more than kMaxWorldCuesPerSecond
//     in any second: a world of 10,000 creatures sounds as busy as one of 50;
//   - plays the screens' moments (purchase, button, game over) on the
//     channel where a new effect cuts the last one off, so a purchase chime
//     replaces the click of the button that bought it;
//   - picks the music by place: track 0 on the main screens, 1 in a world, 2
//     in a world of the challenge mode, switching (with the manager's fade)
//     when a world is entered or left.
// Gaps and the one-second window are counted on the unscaled clock: a game
// at 4x is no louder, and a paused one makes no moments anyway.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/ui/control_feedback.h"
#include "simulation/simulation_services.h"

namespace vd {

class AudioManager;

class GameSoundDirector : public Component, public SoundCueListener, public ControlFeedback {
 public:
  static constexpr int kMaxWorldCuesPerSecond = 8;

  struct CueCount {
    int64_t announced = 0;
    int64_t played = 0;
  };
  const CueCount& count(SoundCue cue) const { return counts_[static_cast<size_t>(cue)]; }

  // The track the director wants here: 0 main screens, 1 world, 2 challenge world.
  static int TrackForPlace();

  void OnSoundCue(SoundCue cue, std::optional<Vector3> where) override;
  void OnControlClicked(const Selectable& control) override;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool InView(Vector3 where) const;
  std::array<CueCount, kSoundCueCount> counts_{};
  std::array<double, kSoundCueCount> lastPlayed_{};
  // When the last kMaxWorldCuesPerSecond world moments were played, oldest first.
  std::array<double, kMaxWorldCuesPerSecond> recentWorld_{};
  size_t recentNext_ = 0;
  int wantedTrack_ = 0;  // the manager starts on track 0 by itself
  bool hasView_ = false;
  Vector2 viewMin_, viewMax_;
};

namespace GameSounds {
// Synthesizes the content (once per process) and makes every clip's device
// copy, both on worker threads side by side: a fifth of a second of work on
// one thread, done before the first frame so that no frame, the first
// world's entry included, waits for it.
void Prepare();
// Hands the synthesized content to `audio` (replacing its lists) and adds
// the director to its object.
void Install(AudioManager& audio);
}  // namespace GameSounds

}  // namespace vd
