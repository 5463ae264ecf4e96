// MissionSystem: the mission table, progress from the world each frame and
// the rewards.
#include "progression/mission_system.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/time.h"
#include "progression/dna_manager.h"
#include "simulation/creature_manager.h"
#include "worlds/save_manager.h"

namespace vd {

std::vector<MissionSystem::Mission> MissionSystem::MissionTable() {
  auto make = [](const char* id, const char* name, const char* description, MissionType type,
                 int target, int reward) {
    Mission m;
    m.id = id;
    m.name = name;
    m.description = description;
    m.type = type;
    m.targetValue = target;
    m.reward = reward;
    return m;
  };
  return {
      make("m001", "初次繁殖", "让任意生物繁殖1次", MissionType::BreedCreatures, 1, 20),
      make("m002", "小型生态", "达到10个生物总数", MissionType::ReachPopulation, 10, 30),
      make("m003", "DNA收集者", "收集50点DNA", MissionType::CollectDNA, 50, 25),
      make("m004", "生态平衡", "保持三种生物数量差距在5以内持续30秒", MissionType::BalanceEcosystem,
           30, 100),
      make("m005", "繁荣世界", "达到30个生物总数", MissionType::ReachPopulation, 30, 80),
      make("m006", "生存专家", "世界存活5分钟", MissionType::SurviveTime, 300, 150),
      make("m007", "完美平衡", "保持三种生物数量差距在3以内持续60秒", MissionType::BalanceEcosystem,
           60, 200),
      make("m008", "生物帝国", "最高同时存活50个生物", MissionType::MaxPopulation, 50, 300),
  };
}

std::string_view MissionSystem::TypeTag(MissionType type) {
  switch (type) {
    case MissionType::KeepCreaturesAlive: return "[生存]";
    case MissionType::ReachPopulation: return "[数量]";
    case MissionType::BalanceEcosystem: return "[平衡]";
    case MissionType::CollectDNA: return "[DNA]";
    case MissionType::PreventExtinction: return "[保护]";
    case MissionType::BreedCreatures: return "[繁殖]";
    case MissionType::FeedCreatures: return "[喂食]";
    case MissionType::UpgradeAttributes: return "[升级]";
    case MissionType::SurviveTime: return "[时间]";
    case MissionType::MaxPopulation: return "[最高]";
  }
  return "[任务]";
}

int MissionSystem::BalanceLimit(std::string_view missionId) {
  if (missionId == "m004") return 5;
  if (missionId == "m007") return 3;
  return -1;
}

// ---------------------------------------------------------------- lifecycle

bool MissionSystem::ClaimInstance() {
  if (Manager<MissionSystem>::ClaimInstance()) return true;
  Log::Warning("发现重复的MissionSystem，销毁新实例");
  return false;
}

void MissionSystem::Awake() {
  worldStartTime = Time::timeAsDouble();
  Service<BreedingListener>::Provide(this, this);
  Log::Info("MissionSystem 初始化完成");
}

void MissionSystem::Start() {
  // The tutorial may have asked for a mission before the first frame.
  if (activeMissions.empty()) activeMissions = MissionTable();
}

void MissionSystem::OnDestroy() {
  Log::Info("MissionSystem 开始销毁");
  Service<BreedingListener>::Withdraw(this);
  Log::Info("MissionSystem 实例已清理");
  Log::Info("MissionSystem 销毁完成");
}

void MissionSystem::Update() {
  // A frame whose clock stood still changes nothing in the world, and a
  // paused world must not finish a mission behind the player's back.
  if (Time::deltaTime() <= 0) return;
  UpdateMissionProgress();
  CheckMissionCompletion();
}

// ---------------------------------------------------------------- progress

void MissionSystem::UpdateMissionProgress() {
  const CreatureManager* registry = CreatureManager::Instance();
  if (!registry) return;
  const int n = registry->GetTotalCreatureCount();
  maxPopulationReached = std::max(maxPopulationReached, n);
  const int counts[] = {registry->RedCount(), registry->GreenCount(), registry->YellowCount()};
  const int spread = *std::max_element(std::begin(counts), std::end(counts)) -
                     *std::min_element(std::begin(counts), std::end(counts));
  const double now = Time::timeAsDouble();
  const DNAManager* dna = WorldDna();

  for (Mission& m : activeMissions) {
    if (m.isCompleted) continue;
    switch (m.type) {
      case MissionType::ReachPopulation: m.currentValue = n; break;
      case MissionType::CollectDNA:
        // What is held now, not what was ever earned: spending lowers it.
        if (dna) m.currentValue = static_cast<int>(std::max(dna->currentDNA, 0.0f));
        break;
      case MissionType::BreedCreatures: m.currentValue = totalBredCreatures; break;
      case MissionType::SurviveTime:
        m.currentValue = static_cast<int>(std::floor(now - worldStartTime));
        break;
      case MissionType::MaxPopulation: m.currentValue = maxPopulationReached; break;
      case MissionType::BalanceEcosystem: UpdateBalance(m, spread, now); break;
      default: break;
    }
  }
}

void MissionSystem::UpdateBalance(Mission& m, int spread, double now) {
  constexpr double kTick = 1;
  const int limit = BalanceLimit(m.id);
  if (limit < 0 || spread > limit) {
    balancedTime = 0;
    m.currentValue = 0;
    return;
  }
  if (now - lastBalanceCheckTime > kTick) {
    balancedTime += 1;
    lastBalanceCheckTime = now;
    m.currentValue = static_cast<int>(balancedTime);
  }
}

DNAManager* MissionSystem::WorldDna() const {
  DNAManager* dna = DNAManager::Instance();
  return dna && dna->valuesSetAt >= worldStartTime ? dna : nullptr;
}

void MissionSystem::CheckMissionCompletion() {
  // A reward paid before the world's own DNA is handed to the manager would
  // go to the last world's balance and be overwritten a moment later (or,
  // on the first visit, to no manager at all): what is reached by then
  // completes when the balance is this world's.
  if (!WorldDna()) return;
  for (Mission& m : activeMissions)
    if (!m.isCompleted && m.currentValue >= m.targetValue) CompleteMission(m);
}

void MissionSystem::CompleteMission(Mission& m) {
  m.isCompleted = true;
  completedMissions.push_back(m);
  if (PlayerRecords* records = SaveManager::Records()) ++records->missionsCompleted;
  WorldDna()->AddDNA(static_cast<float>(m.reward));
  Log::Info("任务完成: {0} - 奖励 {1} DNA!", m.name, m.reward);
}

void MissionSystem::GenerateNewMission() {
  if (activeMissions.empty()) activeMissions = MissionTable();
  const Mission& first = activeMissions.front();
  Log::Info("新任务: {0} - {1}", first.name, first.description);
  lastAnnouncement_ = "新任务: " + first.name;
  ++announcements_;
}

}  // namespace vd
