/*
 * Keeps a running world's chronicle: its clock, sampled counts, birth and death ledgers, a balance
 * forecast and one creature's story. Begin takes up the stored record and starts listening; Tick,
 * AddMark and the event handlers do nothing while inactive. Tick advances the clock that dates
 * everything else, and each sample passes the recent ledgers through BalanceGauge::Read and then
 * Countdown::Apply. The handlers count into both the whole-life ledgers and a ring of recent
 * buckets, and add story lines when the followed creature is concerned. WriteTo copies out only
 * the time, history and whole-life ledgers.
 */
#include "worlds/ecosystem_recorder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/game_object.h"
#include "platform/time.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/egg.h"
#include "simulation/species.h"

namespace vd {
namespace {

std::string_view DisplayName(CreatureType type) {
  const SpeciesTraits* s = FindSpecies(type);
  return s ? s->displayName : std::string_view("未知");
}

SpeciesLedger& Of(PerSpecies<SpeciesLedger>& all, CreatureType type) {
  return OfSpecies(all, type);
}

// RecentLedgers builds its sums through this, so a counter left out here would be missing from
// them.
void AddTo(SpeciesLedger& into, const SpeciesLedger& l) {
  into.hatched += l.hatched;
  into.starved += l.starved;
  into.diedOfAge += l.diedOfAge;
  into.killed += l.killed;
  into.otherDeaths += l.otherDeaths;
  into.eggsEaten += l.eggsEaten;
}

// Returns a reference so OnCreatureDied can bump the whole-life and the recent ledger through the
// same mapping. A cause without a case of its own lands in otherDeaths, so no death goes
// uncounted.
int32_t& CauseField(SpeciesLedger& l, DeathCause cause) {
  switch (cause) {
    case DeathCause::Hunger: return l.starved;
    case DeathCause::OldAge: return l.diedOfAge;
    case DeathCause::Hunted: return l.killed;
    case DeathCause::Other: break;
  }
  return l.otherDeaths;
}

uint64_t IdOf(const Component& c) {
  return c.gameObject()->GetInstanceID();
}

uint32_t SlotOf(const Component& c) {
  return c.gameObject()->handle().index;
}

}  // namespace

// Eaten eggs are left out: they were never counted as hatched, so adding them would show a loss of
// creatures that never lived.
int32_t Deaths(const SpeciesLedger& l) {
  return l.starved + l.diedOfAge + l.killed + l.otherDeaths;
}

// ---------------------------------------------------------------- the gauge

BalanceReading BalanceGauge::Read(const PerSpecies<int32_t>& counts,
                                  const PerSpecies<SpeciesLedger>& recent, float windowSeconds) {
  BalanceReading r;
  // The negated >= turns away NaN as well. The reading returned here is empty: no times, no
  // warning, and no extinct flag even for a count of zero.
  if (!(windowSeconds >= kMinWindow)) return r;
  const float window = std::min(windowSeconds, kWindow);
  for (CreatureType s : kAllCreatureTypes) {
    const int32_t n = OfSpecies(counts, s);
    OfSpecies(r.extinct, s) = n <= 0;
    const SpeciesLedger& l = OfSpecies(recent, s);
    // Twelve creatures with 6 deaths and 2 hatchings in 60 s have a net loss of 4 and last 12 * 60
    // / 4 = 180 s, which just meets kWarnWithin. Skipping net <= 0 also keeps the division away
    // from zero.
    const int32_t net = Deaths(l) - l.hatched;
    if (n <= 0 || net <= 0) continue;
    // At net / window fewer each second, n are gone in n * window / net.
    const float left = static_cast<float>(n) * window / static_cast<float>(net);
    OfSpecies(r.timeToZero, s) = left;
    if (left <= kWarnWithin && (!r.warning || left < r.warning->secondsLeft))
      r.warning = BalanceWarning{s, left};
  }
  return r;
}

void BalanceGauge::Countdown::Apply(BalanceReading& r, double now) {
  // Read picked its warning from the raw estimates, so it is picked again below from the
  // counted-down times.
  r.warning.reset();
  for (CreatureType s : kAllCreatureTypes) {
    std::optional<float>& left = OfSpecies(r.timeToZero, s);
    std::optional<double>& due = OfSpecies(deadline, s);
    if (!left) {
      // Once a species stops shrinking its deadline is forgotten, so a later decline starts from
      // its own estimate.
      due.reset();
      continue;
    }
    const double counted = due ? *due - now : 0;
    // With 115 s still counted, a fresh 120 s keeps the deadline, 100 s replaces it as sooner, and
    // 180 s replaces it because it exceeds 115 * 1.5 = 172.5.
    if (!due || counted <= 0 || *left < counted || *left > counted * kEaseFactor) due = now + *left;
    left = static_cast<float>(*due - now);
    if (*left <= kWarnWithin && (!r.warning || *left < r.warning->secondsLeft))
      r.warning = BalanceWarning{s, *left};
  }
}

// ---------------------------------------------------------------- the story

void LifeStory::Start(uint64_t id, std::string name) {
  // Counts on rather than restarting, here and in Clear, so a reader comparing versions notices a
  // new story too.
  ++version;
  lines_.clear();
  subject = id;
  subjectName = std::move(name);
  ended = false;
}

void LifeStory::Add(float time, std::string text) {
  ++version;
  // Only the newest line absorbs a repeat, and it keeps its first time. The same text after a
  // different line gets a line of its own.
  if (!lines_.empty() && lines_.back().text == text) {
    ++lines_.back().repeats;
    return;
  }
  lines_.push_back({time, std::move(text), 1});
  if (lines_.size() > kMaxLines) lines_.pop_front();
}

void LifeStory::Clear() {
  ++version;
  lines_.clear();
  subject = 0;
  subjectName.clear();
  ended = false;
}

// ---------------------------------------------------------------- the visit

EcosystemRecorder::EcosystemRecorder() = default;

void EcosystemRecorder::Begin(const std::optional<EcosystemRecord>& stored) {
  history_.Clear();
  ledgers_ = {};
  worldTime_ = 0;
  if (stored) {
    history_.Restore(stored->samples, stored->marks);
    ledgers_ = stored->ledgers;
    worldTime_ = stored->worldTime;
  }
  // The samples go on where the last visit's left off.
  nextSampleAt_ = worldTime_;
  if (const PopulationSample* last = history_.latest()) {
    const double end = static_cast<double>(last->time) + last->span;
    // A last sample at 98 s spanning 5 s ends at 103, so a stored time of 100 moves up to 103 and
    // new samples cannot overlap old ones. The clock is then at or past nextSampleAt_, which makes
    // the first Tick sample at once.
    worldTime_ = std::max(worldTime_, end);
    nextSampleAt_ = end;
  }
  // Taken after the clock is settled: the gauge's window is measured from here, in step with the
  // recent buckets emptied below.
  visitStart_ = worldTime_;
  recent_ = {};
  balance_ = {};
  eggs_.clear();
  hatched_.clear();
  story_.Clear();
  active_ = true;
  // Must follow active_ = true, since AddMark ignores calls while inactive.
  AddMark(HistoryMarkKind::VisitStarted, "进入世界");
}

void EcosystemRecorder::Stop() {
  active_ = false;
}

void EcosystemRecorder::Tick(float scaledDelta) {
  // Zero, negative and NaN steps are dropped, so a paused world neither ages nor samples.
  if (!active_ || !(scaledDelta > 0)) return;
  if (worldTime_ >= nextSampleAt_) Sample();
  worldTime_ += scaledDelta;
}

void EcosystemRecorder::Sample() {
  const PopulationCounts counts = CountsNow();
  // Stamped with the time the sample was due, not the slightly later clock, which keeps the
  // spacing even.
  history_.Add(static_cast<float>(nextSampleAt_), counts);
  nextSampleAt_ += PopulationHistory::kSampleInterval;
  // A clock far ahead of the samples (a long frame) does not replay the gap.
  if (nextSampleAt_ < worldTime_) nextSampleAt_ = worldTime_ + PopulationHistory::kSampleInterval;
  PerSpecies<int32_t> alive{};
  for (size_t i = 0; i < alive.size(); ++i)
    alive[i] = static_cast<int32_t>(std::lround(counts.creatures[i]));
  // Zero at a visit's first sample, so Read returns an empty reading and Apply clears any deadline
  // countdown_ still holds from an earlier visit.
  const float window = std::min(BalanceGauge::kWindow, static_cast<float>(worldTime_ - visitStart_));
  balance_ = BalanceGauge::Read(alive, RecentLedgers(window), window);
  countdown_.Apply(balance_, worldTime_);
}

void EcosystemRecorder::WriteTo(EcosystemRecord& out) const {
  out.samples = history_.Samples();
  out.marks = history_.marks();
  out.ledgers = ledgers_;
  double time = worldTime_;
  // The newest sample stands for the seconds after it, which may not all
  // have passed yet.
  if (const PopulationSample* last = history_.latest())
    time = std::max(time, static_cast<double>(last->time) + last->span);
  out.worldTime = static_cast<float>(std::min(time, static_cast<double>(kMaxWorldTime)));
}

void EcosystemRecorder::AddMark(HistoryMarkKind kind, std::string label) {
  if (!active_) return;
  history_.AddMark({static_cast<float>(worldTime_), kind, std::move(label)});
}

PopulationCounts EcosystemRecorder::CountsNow() {
  PopulationCounts c;
  if (const CreatureManager* registry = CreatureManager::Instance())
    for (CreatureType s : kAllCreatureTypes)
      OfSpecies(c.creatures, s) = static_cast<float>(registry->GetCreatureCount(s));
  c.fruit = static_cast<float>(GameObject::CountWithTag("Fruit"));
  c.eggs = static_cast<float>(GameObject::CountWithTag("Egg"));
  return c;
}

std::string EcosystemRecorder::NameOf(const Creature& creature) {
  return fmt::format("{0}生物#{1}", DisplayName(creature.creatureType), SlotOf(creature));
}

// ---------------------------------------------------------------- ledgers

PerSpecies<SpeciesLedger>& EcosystemRecorder::Current() {
  // The buckets form a ring: at 307 s the index is 61, which shares slot 1 with bucket 1. The
  // stored index shows that the slot is stale, and it is emptied before anything is counted.
  const auto index = static_cast<int64_t>(std::floor(worldTime_ / kRecentBucket));
  RecentBucket& b = recent_[static_cast<size_t>(index % static_cast<int64_t>(kRecentBuckets))];
  if (b.index != index) {
    b.index = index;
    b.ledgers = {};
  }
  return b.ledgers;
}

PerSpecies<SpeciesLedger> EcosystemRecorder::RecentLedgers(float seconds) const {
  PerSpecies<SpeciesLedger> sum{};
  // Asked for 60 s at world time 63, now and buckets are both 12, so indexes 1 to 12 are summed,
  // covering 5 s to 63 s. The index test also skips unused slots (-1) and stale ones not yet
  // reused.
  const auto now = static_cast<int64_t>(std::floor(worldTime_ / kRecentBucket));
  const auto buckets = static_cast<int64_t>(
      std::clamp(std::ceil(seconds / kRecentBucket), 1.0f, static_cast<float>(kRecentBuckets)));
  for (const RecentBucket& b : recent_)
    if (b.index >= 0 && b.index <= now && b.index > now - buckets)
      for (size_t i = 0; i < sum.size(); ++i) AddTo(sum[i], b.ledgers[i]);
  return sum;
}

// Can turn true shortly before balance() holds a real reading, because that waits for the next
// Sample.
bool EcosystemRecorder::TrendReadable() const {
  return worldTime_ - visitStart_ >= BalanceGauge::kMinWindow;
}

float EcosystemRecorder::RecentSeconds() const {
  return static_cast<float>(std::min(static_cast<double>(kRecentSpan), worldTime_ - visitStart_));
}

// ---------------------------------------------------------------- the followed creature

bool EcosystemRecorder::Followed(const Creature& c) const {
  return story_.subject != 0 && !story_.ended && story_.subject == IdOf(c);
}

void EcosystemRecorder::Tell(std::string text) {
  story_.Add(worldTime(), std::move(text));
}

std::string EcosystemRecorder::Origin(const Creature& c) const {
  auto it = hatched_.find(IdOf(c));
  // Creatures that did not hatch during this visit, or whose egg was not seen being laid, get the
  // arrival line instead of a parent.
  if (it == hatched_.end() || it->second.parentSlot == 0) return "随种群一同来到这个世界";
  return fmt::format("从{0}生物#{1}在 {2} 产下的蛋中孵化", DisplayName(c.creatureType),
                     it->second.parentSlot, ClockText(it->second.laidAt));
}

void EcosystemRecorder::Follow(const Creature* creature) {
  if (!active_ || !creature || creature->isDead()) return;
  const uint64_t id = IdOf(*creature);
  // Following the same creature again keeps its story, and a null or dead one leaves the current
  // story in place.
  if (id == story_.subject) return;
  story_.Start(id, NameOf(*creature));
  // Birth is on the engine's clock, so the age is carried over to world time: aged 40 s at world
  // time 300, it was born at 260. An age beyond the world's time is held at 0.
  const double age = std::max(0.0, Time::timeAsDouble() - creature->BirthTime());
  const float born = static_cast<float>(std::max(0.0, worldTime_ - age));
  story_.Add(born, Origin(*creature));
}

std::string EcosystemRecorder::ClockText(float seconds) {
  // 3723 s gives h = 1, m = 62 % 60 = 2 and s = 3, shown as 1:02:03; negative input shows as
  // 00:00.
  const auto total = static_cast<int64_t>(std::max(0.0f, std::floor(seconds)));
  const int64_t h = total / 3600, m = total / 60 % 60, s = total % 60;
  if (h > 0) return fmt::format("{0}:{1:02}:{2:02}", h, m, s);
  return fmt::format("{0:02}:{1:02}", m, s);
}

// ---------------------------------------------------------------- what the simulation tells

void EcosystemRecorder::OnEggLaid(const Creature& parent, const GameObject& egg) {
  if (!active_) return;
  // Kept for every egg, not just the followed creature's, since its hatchling may be followed
  // later.
  eggs_[egg.GetInstanceID()] = {IdOf(parent), SlotOf(parent), worldTime()};
  if (Followed(parent)) Tell("产下了一枚蛋");
}

void EcosystemRecorder::OnEggHatched(const GameObject& egg, const Creature& hatchling) {
  if (!active_) return;
  ++Of(ledgers_, hatchling.creatureType).hatched;
  ++Of(Current(), hatchling.creatureType).hatched;
  EggOrigin origin;
  if (auto it = eggs_.find(egg.GetInstanceID()); it != eggs_.end()) {
    origin = it->second;
    eggs_.erase(it);
  }
  hatched_[IdOf(hatchling)] = origin;
  // Matched by id because the parent itself is not passed in. The zero test keeps an unknown
  // origin from matching a story without a subject.
  if (origin.parentId != 0 && origin.parentId == story_.subject && !story_.ended)
    Tell(fmt::format("它的一枚蛋孵化出了{0}", NameOf(hatchling)));
}

void EcosystemRecorder::OnBite(const Creature& hunter, const Creature& prey) {
  if (!active_ || prey.health <= 0) return;  // a kill is told by the death
  if (Followed(hunter))
    Tell(fmt::format("咬了{0}一口，对方还剩 {1:.0f} 生命", NameOf(prey), prey.health));
  if (Followed(prey))
    Tell(fmt::format("被{0}咬了一口，还剩 {1:.0f} 生命，开始逃跑", NameOf(hunter), prey.health));
}

void EcosystemRecorder::OnEscaped(const Creature& prey, const Creature& hunter) {
  if (active_ && Followed(prey)) Tell(fmt::format("甩掉了{0}", NameOf(hunter)));
}

void EcosystemRecorder::OnFruitEaten(const Creature& eater) {
  if (active_ && Followed(eater)) Tell("吃了一个果实");
}

void EcosystemRecorder::OnEggEaten(const Creature& eater, const GameObject& egg) {
  if (!active_) return;
  const Egg* e = egg.GetComponent<Egg>();
  // An egg object without an Egg component is counted under the eater's species.
  const CreatureType species = e ? e->eggType : eater.creatureType;
  if (IsSpecies(species)) {
    ++Of(ledgers_, species).eggsEaten;
    ++Of(Current(), species).eggsEaten;
  }
  EggOrigin origin;
  if (auto it = eggs_.find(egg.GetInstanceID()); it != eggs_.end()) {
    origin = it->second;
    eggs_.erase(it);
  }
  if (Followed(eater)) Tell(fmt::format("吃掉了一枚{0}蛋", DisplayName(species)));
  if (origin.parentId != 0 && origin.parentId == story_.subject && !story_.ended)
    Tell(fmt::format("它的一枚蛋被{0}吃掉了", NameOf(eater)));
}

void EcosystemRecorder::OnCreatureDied(const Creature& creature, DeathCause cause,
                                       const Creature* killer) {
  if (!active_) return;
  const CreatureType species = creature.creatureType;
  if (IsSpecies(species)) {
    ++CauseField(Of(ledgers_, species), cause);
    ++CauseField(Of(Current(), species), cause);
  }
  hatched_.erase(IdOf(creature));
  if (killer && Followed(*killer)) Tell(fmt::format("捕杀了{0}", NameOf(creature)));
  if (Followed(creature)) {
    const double age = std::max(0.0, Time::timeAsDouble() - creature.BirthTime());
    switch (cause) {
      case DeathCause::Hunger:
        Tell(fmt::format("饿死了，活了 {0:.0f} 秒", age));
        break;
      case DeathCause::OldAge:
        Tell(fmt::format("寿终正寝，活了 {0:.0f} 秒", age));
        break;
      case DeathCause::Hunted:
        Tell(killer ? fmt::format("被{0}捕食，活了 {1:.0f} 秒", NameOf(*killer), age)
                    : fmt::format("被捕食，活了 {0:.0f} 秒", age));
        break;
      case DeathCause::Other:
        Tell(fmt::format("离开了这个世界，活了 {0:.0f} 秒", age));
        break;
    }
    // From here Followed is false for this creature, and later news of its eggs is no longer told.
    story_.ended = true;
  }
  // The registry must already have dropped the dead creature when this runs; a count still
  // including it would hold the mark back.
  if (const CreatureManager* registry = CreatureManager::Instance();
      registry && IsSpecies(species) && registry->GetCreatureCount(species) == 0)
    AddMark(HistoryMarkKind::SpeciesExtinct, fmt::format("{0}生物灭绝", DisplayName(species)));
}

}  // namespace vd
