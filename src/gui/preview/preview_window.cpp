/*
 * Shows the painted canvas in its own window and turns raw input into signals. The canvas paints
 * the last image it was given and reports presses, drags, releases and arrow steps, which the
 * window passes on unchanged, so a listener connects to the window alone. Moves of the window and
 * resizes of either come out as one signal, configured, on which a listener can repaint for the
 * new size. The stamp's position is not kept here.
 */
#include "gui/preview/preview_window.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

const QColor CANVAS_COLOUR(0x20, 0x20, 0x20);
// The frame that tells the arrow keys move the stamp now.
const QColor FOCUS_COLOUR(0x3D, 0x8E, 0xE0);
const QString TITLE = u"预览 - 首帧"_s;
constexpr int LARGE_STEP_PX = 10;

} // namespace

PreviewCanvas::PreviewCanvas(QWidget* parent) : QWidget(parent) {
    setAccessibleName(u"预览画布"_s);
    // Qt does not clear the background with this set, so paintEvent has to cover the whole widget;
    // its fillRect does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(u"拖动时间戳，或按方向键移动 1 像素（按住 Shift 移动 10 像素）"_s);
    setMinimumSize(1, 1);
}

void PreviewCanvas::show_image(const QImage& image) {
    image_ = image;
    update();
}

void PreviewCanvas::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), CANVAS_COLOUR);
    if (!image_.isNull())
        painter.drawImage(QPoint(0, 0), image_);
    if (hasFocus()) {
        painter.setPen(FOCUS_COLOUR);
        // A one-pixel outline reaches one pixel past the rectangle's size: on an 800 x 600 canvas,
        // 799 x 599 paints columns 0 to 799.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void PreviewCanvas::keyPressEvent(QKeyEvent* event) {
    const int step = event->modifiers().testFlag(Qt::ShiftModifier) ? LARGE_STEP_PX : 1;
    QPoint by;
    switch (event->key()) {
    case Qt::Key_Left:
        by = {-step, 0};
        break;
    case Qt::Key_Right:
        by = {step, 0};
        break;
    case Qt::Key_Up:
        by = {0, -step};
        break;
    case Qt::Key_Down:
        by = {0, step};
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    emit nudged(by);
}

void PreviewCanvas::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void PreviewCanvas::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void PreviewCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit pressed(event->position().toPoint());
}

void PreviewCanvas::mouseMoveEvent(QMouseEvent* event) {
    // A move event has no button of its own, so the held buttons are tested here.
    if (event->buttons() & Qt::LeftButton)
        emit dragged(event->position().toPoint());
}

void PreviewCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit released(event->position().toPoint());
}

void PreviewCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit resized();
}

PreviewWindow::PreviewWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(TITLE);
    resize(USUAL_SIZE);
    setMinimumSize(MINIMUM_SIZE);
    canvas = new PreviewCanvas;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the canvas a child of the window, which then destroys it.
    layout->addWidget(canvas);
    connect(canvas, &PreviewCanvas::resized, this, &PreviewWindow::configured);
    connect(canvas, &PreviewCanvas::pressed, this, &PreviewWindow::pressed);
    connect(canvas, &PreviewCanvas::dragged, this, &PreviewWindow::dragged);
    connect(canvas, &PreviewCanvas::released, this, &PreviewWindow::released);
    connect(canvas, &PreviewCanvas::nudged, this, &PreviewWindow::nudged);
}

void PreviewWindow::place_within(const QRect& area) {
    // What a title bar and borders usually take; the frame is not known before the first show.
    constexpr QSize FRAME(16, 40);
    const QSize room = (area.size() - FRAME).expandedTo(QSize(1, 1));
    // Smaller than usual only on a screen too small for the usual size (a scaled laptop screen).
    const bool usual_fits =
        USUAL_SIZE.width() <= area.width() && USUAL_SIZE.height() <= area.height();
    // The minimum comes down first, or it would hold the resize above the room: an area of 400 x
    // 300 leaves 384 x 260.
    setMinimumSize(MINIMUM_SIZE.boundedTo(room));
    resize(usual_fits ? USUAL_SIZE : USUAL_SIZE.boundedTo(room));
    // In an area of 1920 x 1040 at (0, 0) the window goes to x = 1920 - 800 - 16 = 1104; in one
    // 800 wide the sum would be -16, so the area's left edge is taken.
    move(std::max(area.x(), area.x() + area.width() - width() - FRAME.width()), area.y());
}

QSize PreviewWindow::canvas_size() const {
    return canvas->size();
}

void PreviewWindow::show_image(const QImage& image) {
    canvas->show_image(image);
}

void PreviewWindow::show_file_name(const QString& name) {
    // Both arguments are put in at once, so a %1 or %2 in a file name stays as it is.
    setWindowTitle(name.isEmpty() ? TITLE : u"%1 - %2"_s.arg(TITLE, name));
}

void PreviewWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    emit configured();
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit configured();
}

} // namespace korvel
