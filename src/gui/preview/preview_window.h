#pragma once

#include <QImage>
#include <QWidget>

namespace korvel {

// The drawing surface of the preview window: it shows the canvas image that a redraw painted,
// on the dark background until the first one, and reports the primary button's press, motion
// and release in its own pixels.
class PreviewCanvas : public QWidget {
    Q_OBJECT
public:
    explicit PreviewCanvas(QWidget* parent = nullptr);

    void show_image(const QImage& image);
    const QImage& image() const { return image_; }

signals:
    void pressed(QPoint at);
    void dragged(QPoint at);
    void released(QPoint at);
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage image_;
};

// The window "预览 - 首帧": a separate window of the main window, filled by its canvas. Closing
// it destroys it.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* owner);

    QSize canvas_size() const;
    void show_image(const QImage& image);

    PreviewCanvas* canvas;

signals:
    // The window was moved or resized, or its canvas was.
    void configured();
    // The canvas's primary button, in canvas pixels.
    void pressed(QPoint at);
    void dragged(QPoint at);
    void released(QPoint at);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace korvel
