/*
 * Gives the window its opening size and position: the remembered place if one screen can hold it,
 * else a centred fit. Both paths allow for the frame, since resize() sets the size without it.
 */
#include "gui/window_place.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

#include <algorithm>

namespace korvel {

void fit_window_to_screen(QMainWindow* window, QSize wanted,
                          const std::optional<QRect>& screen_area) {
    QRect area = screen_area.value_or(QRect());
    if (const QScreen* screen = QGuiApplication::primaryScreen(); !screen_area && screen)
        area = screen->availableGeometry();
    if (area.isEmpty()) {
        window->resize(wanted);
        return;
    }
    // The minimum is applied last and wins over the room; the spare is then cut to 0 and the
    // window starts at the area's corner. An area of 1920x1040 leaves room for 1904x1000, so a
    // window of 1200x800 has 704x200 to spare and moves in by 352,100.
    const QSize room = area.size() - WINDOW_FRAME_PX;
    const QSize size = wanted.boundedTo(room).expandedTo(window->minimumSizeHint());
    window->resize(size);
    const QSize spare = (room - size).expandedTo({0, 0});
    window->move(area.topLeft() + QPoint(spare.width() / 2, spare.height() / 2));
}

void place_window(QMainWindow* window, QSize wanted, const std::optional<QRect>& screen_area,
                  const std::optional<WindowPlace>& place) {
    QList<QRect> areas;
    if (screen_area)
        areas << *screen_area;
    else
        for (const QScreen* screen : QGuiApplication::screens())
            areas << screen->availableGeometry();
    // A single screen must hold the whole frame; a place spread over two does not count.
    const auto fits = [&](const QRect& frame) {
        return std::ranges::any_of(areas, [&](const QRect& area) { return area.contains(frame); });
    };
    if (place &&
        fits(QRect(place->place.topLeft(),
                   place->place.size().expandedTo(window->minimumSizeHint()) + WINDOW_FRAME_PX))) {
        window->resize(place->place.size().expandedTo(window->minimumSizeHint()));
        window->move(place->place.topLeft());
    } else {
        fit_window_to_screen(window, wanted, screen_area);
    }
    // Set after the normal size and place, so that leaving the maximized state returns to them.
    if (place && place->maximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

} // namespace korvel
