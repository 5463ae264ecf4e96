#include "platform/sprite_renderer.h"

#include "platform/engine_context_internal.h"
#include "platform/game_object.h"

namespace vd {
namespace {
std::vector<SpriteRenderer*>& List() { return engine_detail::Ctx().sprites.enabled; }
}  // namespace

const std::vector<SpriteRenderer*>& SpriteRenderer::All() { return List(); }

void SpriteRenderer::Awake() { serial_ = engine_detail::Ctx().sprites.nextSerial++; }

void SpriteRenderer::OnEnable() {
  if (listed_) return;
  listPos_ = static_cast<uint32_t>(List().size());
  List().push_back(this);
  listed_ = true;
}

void SpriteRenderer::OnDisable() {
  if (!listed_) return;
  auto& l = List();
  SpriteRenderer* last = l.back();
  l[listPos_] = last;
  last->listPos_ = listPos_;
  l.pop_back();
  listed_ = false;
}

}  // namespace vd
