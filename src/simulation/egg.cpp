#include "simulation/egg.h"

#include <cmath>

#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/geometry_creator.h"
#include "simulation/object_pool.h"
#include "simulation/simulation_services.h"

namespace vd {

void Egg::OnEnable() {
  // A pooled egg comes back with its old timer and the tilt of its last wiggle, so both are reset.
  hatchTimer = 0;
  transform().SetLocalRotation(0);
  hatchTime = Random::Range(kMinHatchTime, kMaxHatchTime);
}

void Egg::Start() {
  hatchTime = Random::Range(kMinHatchTime, kMaxHatchTime);
}

void Egg::Update() {
  // Eggs updated after the last death in the same frame would otherwise
  // hatch into a world that has just been declared extinct.
  if (const CreatureManager* registry = CreatureManager::Instance();
      registry && registry->isGameOver())
    return;
  if (Time::deltaTime() <= 0) return;  // no hatching on a frozen clock
  hatchTimer += Time::deltaTime();
  // With a hatchTime of 10 the wiggle begins after 7 seconds. The angle follows the global clock,
  // so wiggling eggs swing in step.
  if (hatchTimer > kWiggleStart * hatchTime)
    transform().SetRotation(std::sin(Time::time() * kWiggleSpeed) * kWiggleAmount);
  if (hatchTimer >= hatchTime) Hatch();
}

void Egg::Hatch() {
  GameObject* hatchling = GeometryCreator::CreateCreature(eggType, transform().position());
  Log::Info("{0} 蛋孵化了！", ToString(eggType));
  if (const Creature* c = hatchling->GetComponent<Creature>())
    LifeEvents::EggHatched(*gameObject(), *c);
  ObjectPool::GetOrCreate()->ReturnEgg(gameObject());
}

}  // namespace vd
