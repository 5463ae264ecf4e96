#include "simulation/creature.h"

#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "simulation/creature_manager.h"
#include "simulation/object_cache.h"
#include "simulation/object_pool.h"

namespace vd {
namespace {

GroupBehaviorInstaller* g_groupInstaller = nullptr;

// The skill that gives each species its group behaviour.
std::string_view GroupSkillOf(CreatureType type) {
  switch (type) {
    case CreatureType::Red:
      return "pack_hunting";
    case CreatureType::Green:
      return "herd_mentality";
    case CreatureType::Yellow:
      return "swarm_intelligence";
  }
  return {};
}

bool SkillUnlocked(CreatureType type, std::string_view skill) {
  const SkillTreeSource* skills = Service<SkillTreeSource>::Get();
  return skills && skills->IsSkillUnlocked(type, skill);
}

}  // namespace

void Creature::SetGroupBehaviorInstaller(GroupBehaviorInstaller* installer) {
  g_groupInstaller = installer;
}

void Creature::Initialize() {
  config = &GameConfig::Instance();
  health = config->baseHealth;
  hunger = config->baseHunger;
  moveSpeed = config->baseMoveSpeed;
  wanderRadius = config->wanderRadius;
  baseSpeed = config->baseMoveSpeed;
  changeDirectionTime = config->changeDirectionTime;
  attackCooldown = config->attackCooldown;
  breedCooldown = config->breedCooldown;
  lastBreedTime = -breedCooldown;
  birthTime = Time::time();
  lifespan = config->creatureLifespan;
  startPosition = transform().position();
  ChooseNewDirection();

  if (const AttributeLevelSource* dna = Service<AttributeLevelSource>::Get()) {
    AttributeBoostLevels levels = dna->GetAttributeBoost(creatureType);
    moveSpeed =
        moveSpeed * (1 + config->speedBoostPerLevel * static_cast<float>(levels.speedBoost));
    health = health + config->healthBoostPerLevel * static_cast<float>(levels.healthBoost);
  }

  initialized_ = true;
  if (CreatureManager* registry = CreatureManager::Instance()) registry->RegisterCreature(this);
  InstallGroupBehavior();
}

void Creature::InstallGroupBehavior() {
  // Decided at birth only: a skill unlocked later changes the next generation.
  if (groupCoordinator.Get() || !g_groupInstaller) return;
  if (!SkillUnlocked(creatureType, GroupSkillOf(creatureType))) return;
  GroupBehaviorInstaller::Installed installed = g_groupInstaller->Install(*this);
  groupCoordinator = installed.coordinator;
  groupSteering_ = installed.coordinator ? installed.steering : nullptr;
}

void Creature::ChooseNewDirection() {
  float x = Random::Range(-1.0f, 1.0f);
  float y = Random::Range(-1.0f, 1.0f);
  moveDirection = Vector3(x, y, 0).normalized();
  directionTimer = changeDirectionTime + Random::Range(-1.0f, 1.0f);
}

void Creature::Update() {
  if (!initialized_ || dead_) return;
  if (!UpdateAge()) return;
  UpdateMovement();
  directionTimer -= Time::deltaTime();
  if (directionTimer <= 0) ChooseNewDirection();
  if (!UpdateHunger()) return;
  DecideAction();
}

bool Creature::UpdateAge() {
  float age = Time::time() - birthTime;
  if (lifespan <= age) {
    Log::Info("{0}生物因寿命到期而死亡，存活了{1:.1f}秒", ToString(creatureType), age);
    Die();
    return false;
  }
  return true;
}

float Creature::GroupInfluenceWeight() const {
  float w = 0;
  switch (creatureType) {
    case CreatureType::Yellow:
      w = SkillUnlocked(creatureType, "swarm_intelligence") ? 0.8f : 0.6f;
      break;
    case CreatureType::Green:
      if (currentAttacker.Get())
        w = SkillUnlocked(creatureType, "vigilance_network") ? 0.85f : 0.7f;
      else
        w = 0.4f;
      break;
    case CreatureType::Red:
      if (currentTarget.Get())
        w = SkillUnlocked(creatureType, "coordinated_attack") ? 0.7f : 0.5f;
      else
        w = 0.3f;
      break;
  }
  if (const GroupSteering* g = groupSteering(); g && g->GroupSize() < 3) w *= 0.7f;
  return w;
}

void Creature::GroupSteeredStep(Vector3& direction, float& speed) const {
  const GroupSteering* g = groupSteering();
  if (!g) return;
  Vector3 influence = g->TotalGroupInfluence();
  float w = GroupInfluenceWeight();
  switch (g->CurrentGroupState()) {
    case GroupState::Foraging:
      if (creatureType == CreatureType::Yellow) w = 0.4f;
      break;
    case GroupState::Hunting:
      if (creatureType == CreatureType::Red) {
        w = 0.7f;
        speed *= 1.3f;
      }
      break;
    case GroupState::Fleeing:
      w = 0.8f;
      speed *= 1.5f;
      break;
    default:
      break;
  }
  if (influence.magnitude() > 0.1f) {
    float c = Mathf::Clamp01(w);
    direction = (direction + (influence - direction) * c).normalized();
  }
}

void Creature::UpdateMovement() {
  if (Time::time() < stunEndTime) return;
  Vector3 direction = moveDirection;
  float speed = moveSpeed;
  GroupSteeredStep(direction, speed);
  speed = std::min(speed, 2 * moveSpeed);

  Transform& t = transform();
  Vector3 from = t.position();
  Vector3 to = from + direction * speed * Time::deltaTime();
  Vector2 bounds = WorldArea::HalfExtents(50);
  float r = 0.25f * t.lossyScale().x;
  float lx = std::max(bounds.x - r, 0.5f);
  float ly = std::max(bounds.y - r, 0.5f);
  to.x = Mathf::Clamp(to.x, -lx, lx);
  to.y = Mathf::Clamp(to.y, -ly, ly);
  // Touching a limit turns the creature back, so it never slides along a border.
  if (!(to.x > -lx && to.x < lx)) moveDirection.x = -moveDirection.x;
  if (!(to.y > -ly && to.y < ly)) moveDirection.y = -moveDirection.y;
  t.SetPosition(to);
  ObjectCache::NoteMoved(Vector3::Distance(from, to));

  if (Vector3::Distance(to, startPosition) > wanderRadius)
    moveDirection = (startPosition - to).normalized();
}

bool Creature::UpdateHunger() {
  const EcoEventSource* events = Service<EcoEventSource>::Get();
  float rate = creatureType == CreatureType::Red ? 0.8f : 0.6f;
  if (events)
    if (auto strength = events->ActiveEffectStrength(EcoEventType::Harmony)) rate *= *strength;
  hunger += rate * Time::deltaTime();
  if (hunger > 100) {
    float damage = 3;
    if (events)
      if (auto strength = events->ActiveEffectStrength(EcoEventType::Disease)) damage *= *strength;
    health -= damage * Time::deltaTime();
    if (health <= 0) {
      Die();
      return false;
    }
  }
  return true;
}

void Creature::DecideAction() {
  if (creatureType != CreatureType::Red && currentAttacker.Get() &&
      Time::time() - lastAttackedTime < 5) {
    Flee();
    return;  // a fleeing creature neither feeds nor breeds
  }
  switch (creatureType) {
    case CreatureType::Yellow:
      if (hunger > 30) SeekEgg();
      break;
    case CreatureType::Green:
      if (hunger > 30) SeekFruit();
      break;
    case CreatureType::Red:
      if (hunger > 20 || health < 50) Hunt();
      break;
  }
  if (dead_) return;
  CheckBreeding();
}

void Creature::Die() {
  if (dead_) return;
  dead_ = true;
  Log::Info("{0}生物死亡了！", ToString(creatureType));
  for (const Ref<Creature>& ref : ObjectCache::GetOrCreate()->GetCreatures()) {
    Creature* other = ref.Get();
    if (!other) continue;
    if (other->currentTarget == this) other->currentTarget.Reset();
    if (other->currentAttacker == this) other->currentAttacker.Reset();
  }
  ObjectPool::GetOrCreate()->ReturnCreature(gameObject());
}

void Creature::OnDestroy() {
  // A dead creature left the registry when it died; only a living one that is
  // destroyed outright (a world being cleared) still has to leave it.
  if (dead_) return;
  CreatureManager* registry = CreatureManager::Instance();
  if (registry && !registry->destroyPending()) registry->UnregisterCreature(this);
}

// ---- Actions started by the decision step.
// Hunting, biting and flight, egg and fruit seeking and breeding are not built
// yet. Until they are, a creature that would act keeps to its wandering, so
// hungry creatures starve and every population shrinks.

void Creature::Flee() {}
void Creature::SeekEgg() {}
void Creature::SeekFruit() {}
void Creature::Hunt() {}
void Creature::CheckBreeding() {}

}  // namespace vd
