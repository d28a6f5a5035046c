#pragma once

#include <QImage>
#include <QWidget>

namespace korvel {

// The drawing surface of the preview window: it shows the canvas image that a redraw painted,
// on the dark background until the first one, and reports the primary button's press, motion
// and release in its own pixels, and the arrow keys while it has the focus: one pixel a press,
// ten with Shift.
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
    // An arrow key: the step, in video pixels.
    void nudged(QPoint by);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage image_;
};

// The window "预览 - 首帧", with the name of the file it shows: a separate window of the main
// window, filled by its canvas. Closing it destroys it.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize USUAL_SIZE{800, 600};
    static constexpr QSize MINIMUM_SIZE{480, 360};

    explicit PreviewWindow(QWidget* owner);

    // Before the first show: in the top right corner of `area` (a screen's free area), at the
    // usual size where the area holds it, else as large as fits with its frame.
    void place_within(const QRect& area);

    QSize canvas_size() const;
    void show_image(const QImage& image);
    // The name of the file shown in the title; "" for none.
    void show_file_name(const QString& name);

    PreviewCanvas* canvas;

signals:
    // The window was moved or resized, or its canvas was.
    void configured();
    // The canvas's primary button, in canvas pixels.
    void pressed(QPoint at);
    void dragged(QPoint at);
    void released(QPoint at);
    void nudged(QPoint by);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace korvel
