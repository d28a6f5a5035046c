#pragma once

#include "presets/last_settings.h"

#include <QRect>
#include <QSize>

#include <optional>

class QMainWindow;

namespace korvel {

// What the window system adds around the window: the title bar and the borders.
inline constexpr QSize WINDOW_FRAME_PX{16, 40};

// The window opens at `wanted`, the size that shows everything, or as large as the screen area
// allows (the primary screen's without one), centred on it; the settings scroll then, the run
// buttons and the progress stay in view.
void fit_window_to_screen(QMainWindow* window, QSize wanted,
                          const std::optional<QRect>& screen_area);

// The remembered place comes back only where it fits on a screen as it is now (a second screen
// may be gone, the resolution lower); else the window fits itself to the screen.
void place_window(QMainWindow* window, QSize wanted, const std::optional<QRect>& screen_area,
                  const std::optional<WindowPlace>& place);

} // namespace korvel
