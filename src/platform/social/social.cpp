/*
 * Tracks show/hide changes from the start but forwards them only once initialised; init calls
 * onInit even when the layer is unavailable.
 */
#include "platform/social/social.h"

namespace tall {

void SocialLayer::init(InitCallback onInit, HideCallback onHide) {
  onHide_ = std::move(onHide);
  if (available_) initialized_ = true;
  if (onInit) onInit();
}

void SocialLayer::activateApp() {
  if (initialized_) ++activations_;
}

void SocialLayer::setGameShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  if (initialized_ && onHide_) onHide_(shown);
}

}  // namespace tall
