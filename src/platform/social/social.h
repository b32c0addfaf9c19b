// The social layer: a local stand-in for a social network's SDK with the calls the game makes
// (initialise with two callbacks, is-initialised, app activation) and the host's show/hide signal.
#pragma once

#include <functional>

namespace tall {

class SocialLayer {
 public:
  using InitCallback = std::function<void()>;
  // Told whether the game is shown (true) or hidden (false).
  using HideCallback = std::function<void(bool isGameShown)>;

  bool isInitialized() const { return initialized_; }
  // Initialises (at once, when the layer is available) and then calls `onInit`, which asks
  // isInitialized() whether it worked. `onHide` hears every later show/hide change. A second
  // initialise replaces both callbacks.
  void init(InitCallback onInit, HideCallback onHide);
  // Reports an app activation; counted, as a real SDK would send it.
  void activateApp();
  int activations() const { return activations_; }

  // The host's signal: the window lost its focus or was iconified, the page became hidden
  // (false), or the game is back (true). Changes only reach the hide callback once initialised.
  void setGameShown(bool shown);
  bool gameShown() const { return shown_; }

  // A layer that is unavailable (no network SDK on this device) fails every initialise.
  void setAvailable(bool available) { available_ = available; }

 private:
  bool available_ = true;
  bool initialized_ = false;
  bool shown_ = true;
  int activations_ = 0;
  HideCallback onHide_;
};

}  // namespace tall
