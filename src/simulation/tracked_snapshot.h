// TrackedSnapshot: a list of objects for nearest searches, with a grid over
// their positions that cannot fall behind them.
//
// The list holds objects at stored places, in listing order. A stored place
// may be excluded (kept, but no entry: an object the scene search would
// skip); the entries are the places that are not, in order, and searches
// answer with entry indices. Each place keeps the object's transform, its
// kind (one bit, taken when it was listed, for the searches' kind masks; 0
// for a place never filed: a destroyed or excluded object) and where it
// stands.
//
// Contract: listing marks the object's transform with the snapshot and the
// place (Transform::SetTracking), and from then on every write of that
// position tells the snapshot inside the write (Moved): nobody reports a
// move, so nobody can forget to. The mark finds the place at once; a mark
// left over from an earlier listing is told apart by the transform kept at
// that place, and a snapshot unmarks every live object it lets go of. In
// checked builds the engine counts the writes of marked transforms and
// every refresh asserts that the snapshots were told of each one. The
// engine also tells the snapshot when a listed object is destroyed (Gone,
// at the flush, as its handle stops resolving): its place is filed no more,
// so a filed place always holds an existing object, and searches that take
// positions and kinds from the places (NearestOfKinds) need not resolve it.
//
// The grid files each entry where it stood when filed. A move within the
// re-filing distance of that spot (kMaxSlack, or one cell of the grid when
// cells are smaller) widens the slack that every search allows for; a
// longer one files the entry again where it now stands, or, when that cell
// is full, leaves it out of the grid as a jumped entry that every search
// checks. So each filed entry stands within the slack of where the grid has
// it, and a search through the grid gives exactly the plain scan's answer:
// the smallest distance below the limit among the accepted entries, ties to
// the first. The grid lives across frames; Refresh rebuilds it when the
// list changed in a way the grid could not follow or too many entries
// jumped. List edits (appends, swap-removals, exclusions, objects gone)
// otherwise edit the grid in place. Buffers are reused: a steady refresh
// allocates nothing.
//
// Validate compares the grid's answer with the plain scan and checks the
// filing against the objects; checked builds run it on a sample of the
// searches.
#pragma once

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/game_object.h"
#include "platform/math.h"
#include "platform/object.h"
#include "simulation/snapshot_index.h"

namespace vd {

// The reference search: every entry of `list`, in order.
template <typename T, typename Accept>
int NearestByScan(const std::vector<Ref<T>>& list, Vector3 from, float maxDistance,
                  Accept&& accept) {
  int best = -1;
  float bestD = maxDistance;
  for (size_t i = 0; i < list.size(); ++i) {
    T* t = list[i].Get();
    if (!t || !accept(*t)) continue;
    const float d = Vector3::Distance(from, t->transform().position());
    if (d < bestD) {
      bestD = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

// The reference neighbourhood: of the accepted entries of `list` whose
// distance is at most `radius`, the `k` nearest (ties to the first), as
// indices in ascending order, in `out` (emptied first). `found` is a buffer.
template <typename T, typename Accept>
void NearestUpToByScan(const std::vector<Ref<T>>& list, Vector3 from, float radius, size_t k,
                       Accept&& accept, std::vector<SnapshotIndex::Found>& found,
                       std::vector<int>& out) {
  found.clear();
  for (size_t i = 0; i < list.size(); ++i) {
    T* t = list[i].Get();
    if (!t || !accept(*t)) continue;
    const float d = Vector3::Distance(from, t->transform().position());
    if (d <= radius) found.push_back({d, static_cast<int>(i)});
  }
  if (found.size() > k) {
    std::nth_element(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(k), found.end());
    found.resize(k);
  }
  out.clear();
  for (const SnapshotIndex::Found& f : found) out.push_back(f.entry);
  std::sort(out.begin(), out.end());
}

// The places, positions and grid of a snapshot, whatever it lists.
class TrackedPlaces : public PositionTracker {
 public:
  // A move farther than this from where the grid has the entry, or than
  // kRefileCells of the grid's cells, files it again; nearer ones widen the
  // slack. Creature steps are far shorter.
  static constexpr float kMaxSlack = 1.0f;
  static constexpr float kRefileCells = 1.0f;
  // Jumped entries a grid keeps before it is rebuilt (and one more for
  // every 256 places).
  static constexpr size_t kMaxJumped = 16;
#ifndef NDEBUG
  // One search in this many is checked against the plain scan.
  static constexpr uint64_t kValidateEvery = 32;
#endif

  TrackedPlaces() = default;
  TrackedPlaces(const TrackedPlaces&) = delete;
  TrackedPlaces& operator=(const TrackedPlaces&) = delete;

  size_t places() const {
    return positions_.size();
  }
  size_t entries() const {
    return positions_.size() - excluded_.size();
  }
  // See SnapshotIndex::PreferKindGrids.
  void PreferKindGrids() { grid_.PreferKindGrids(); }
  // Moves on with every change of the list.
  uint64_t version() const {
    return version_;
  }

  // Whether `t` is listed here now.
  bool Lists(const Transform& t) const {
    const auto p = static_cast<size_t>(t.trackedPlace());
    return t.tracker() == this && t.trackedPlace() >= 0 && p < transforms_.size() &&
           transforms_[p] == &t;
  }
  // `t` was just written (the engine calls this): records the move when `t`
  // is listed.
  void Moved(const Transform& t) override;
  // `t`'s object was destroyed (the engine calls this): when `t` is listed,
  // its place stays an entry but is filed no more, as a place listed after
  // its object was gone; so the searches that go by the places alone never
  // meet an entry whose handle would not resolve.
  void Gone(const Transform& t) override;

  int EntryOf(int place) const {
    return excluded_.empty() ? place : EntryAfterExclusions(place);
  }
  size_t PlaceOf(int entry) const {
    return excluded_.empty() ? static_cast<size_t>(entry) : PlaceAfterExclusions(entry);
  }
  // Where the object at `place` stands, as its transform has it (every
  // write of a listed position comes through Moved).
  Vector3 StandingAt(size_t place) const {
    return {positions_[place].x, positions_[place].y, heights_[place]};
  }
  bool IsExcluded(int place) const {
    return isExcluded_[static_cast<size_t>(place)] != 0;
  }
  // The kind `place` is filed under; 0 when it is not filed (its object is
  // gone, or it is excluded).
  uint8_t KindAt(size_t place) const { return fileAs_[place]; }

 protected:
  void ClearPlaces();
  // `t` is null for an object destroyed before it was listed.
  void AddPlace(Transform* t, uint8_t kind);
  // The last place moves into `place`; `lastLive` is its transform when its
  // object still exists (its mark moves with it).
  void RemovePlace(int place, Transform* lastLive);
  void ExcludePlace(int place);
  // Brings the grid up to date with the list and every move.
  void Refresh();
  // The grid's best place and distance (the caller adds nothing else).
  template <typename DistanceOf>
  int NearestPlace(Vector2 from, float maxDistance, DistanceOf&& distanceOf, uint32_t kinds,
                   float* bestDistance) const;
  // The grid's k nearest places within `radius` (with the jumped ones), as
  // entry indices in ascending order in `out`.
  template <typename DistanceOf>
  void NearestPlacesUpTo(Vector2 from, float radius, size_t k, DistanceOf&& distanceOf,
                         uint32_t kinds, std::vector<int>& out);
  // The filing's invariants, given each place's object position (false for
  // a destroyed object).
  template <typename PositionAt>
  bool FilingHolds(PositionAt&& positionAt) const;
  bool GridHolds() const;
  static void AssertNoWriteAround();

  uint64_t searches_ = 0;

 private:
  void Rebuild();
  void Unjump(int place);
  int EntryAfterExclusions(int place) const;
  size_t PlaceAfterExclusions(int entry) const;

  std::vector<const Transform*> transforms_;  // by place; compared, never followed
  std::vector<Vector2> positions_;            // where each object stands
  std::vector<float> heights_;                // and its height, beside
  std::vector<Vector2> filed_;                // where the grid has it
  std::vector<uint8_t> fileAs_;               // its kind, 0: not filed
  std::vector<uint8_t> isExcluded_, isJumped_;
  std::vector<int> excluded_;  // ascending
  std::vector<int> jumped_;
  std::vector<SnapshotIndex::Found> found_;  // the neighbourhood searches' buffer
  SnapshotIndex grid_;
  bool gridLive_ = false;  // the grid files the list as it stands
  float slackSq_ = 0;
  float refileSq_ = kMaxSlack * kMaxSlack;
  size_t filedAtBuild_ = 0;
  uint64_t version_ = 0;
};

template <typename T>
class TrackedSnapshot : public TrackedPlaces {
 public:
  TrackedSnapshot() = default;
  // No transform keeps a mark of a snapshot that is gone.
  ~TrackedSnapshot() { UnmarkAll(); }

  // Every stored place, excluded ones included.
  const std::vector<Ref<T>>& stored() const { return stored_; }
  // The entries; the stored list itself when nothing is excluded.
  const std::vector<Ref<T>>& Entries();
  const Ref<T>& EntryAt(int entry) const { return stored_[PlaceOf(entry)]; }

  // Listing afresh: Clear, then Append each object in order.
  void Clear() {
    UnmarkAll();
    stored_.clear();
    ClearPlaces();
  }
  void Append(T& object, uint8_t kind) {
    stored_.emplace_back(&object);
    AddPlace(&object.transform(), kind);
  }
  void Append(const Ref<T>& ref, uint8_t kind) {
    T* t = ref.Get();
    stored_.push_back(ref);
    AddPlace(t ? &t->transform() : nullptr, kind);
  }
  // Editing in place: the last place moves into `place`.
  void RemoveAt(int place);
  void Exclude(int place) { ExcludePlace(place); }

  // The entry index of the nearest accepted entry below maxDistance, or -1,
  // as NearestByScan(Entries(), ...) answers. `kinds` names the kinds that
  // `accept` can take; it must reject the others. `accept` must not change
  // anything (checked builds call it again for the scan).
  template <typename Accept>
  int Nearest(Vector3 from, float maxDistance, Accept&& accept, uint32_t kinds = ~0u);
  // Of the accepted entries within `radius` (distance at most `radius`), the
  // `k` nearest, ties to the first, as entry indices in ascending order in
  // `out`: what NearestUpToByScan(Entries(), ...) gives. The same rules for
  // `kinds` and `accept` as Nearest.
  template <typename Accept>
  void NearestUpTo(Vector3 from, float radius, size_t k, Accept&& accept, std::vector<int>& out,
                   uint32_t kinds = ~0u);
  // The same search with an acceptance by entry index, reading each
  // entry's position from the places (where its transform stands) instead of
  // from the object: `acceptEntry(entry)` must answer as `accept(object)`
  // would for NearestUpTo to give the same entries.
  template <typename AcceptEntry>
  void NearestEntriesUpTo(Vector3 from, float radius, size_t k, AcceptEntry&& acceptEntry,
                          std::vector<int>& out, uint32_t kinds = ~0u);
  // Nearest for an `accept` that the kinds decide: it takes every entry of
  // a kind in `kinds` whose object exists, except perhaps those of a kind in
  // `ask`. Only those are resolved and asked; every other candidate is
  // measured from its place (where its transform stands) and its object is
  // never touched. The same answer as Nearest(from, maxDistance, accept,
  // kinds), which checked builds compare on a sample of the searches.
  template <typename Accept>
  int NearestOfKinds(Vector3 from, float maxDistance, uint32_t kinds, uint32_t ask,
                     Accept&& accept);
  // Whether the grid answers this search as the plain scan does and the
  // filing agrees with the objects.
  template <typename Accept>
  bool Validate(Vector3 from, float maxDistance, Accept&& accept, uint32_t kinds = ~0u);

 private:
  template <typename Accept>
  int NearestOnGrid(Vector3 from, float maxDistance, Accept& accept, uint32_t kinds);
  template <typename Accept>
  int Scan(Vector3 from, float maxDistance, Accept& accept) const;
  bool Holds() const;
  // Lets go of the live object at `ref`, when the mark is still this one's.
  void Unmark(const Ref<T>& ref) {
    if (T* t = ref.Get())
      if (t->transform().tracker() == this) t->transform().SetTracking(nullptr, -1);
  }
  void UnmarkAll() {
    for (const Ref<T>& ref : stored_) Unmark(ref);
  }

  std::vector<Ref<T>> stored_;
  std::vector<Ref<T>> entries_;
  uint64_t entriesVersion_ = ~0ull;
};

template <typename DistanceOf>
int TrackedPlaces::NearestPlace(Vector2 from, float maxDistance, DistanceOf&& distanceOf,
                                uint32_t kinds, float* bestDistance) const {
  float bestD = maxDistance;
  int best = grid_.Nearest(from, maxDistance, std::sqrt(slackSq_), distanceOf, &bestD, kinds);
  // A jumped place is in no cell; the same rule decides between it and the
  // grid's answer.
  for (int p : jumped_) {
    if (!(fileAs_[static_cast<size_t>(p)] & kinds)) continue;
    const float d = distanceOf(p);
    if (d < bestD || (d == bestD && best >= 0 && p < best)) {
      bestD = d;
      best = p;
    }
  }
  if (bestDistance) *bestDistance = bestD;
  return best;
}

template <typename DistanceOf>
void TrackedPlaces::NearestPlacesUpTo(Vector2 from, float radius, size_t k,
                                      DistanceOf&& distanceOf, uint32_t kinds,
                                      std::vector<int>& out) {
  found_.clear();
  grid_.NearestUpTo(from, radius, k, std::sqrt(slackSq_), distanceOf, found_, kinds);
  for (int p : jumped_) {
    if (!(fileAs_[static_cast<size_t>(p)] & kinds)) continue;
    const float d = distanceOf(p);
    if (d <= radius) SnapshotIndex::KeepNearest(found_, k, {d, p});
  }
  // Places and entries keep one order.
  out.clear();
  for (const SnapshotIndex::Found& f : found_) out.push_back(f.entry);
  std::sort(out.begin(), out.end());
  for (int& e : out) e = EntryOf(e);
}

template <typename PositionAt>
bool TrackedPlaces::FilingHolds(PositionAt&& positionAt) const {
  const size_t n = places();
  if (transforms_.size() != n || filed_.size() != n || fileAs_.size() != n || heights_.size() != n ||
      isExcluded_.size() != n || isJumped_.size() != n)
    return false;
  size_t excluded = 0, jumped = 0;
  for (size_t p = 0; p < n; ++p) {
    excluded += isExcluded_[p];
    jumped += isJumped_[p];
    if (isExcluded_[p] && fileAs_[p]) return false;
    Vector3 at;
    // A listed object stands where its place says: every write went
    // through the road.
    if (positionAt(p, &at) && fileAs_[p] && !(at == StandingAt(p))) return false;
    if (!gridLive_) continue;
    Vector2 filed;
    const bool inGrid = grid_.Filed(static_cast<int>(p), &filed);
    if (!fileAs_[p] || isJumped_[p]) {
      if (inGrid) return false;
      continue;
    }
    if (!inGrid || !(filed == filed_[p])) return false;
    // The slack covers every move since the entry was filed.
    if ((positions_[p] - filed_[p]).sqrMagnitude() > slackSq_ * (1 + 1e-5f)) return false;
  }
  if (excluded != excluded_.size() || jumped != jumped_.size()) return false;
  for (size_t k = 1; k < excluded_.size(); ++k)
    if (excluded_[k - 1] >= excluded_[k]) return false;
  return !gridLive_ || GridHolds();
}

template <typename T>
const std::vector<Ref<T>>& TrackedSnapshot<T>::Entries() {
  if (entries() == places()) return stored_;
  if (entriesVersion_ != version()) {
    entries_.clear();
    for (size_t p = 0; p < stored_.size(); ++p)
      if (!IsExcluded(static_cast<int>(p))) entries_.push_back(stored_[p]);
    entriesVersion_ = version();
  }
  return entries_;
}

template <typename T>
void TrackedSnapshot<T>::RemoveAt(int place) {
  const auto at = static_cast<size_t>(place), last = stored_.size() - 1;
  T* moved = at != last ? stored_[last].Get() : nullptr;
  RemovePlace(place, moved ? &moved->transform() : nullptr);
  Unmark(stored_[at]);
  stored_[at] = stored_[last];
  stored_.pop_back();
}

template <typename T>
template <typename Accept>
int TrackedSnapshot<T>::NearestOnGrid(Vector3 from, float maxDistance, Accept& accept,
                                      uint32_t kinds) {
  Refresh();
  auto distanceOf = [&](int p) {
    T* t = stored_[static_cast<size_t>(p)].Get();
    if (!t || !accept(*t)) return std::numeric_limits<float>::infinity();
    return Vector3::Distance(from, t->transform().position());
  };
  const int best = NearestPlace(from.xy(), maxDistance, distanceOf, kinds, nullptr);
  return best >= 0 ? EntryOf(best) : -1;
}

template <typename T>
template <typename Accept>
int TrackedSnapshot<T>::Scan(Vector3 from, float maxDistance, Accept& accept) const {
  int best = -1, entry = 0;
  float bestD = maxDistance;
  for (size_t p = 0; p < stored_.size(); ++p) {
    if (IsExcluded(static_cast<int>(p))) continue;
    T* t = stored_[p].Get();
    if (t && accept(*t)) {
      const float d = Vector3::Distance(from, t->transform().position());
      if (d < bestD) {
        bestD = d;
        best = entry;
      }
    }
    ++entry;
  }
  return best;
}

template <typename T>
bool TrackedSnapshot<T>::Holds() const {
  return FilingHolds([this](size_t p, Vector3* at) {
    T* t = stored_[p].Get();
    if (!t) return false;
    *at = t->transform().position();
    return true;
  });
}

template <typename T>
template <typename Accept>
int TrackedSnapshot<T>::Nearest(Vector3 from, float maxDistance, Accept&& accept, uint32_t kinds) {
  const int found = NearestOnGrid(from, maxDistance, accept, kinds);
#ifndef NDEBUG
  if (++searches_ % kValidateEvery == 0) {
    assert(found == Scan(from, maxDistance, accept) &&
           "the grid and the plain scan disagree: a kind mask that accept does not honour?");
    assert(Holds() && "a listed object stands away from its filing: did its parent move?");
  }
#endif
  return found;
}

template <typename T>
template <typename Accept>
void TrackedSnapshot<T>::NearestUpTo(Vector3 from, float radius, size_t k, Accept&& accept,
                                     std::vector<int>& out, uint32_t kinds) {
  Refresh();
  auto distanceOf = [&](int p) {
    T* t = stored_[static_cast<size_t>(p)].Get();
    if (!t || !accept(*t)) return std::numeric_limits<float>::infinity();
    return Vector3::Distance(from, t->transform().position());
  };
  NearestPlacesUpTo(from.xy(), radius, k, distanceOf, kinds, out);
#ifndef NDEBUG
  if (++searches_ % kValidateEvery == 0) {
    std::vector<SnapshotIndex::Found> found;
    std::vector<int> scanned;
    NearestUpToByScan(Entries(), from, radius, k, accept, found, scanned);
    assert(scanned == out &&
           "the grid and the plain scan disagree: a kind mask that accept does not honour?");
    assert(Holds() && "a listed object stands away from its filing: did its parent move?");
  }
#endif
}

template <typename T>
template <typename AcceptEntry>
void TrackedSnapshot<T>::NearestEntriesUpTo(Vector3 from, float radius, size_t k,
                                            AcceptEntry&& acceptEntry, std::vector<int>& out,
                                            uint32_t kinds) {
  Refresh();
  auto distanceOf = [&](int p) {
    if (!acceptEntry(EntryOf(p))) return std::numeric_limits<float>::infinity();
    return Vector3::Distance(from, StandingAt(static_cast<size_t>(p)));
  };
  NearestPlacesUpTo(from.xy(), radius, k, distanceOf, kinds, out);
#ifndef NDEBUG
  if (++searches_ % kValidateEvery == 0)
    assert(Holds() && "a listed object stands away from its place: did its parent move?");
#endif
}

template <typename T>
template <typename Accept>
int TrackedSnapshot<T>::NearestOfKinds(Vector3 from, float maxDistance, uint32_t kinds,
                                       uint32_t ask, Accept&& accept) {
  Refresh();
  // Only filed places are offered, and a filed place's object exists (Gone
  // takes the others out of the filing).
  auto distanceOf = [&](int p) {
    const auto place = static_cast<size_t>(p);
    if (KindAt(place) & ask) {
      T* t = stored_[place].Get();
      if (!t || !accept(*t)) return std::numeric_limits<float>::infinity();
    }
    return Vector3::Distance(from, StandingAt(place));
  };
  const int best = NearestPlace(from.xy(), maxDistance, distanceOf, kinds, nullptr);
  const int found = best >= 0 ? EntryOf(best) : -1;
#ifndef NDEBUG
  if (++searches_ % kValidateEvery == 0) {
    assert(found == Scan(from, maxDistance, accept) &&
           "the places and the plain scan disagree: an accept that the kinds do not decide?");
    assert(Holds() && "a listed object stands away from its filing: did its parent move?");
  }
#endif
  return found;
}

template <typename T>
template <typename Accept>
bool TrackedSnapshot<T>::Validate(Vector3 from, float maxDistance, Accept&& accept,
                                  uint32_t kinds) {
  const int found = NearestOnGrid(from, maxDistance, accept, kinds);
  return found == Scan(from, maxDistance, accept) && Holds();
}

}  // namespace vd
