#include "simulation/simulation_context.h"

#include "platform/engine.h"
#include "platform/input.h"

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
  Engine::Reset();
  // Presses, touches and the text field still queued from the last test or
  // run; the backend's text-input binding stays.
  Input::Reset();
  ResetSimulationContext();
}

}  // namespace vd
