// Which FM77AV key each PC key (TwKey) acts as in DIRECT mode.
#pragma once

#include <array>

#include "keyboard/fm77av_keys.h"
#include "keycodes/tw_keys.h"

class DirectKeyMap {
  public:
    DirectKeyMap();
    Fm77avKey Get(int twKey) const;
    void SetArrowsToCursorKeys();
    void SetArrowsToNumPad2468();
    void ClearArrows();
    void SetZxcSpaces(bool on);

  private:
    std::array<Fm77avKey, TWKEY_NUM_KEYS> map{};
};

// The fixed one-stroke keys of TRANSLATION and RKANA modes: the FM77AV key, or 0.
Fm77avKey SpecialKeyStroke(int twKey);
