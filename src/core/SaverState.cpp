// The process-wide saver state.
#include "core/SaverState.h"

namespace morvel {

namespace {
// Holds the one saver state, built on first use; ResetState assigns a fresh one into it, so
// references from State() stay valid.
SaverState& Instance() {
  static SaverState state;
  return state;
}
const std::string kNoPath;
}  // namespace

const std::string& SaverState::ProgramPath() const { return Arguments.empty() ? kNoPath : Arguments[0]; }

SaverState& State() { return Instance(); }

void ResetState() { Instance() = SaverState(); }

}  // namespace morvel
