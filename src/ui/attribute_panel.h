// The attribute panel "AttributePanel" ("生物属性加点"): one row per species
// with a button for each of its four attribute levels, on the HUD canvas.
//
// Built on the first toggle and kept on the DNA manager (it goes with the HUD
// canvas when the world is left, and is built again on the next toggle). A
// press buys one level through the DNA manager and refreshes every button
// and the DNA line in the same frame, whatever the outcome; an unchanged
// label is not assigned again.
#pragma once

#include <string>

#include "simulation/game_enums.h"

namespace vd {

class DNAManager;

namespace AttributePanel {

// The HUD's "属性加点": builds the panel shown, or flips it; shown again,
// its texts are current at once.
void Toggle(DNAManager& dna);
// The three lines on a button: name, level, price.
std::string ButtonText(int attributeIndex, int level);
// "{attribute label}Button_{species}_{index}", as the refresh finds it.
std::string ButtonName(CreatureType type, int attributeIndex);
void Refresh(DNAManager& dna);

}  // namespace AttributePanel
}  // namespace vd
