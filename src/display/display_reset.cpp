// The display's global records back to their initial state, for tests that run the intro anew.
#include <cstring>

#include "display/display_state.h"
#include "display/info_bar.h"
#include "display/info_font.h"
#include "display/number_format.h"
#include "embedded/embedded_assets.h"

void resetDisplayState() {
  displayState = DisplayState{};
  infoBar = InfoBar{};
  infoBar.scrollText = reinterpret_cast<const char*>(kScrollText);
  std::memset(ExpandedFont, 0, sizeof ExpandedFont);
  std::memset(DigitBuffer, '0', sizeof DigitBuffer);
}
