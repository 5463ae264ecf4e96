// InWorldScreens: what a world visit builds of the screens layer, on one
// long-lived object of the main scene.
//
// It answers the world lifecycle's questions: the HUD (a new "GameUI" with
// its GameUI component), the start-world dialog of a new world (a new
// "WorldSettingsPanel" carrying the lifecycle's two callbacks) and the
// in-world managers, each made when missing, from one list in the order a
// world start makes them: the creature registry, the info panel, the
// creature selector, the missions (with their panel), the random events
// (with their banner and status bar), the touch gestures, the toasts, the
// first-visit guide, the world shop and the population skills. A run nobody sits at
// (start numbers on the command line) is not asked for the dialog: the
// world manager starts it at once.
// It also keeps the DNA manager ("DNAManager", made on the first restore and
// kept for every later visit) in step with the world record.
#pragma once

#include "platform/component.h"
#include "worlds/world_services.h"

namespace vd {

class InWorldScreens : public Component,
                       public WorldHudFactory,
                       public StartWorldDialog,
                       public InWorldManagerFactory,
                       public WorldDnaStore {
 public:
  void Awake() override;
  void OnDestroy() override;

  void CreateHud() override;
  void Show(StartCallback onStart, std::function<void()> onCancel) override;
  void CreateMissingManagers() override;
  bool ReadDna(float& dna, PerSpecies<SpeciesLevels>& levels) const override;
  void RestoreDna(float dna, const PerSpecies<SpeciesLevels>& levels) override;

  // Makes the provider on its own object "InWorldScreens", kept across scenes.
  static InWorldScreens* CreateInScene();
};

}  // namespace vd
