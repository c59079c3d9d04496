// The keys that still reach the key queue while the left Alt is held (window/ only).
#pragma once

// On Windows a key pressed while Alt is held (without Ctrl) is a system key, and only these
// are kept from the system's menu handling and queued; the rest are the system's (Alt+F4
// closes the window, Alt+Space opens its menu, Alt+Tab switches programs). F10 is always kept.
bool TwKeptFromTheSystemWithAlt(int twKey);
