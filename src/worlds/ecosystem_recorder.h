// EcosystemRecorder: the chronicle of the world being played. It listens to
// the simulation's life events (a ChronicleListener of LifeEvents) and, while a world runs:
//   - samples the counts (each species, fruit, eggs) every few seconds of the
//     world's game time into its PopulationHistory, with marks for random
//     events, purchases, extinctions and visits;
//   - keeps each species' hatchings and causes of death, over the world's
//     whole life and over its last minutes;
//   - reads the balance gauge from the recent births against deaths;
//   - tells the life story of the creature the camera follows.
// It only reads: the registry's counts, the tag counts of fruit and eggs and
// the creatures it is told about; never a snapshot, a random number or a
// rule. What a world keeps (its time, history and ledgers) comes from and
// goes back to the world's EcosystemRecord; the recent buckets and the
// story belong to the visit.
//
// Creatures are named by the number of their object's slot ("绿色生物#812"):
// unique among the living, steady for a creature's life. The origin of each
// egg and of each creature hatched during the visit is kept until the egg
// hatches or is eaten and the creature dies.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

#include "simulation/simulation_services.h"
#include "worlds/population_history.h"
#include "worlds/save_data.h"
#include "worlds/world_services.h"

namespace vd {

// The soonest extinction the recent trend foretells.
struct BalanceWarning {
  CreatureType species = CreatureType::Red;
  float secondsLeft = 0;
};

// Time to zero, per species, at the rate of the recent births against
// deaths: none for a species that is not shrinking (or already gone, or
// whose trend is too young to read).
struct BalanceReading {
  PerSpecies<std::optional<float>> timeToZero{};
  std::optional<BalanceWarning> warning;  // when the soonest is within kWarnWithin
  // A species with none left is extinct: never part of a balanced world.
  PerSpecies<bool> extinct{};
  bool anyExtinct() const { return extinct[0] || extinct[1] || extinct[2]; }
};

namespace BalanceGauge {
// How far back the trend looks, the least of it worth reading, and how
// soon an extinction must be to be warned of.
inline constexpr float kWindow = 60;
inline constexpr float kMinWindow = 20;
inline constexpr float kWarnWithin = 180;

// `counts` now; `recent` the hatchings and deaths of the last
// `windowSeconds` (at most kWindow of them count).
BalanceReading Read(const PerSpecies<int32_t>& counts, const PerSpecies<SpeciesLedger>& recent,
                    float windowSeconds);

// A countdown from one reading to the next: the time left is the earlier
// estimate less the time passed, so a steady trend counts down instead of
// standing still. A fresh estimate that is sooner takes over at once; one
// later by more than kEaseFactor (the trend has eased) or a countdown run
// out with the species still there starts again from the fresh estimate.
inline constexpr float kEaseFactor = 1.5f;
struct Countdown {
  PerSpecies<std::optional<double>> deadline{};
  // Rewrites r's times (and its warning) as counted down at `now`.
  void Apply(BalanceReading& r, double now);
};
}  // namespace BalanceGauge

// The followed creature's life, newest last.
struct StoryLine {
  float time = 0;  // the world's game time
  std::string text;
  int repeats = 1;  // the same line again and again ("吃了一个果实 ×3")
};

class LifeStory {
 public:
  static constexpr size_t kMaxLines = 60;
  uint64_t subject = 0;  // the followed creature's instance id; 0: none yet
  std::string subjectName;
  bool ended = false;  // it died; the story stays until another is followed
  uint64_t version = 0;  // moves on with every change
  const std::deque<StoryLine>& lines() const { return lines_; }
  void Start(uint64_t id, std::string name);
  void Add(float time, std::string text);
  void Clear();

 private:
  std::deque<StoryLine> lines_;
};

// Every death and hatching a ledger counts, added.
int32_t Deaths(const SpeciesLedger& l);

class EcosystemRecorder : public ChronicleListener, public EcosystemMarks {
 public:
  // The recent ledger: buckets of this many seconds, this many of them.
  static constexpr float kRecentBucket = 5;
  static constexpr size_t kRecentBuckets = 60;
  static constexpr float kRecentSpan = kRecentBucket * kRecentBuckets;  // five minutes

  EcosystemRecorder();

  // A visit begins: the world's stored record (none for a world never
  // recorded) is taken up, a visit mark set, and the recorder listens.
  void Begin(const std::optional<EcosystemRecord>& stored);
  // The visit ends; nothing is heard until the next Begin.
  void Stop();
  bool active() const { return active_; }

  // Once per frame of the running world with its scaled step: the world's
  // time moves on, and a sample is taken when one is due.
  void Tick(float scaledDelta);
  // What the world keeps, as it stands.
  void WriteTo(EcosystemRecord& out) const;

  void AddMark(HistoryMarkKind kind, std::string label) override;
  // The creature the camera follows now, or null. A new one starts a story.
  void Follow(const Creature* creature);

  float worldTime() const { return static_cast<float>(worldTime_); }
  const PopulationHistory& history() const { return history_; }
  const PerSpecies<SpeciesLedger>& ledgers() const { return ledgers_; }
  // The ledgers of the last RecentSeconds() (at most kRecentSpan).
  PerSpecies<SpeciesLedger> RecentLedgers(float seconds = kRecentSpan) const;
  float RecentSeconds() const;
  // As of the last sample; whether the visit's trend is long enough to read.
  const BalanceReading& balance() const { return balance_; }
  bool TrendReadable() const;
  const LifeStory& story() const { return story_; }
  // The counts as a sample would take them now.
  static PopulationCounts CountsNow();
  // A creature's name in the chronicle.
  static std::string NameOf(const Creature& creature);
  // Game seconds as a clock: "07:05", "1:02:03".
  static std::string ClockText(float seconds);

  // ChronicleListener
  void OnEggHatched(const GameObject& egg, const Creature& hatchling) override;
  void OnEggLaid(const Creature& parent, const GameObject& egg) override;
  void OnBite(const Creature& hunter, const Creature& prey) override;
  void OnEscaped(const Creature& prey, const Creature& hunter) override;
  void OnFruitEaten(const Creature& eater) override;
  void OnEggEaten(const Creature& eater, const GameObject& egg) override;
  void OnCreatureDied(const Creature& creature, DeathCause cause, const Creature* killer) override;

 private:
  struct EggOrigin {
    uint64_t parentId = 0;    // the parent's instance id; 0: unknown
    uint32_t parentSlot = 0;  // and the number it is named by
    float laidAt = 0;
  };
  struct RecentBucket {
    int64_t index = -1;  // floor(world time / kRecentBucket)
    PerSpecies<SpeciesLedger> ledgers{};
  };

  void Sample();
  PerSpecies<SpeciesLedger>& Current();
  bool Followed(const Creature& c) const;
  void Tell(std::string text);
  std::string Origin(const Creature& c) const;

  bool active_ = false;
  double worldTime_ = 0;
  double visitStart_ = 0;
  double nextSampleAt_ = 0;
  PopulationHistory history_;
  PerSpecies<SpeciesLedger> ledgers_{};
  std::array<RecentBucket, kRecentBuckets> recent_{};
  BalanceReading balance_;
  BalanceGauge::Countdown countdown_;
  std::unordered_map<uint64_t, EggOrigin> eggs_;     // by the egg object's instance id
  std::unordered_map<uint64_t, EggOrigin> hatched_;  // by the creature object's instance id
  LifeStory story_;
};

}  // namespace vd
