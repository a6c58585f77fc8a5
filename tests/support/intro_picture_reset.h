// Brings the intro's converted pictures, colour tables, relief maps and flare records back to
// their initial state (all zero, trail records at their starting path entries).
#pragma once

void resetIntroPictures();
