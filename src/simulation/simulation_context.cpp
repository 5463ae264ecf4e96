#include "simulation/simulation_context.h"

#include "platform/engine_context.h"

namespace vd {
namespace {

SimulationContext processContext;

}  // namespace

// An address, so set before any code runs.
constinit SimulationContext* SimulationContext::current_ = &processContext;

SimulationContext* SimulationContext::MakeCurrent(SimulationContext* context) {
  SimulationContext* previous = current_;
  current_ = context ? context : &processContext;
  return previous;
}

void ResetSimulationContext() { SimulationContext::Current() = SimulationContext{}; }

void ResetAllState() {
  // Objects see the context while the engine ends them (providers withdraw,
  // hunters leave the tally), so it is cleared only afterwards.
  ResetEngineContext();
  ResetSimulationContext();
}

}  // namespace vd
