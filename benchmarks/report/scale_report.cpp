// The scale report: frame cost and peak memory of the busy world at several
// sizes, through the indexes and through the plain scans, and whether both
// left the same world. Each run happens in a child process, so its peak
// resident size is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "first_alarm.h"
#include "groups/species_group_behaviors.h"
#include "normal_world.h"
#include "scale_scenario.h"

namespace vd::bench {

constexpr uint64_t kSeed = 20240611;
constexpr int kRepeats = 5;

namespace {

struct Measured {
  ScaleRun run;
  long peakKb = 0;
};

// Runs `body` in a child process and hands back what it returned (a plain
// struct) and the child's peak resident size.
template <typename Run, typename Body>
Run InChildProcess(int n, long* peakKb, Body&& body) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    close(fds[0]);
    Run run = body();
    ssize_t w = write(fds[1], &run, sizeof run);
    _exit(w == static_cast<ssize_t>(sizeof run) ? 0 : 1);
  }
  close(fds[1]);
  Run run{};
  ssize_t got = read(fds[0], &run, sizeof run);
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (got != static_cast<ssize_t>(sizeof run) || !WIFEXITED(status) || WEXITSTATUS(status)) {
    std::fprintf(stderr, "scale run N=%d failed\n", n);
    std::exit(1);
  }
  if (peakKb) *peakKb = usage.ru_maxrss;
  return run;
}

Measured InChild(int n, SearchMode mode, SearchMode warmupMode, int warmup, int frames,
                 int digestAfter, bool groups = false) {
  Measured m;
  m.run = InChildProcess<ScaleRun>(n, &m.peakKb, [&] {
    return RunScale(n, kSeed, mode, warmupMode, warmup, frames, digestAfter, groups);
  });
  return m;
}

void PrintFirstAlarm(int n, const FirstAlarmRun& a) {
  if (a.firstFrame < 0) {
    std::printf("first-alarm: N=%d skills=all no alarm raised\n", n);
    return;
  }
  std::printf("first-alarm: N=%d skills=all max=%.2f ms (the alarm's frame, %d from the start: %.2f ms) over %d frames "
              "until the herd had run, deliveries=%lld stampedes=%lld, %lld in groups, turns every "
              "%lld frames\n",
              n, a.maxMs, a.firstFrame, a.firstMs, a.frames, static_cast<long long>(a.deliveries),
              static_cast<long long>(a.stampedes), static_cast<long long>(a.inGroups),
              static_cast<long long>(a.turnLength));
}

struct Plan {
  int n;
  int warmup;
  int fastFrames;
  int referenceFrames;
  SearchMode referenceWarmup;  // the plain scans at 50,000 would take minutes
  bool groups = false;         // every skill unlocked: every creature in a group
};

int Main() {
  const Plan plans[] = {
      {100, 60, 600, 600, SearchMode::Reference},
      {1000, 60, 300, 300, SearchMode::Reference},
      {10000, 60, 300, 30, SearchMode::Reference},
      {50000, 60, 100, 3, SearchMode::Fast},
      {100000, 60, 100, 3, SearchMode::Fast},
      {10000, 60, 300, 30, SearchMode::Reference, true},
  };
  std::printf("\nScale: busy 60x60 world, one core, median ms per simulation frame "
              "(fast: the best of %d runs)\n", kRepeats);
  std::printf("%9s %9s %9s %9s %8s %8s %10s %10s %8s %8s %9s %17s\n", "N", "fast ms", "ref ms",
              "ratio", "us/crt", "vs 1000", "fast MB", "ref MB", "frames", "alive", "identical",
              "digest");
  double fast10k = 0, ref10k = 0, groups10k = 0;
  bool identical10k = false, identicalGroups = false;
  // The fast runs are repeated, taking turns across the sizes, and each size
  // keeps its quickest median: on a shared machine a neighbour's burst then
  // spoils one repetition, not the comparison between sizes. Every
  // repetition must also leave the same world.
  constexpr size_t kPlans = std::size(plans);
  Measured fastRuns[kPlans];
  bool repeatable[kPlans];
  for (int rep = 0; rep < kRepeats; ++rep)
    for (size_t i = 0; i < kPlans; ++i) {
      const Plan& p = plans[i];
      Measured m = InChild(p.n, SearchMode::Fast, SearchMode::Fast, p.warmup, p.fastFrames,
                           p.referenceFrames, p.groups);
      if (rep == 0) {
        fastRuns[i] = m;
        repeatable[i] = true;
        continue;
      }
      repeatable[i] = repeatable[i] && m.run.digest == fastRuns[i].run.digest;
      if (m.run.medianMs < fastRuns[i].run.medianMs) fastRuns[i].run.medianMs = m.run.medianMs;
    }
  // Cost per creature against that at 1,000 creatures: how far from linear.
  double perCreature1k = 0;
  for (size_t i = 0; i < kPlans; ++i)
    if (plans[i].n == 1000 && !plans[i].groups) perCreature1k = fastRuns[i].run.medianMs / plans[i].n;
  for (size_t i = 0; i < kPlans; ++i) {
    const Plan& p = plans[i];
    const Measured& fast = fastRuns[i];
    const double perCreature = fast.run.medianMs / p.n;
    Measured ref = InChild(p.n, SearchMode::Reference, p.referenceWarmup, p.warmup,
                           p.referenceFrames, p.referenceFrames, p.groups);
    const bool same = fast.run.digest == ref.run.digest && repeatable[i];
    const double ratio = ref.run.medianMs / fast.run.medianMs;
    const std::string label = std::to_string(p.n) + (p.groups ? "+grp" : "");
    std::printf("%9s %9.3f %9.3f %8.1fx %8.3f %7.2fx %10.1f %10.1f %4d/%-3d %8d %9s  %016llx\n",
                label.c_str(), fast.run.medianMs, ref.run.medianMs, ratio, 1000 * perCreature,
                perCreature1k > 0 ? perCreature / perCreature1k : 0,
                static_cast<double>(fast.peakKb) / 1024, static_cast<double>(ref.peakKb) / 1024,
                p.fastFrames, p.referenceFrames, fast.run.creaturesAtEnd, same ? "yes" : "NO",
                static_cast<unsigned long long>(fast.run.digest));
    std::fflush(stdout);
    if (p.n == 10000 && !p.groups) {
      fast10k = fast.run.medianMs;
      ref10k = ref.run.medianMs;
      identical10k = same;
    }
    if (p.n == 10000 && p.groups) {
      groups10k = fast.run.medianMs;
      identicalGroups = same;
    }
  }
  // A minute of game time from the first frame, each way.
  constexpr int kMinute = 3600;
  Measured fast = InChild(1000, SearchMode::Fast, SearchMode::Fast, 0, kMinute, kMinute);
  Measured ref = InChild(1000, SearchMode::Reference, SearchMode::Reference, 0, kMinute, kMinute);
  const bool minuteSame = fast.run.digest == ref.run.digest;
  std::printf("60 s of game time, N=1000: digest fast %016llx reference %016llx, %d alive, "
              "%lld kills, %lld eggs laid: identical=%s\n",
              static_cast<unsigned long long>(fast.run.digest),
              static_cast<unsigned long long>(ref.run.digest), fast.run.creaturesAtEnd,
              static_cast<long long>(fast.run.kills), static_cast<long long>(fast.run.eggsLaid),
              minuteSame ? "yes" : "no");
  // The first alarm at 10,000: the best of a few runs, as the frames above.
  FirstAlarmRun alarm;
  for (int rep = 0; rep < kRepeats; ++rep) {
    const FirstAlarmRun a =
        InChildProcess<FirstAlarmRun>(10000, nullptr, [] { return RunFirstAlarm(10000, kSeed); });
    if (rep == 0 || a.maxMs < alarm.maxMs) alarm = a;
  }
  PrintFirstAlarm(10000, alarm);
  std::printf("groups: N=10000 every skill unlocked %.3f ms, %.2fx the frame without groups "
              "(target 2x), identical=%s\n",
              groups10k, groups10k / fast10k, identicalGroups ? "yes" : "no");
  // What the group rules meet in play, and where their level of detail
  // starts: half an hour of the normal world, a few seeds.
  int peakInGroups = 0, largestGroup = 0;
  for (uint64_t seed : {1, 2, 3, 4, 5, 6}) {
    const NormalWorldRun r = RunNormalWorld(seed, 1800, NormalSkills::Group);
    peakInGroups = std::max(peakInGroups, r.peakGroupCreatures);
    largestGroup = std::max(largestGroup, r.largestGroup);
  }
  std::printf("normal world (10x10, 3/20/5/5, every group skill, 30 min, 6 seeds): at most %d "
              "creatures in groups, largest group %d; every group rule every frame up to %lld in "
              "groups, a crowd beyond takes turns (%lld a frame), hears its Hunt and Danger calls "
              "at its turns and attends to its %zu nearest; groups hold at most %zu\n",
              peakInGroups, largestGroup,
              static_cast<long long>(GroupBehaviorCoordinator::kEveryFrameUpTo),
              static_cast<long long>(GroupBehaviorCoordinator::kGroupUpdatesPerFrame),
              GroupBehaviorCoordinator::kCrowdNearby, GroupStateManager::kMaxMembers);
  std::printf("scale: N=10000 fast=%.3f reference=%.3f ratio=%.1f identical=%s\n", fast10k, ref10k,
              ref10k / fast10k, identical10k && minuteSame ? "yes" : "no");
  return 0;
}

}  // namespace
}  // namespace vd::bench

// "scale_report N fast|reference FRAMES [groups]": one run in this process
// (for a profiler), printing its median frame and digest.
// "scale_report normal every|group SECONDS SEED...": the normal world's figures.
// "scale_report alarm N": the first alarm of the world of N with every skill.
int main(int argc, char** argv) {
  if (argc >= 5 && std::string(argv[1]) == "normal") {
    const auto which = std::string(argv[2]) == "group" ? vd::bench::NormalSkills::Group
                                                        : vd::bench::NormalSkills::Every;
    const double seconds = std::atof(argv[3]);
    for (int i = 4; i < argc; ++i) {
      const auto seed = static_cast<uint64_t>(std::atoll(argv[i]));
      const vd::bench::NormalWorldRun r = vd::bench::RunNormalWorld(seed, seconds, which);
      std::printf("normal world (%s skills) seed %llu, %.0f s: peak %d in groups, largest group %d, peak "
                  "population %d, flocking %.1f%% of group states, %d alive at the end%s%.0f\n",
                  argv[2], static_cast<unsigned long long>(seed), seconds, r.peakGroupCreatures,
                  r.largestGroup, r.peakPopulation,
                  r.samples ? 100.0 * static_cast<double>(r.flockingSamples) /
                                  static_cast<double>(r.samples)
                            : 0.0,
                  r.aliveAtEnd, r.extinctAt >= 0 ? ", extinct at " : "",
                  r.extinctAt >= 0 ? r.extinctAt : 0.0);
      std::printf("  %lld eggs laid, %lld hatched, %lld eaten; %lld fruits grown, %lld eaten; %lld kills\n",
                  static_cast<long long>(r.food.eggsLaid), static_cast<long long>(r.food.eggsHatched),
                  static_cast<long long>(r.food.eggsEaten), static_cast<long long>(r.food.fruitsGrown),
                  static_cast<long long>(r.food.fruitsEaten), static_cast<long long>(r.food.kills));
      std::printf("  digests every 10 s: world %016llx, groups %016llx (signals received left out); "
                  "%lld signals received\n",
                  static_cast<unsigned long long>(r.worldDigest),
                  static_cast<unsigned long long>(r.groupDigest), static_cast<long long>(r.signals));
      std::fflush(stdout);
    }
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "alarm") {
    const int n = std::atoi(argv[2]);
    vd::bench::PrintFirstAlarm(n, vd::bench::RunFirstAlarm(n, vd::bench::kSeed));
    return 0;
  }
  if (argc == 4 || argc == 5) {
    using vd::SearchMode;
    const SearchMode mode =
        std::string(argv[2]) == "reference" ? SearchMode::Reference : SearchMode::Fast;
    const int frames = std::atoi(argv[3]);
    const bool groups = argc == 5 && std::string(argv[4]) == "groups";
    vd::bench::ScaleRun run = vd::bench::RunScale(std::atoi(argv[1]), vd::bench::kSeed, mode, mode,
                                                  60, frames, frames, groups);
    std::printf("median %.3f ms, digest %016llx, %d alive, %lld kills\n", run.medianMs,
                static_cast<unsigned long long>(run.digest), run.creaturesAtEnd,
                static_cast<long long>(run.kills));
    if (groups) {
      const vd::GroupEventCounts& e = vd::GroupEvents();
      std::printf("groups: %lld prey shared, %lld watches, %lld stampedes, "
                  "%lld decisions, %lld signals received\n",
                  static_cast<long long>(e.preyShared), static_cast<long long>(e.watches),
                  static_cast<long long>(e.stampedes),
                  static_cast<long long>(e.decisions), static_cast<long long>(e.signals));
    }
    return 0;
  }
  return vd::bench::Main();
}
