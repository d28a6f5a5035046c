#include "gui/preview/preview_window.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

const QColor CANVAS_COLOUR(0x20, 0x20, 0x20);

} // namespace

PreviewCanvas::PreviewCanvas(QWidget* parent) : QWidget(parent) {
    setAccessibleName(u"预览画布"_s);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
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
}

void PreviewCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit pressed(event->position().toPoint());
}

void PreviewCanvas::mouseMoveEvent(QMouseEvent* event) {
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
    setWindowTitle(u"预览 - 首帧"_s);
    resize(800, 600);
    setMinimumSize(480, 360);
    canvas = new PreviewCanvas;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(canvas);
    connect(canvas, &PreviewCanvas::resized, this, &PreviewWindow::configured);
    connect(canvas, &PreviewCanvas::pressed, this, &PreviewWindow::pressed);
    connect(canvas, &PreviewCanvas::dragged, this, &PreviewWindow::dragged);
    connect(canvas, &PreviewCanvas::released, this, &PreviewWindow::released);
}

QSize PreviewWindow::canvas_size() const {
    return canvas->size();
}

void PreviewWindow::show_image(const QImage& image) {
    canvas->show_image(image);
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
