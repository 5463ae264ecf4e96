// Tree: the component that marks a tree object and holds its fruit count.
//
// The tree snapshot of the ObjectCache lists these. What a tree holds is
// here; growing fruit over time is not built yet, so for now a tree bears
// none and `currentFruits` changes only through ConsumeFruit.
#pragma once

#include <cstdint>

#include "platform/component.h"

namespace vd {

class Tree : public Component {
 public:
  float fruitGrowTime = 5;
  int32_t maxFruits = 8;
  float currentGrowTime = 0;
  int32_t currentFruits = 0;

  // One fruit of this tree was eaten.
  void ConsumeFruit() {
    if (currentFruits > 0) --currentFruits;
  }
};

}  // namespace vd
