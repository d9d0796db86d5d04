/*
 * Gives the single default-valued Skin, built on first call, then shared.
 */
#include "platform/kit/skin.h"

namespace kit {

const Skin& DefaultSkin() {
  static const Skin skin;
  return skin;
}

}  // namespace kit
