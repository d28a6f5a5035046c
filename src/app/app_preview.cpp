// The preview window, its first-frame cache, and placing the stamp by presets, numbers and drags.
#include "app/app.h"

#include "base/choice_var.h"
#include "gui/preview_window.h"
#include "media/probe.h"
#include "preview/positioning.h"
#include "preview/preview_canvas.h"

#include <QMainWindow>

#include <algorithm>
#include <climits>
#include <exception>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

const QString NO_FILE_TEXT = u"（无文件）"_s;
const QString READING_TEXT = u"正在读取首帧…"_s;
const QString MESSAGE_COLOUR = u"#AAAAAA"_s;

// Where a press grabs the stamp: any pixel the preview shows of it, pixelation included.
QRect hit_box(const PlacedStamp& placed) {
    // For example, a shown box from (8, 8) to (111, 31) around an output box from (10, 10) to
    // (109, 29) gives the larger one, so a press at (9, 9) still takes hold.
    return placed.shown_box.united(placed.output_box);
}

} // namespace

// An existing window is shown again instead of being replaced, so its signals are connected once
// per window and a press is not handled twice.
void App::open_preview() {
    if (preview_win_) {
        preview_win_->show();
        preview_win_->raise();
        preview_win_->activateWindow();
        update_preview();
        return;
    }
    auto* window = new PreviewWindow(root_);
    preview_win_ = window;
    // A resize or move redraws once it has ended.
    QObject::connect(window, &PreviewWindow::configured, &guard_, [this] { deb_preview_.call(); });
    QObject::connect(window->canvas, &PreviewCanvas::resized, &guard_,
                     [this] { deb_preview_.call(); });
    QObject::connect(window->canvas, &PreviewCanvas::pressed, &guard_,
                     [this](QPoint at) { pv_down(at); });
    QObject::connect(window->canvas, &PreviewCanvas::dragged, &guard_,
                     [this](QPoint at) { pv_drag(at); });
    QObject::connect(window->canvas, &PreviewCanvas::released, &guard_,
                     [this](QPoint at) { pv_up(at); });
    window->show();
    update_preview();
}

// The font is made at the first redraw and kept for the later ones.
const Font& App::canvas_text_font() {
    if (!canvas_font_)
        canvas_font_.emplace(canvas_font());
    return *canvas_font_;
}

// Draws one of three things: the no-file message, the reading message, or the rendered frame with
// the stamp. It does not wait for a frame: ensure_preview_base starts the reading, and
// take_first_frame calls back here when it is done. The redraw counter rises even without a
// window.
void App::update_preview() {
    ++preview_redraws_;
    if (!preview_win_)
        return;
    PreviewCanvas* canvas = preview_win_->canvas;
    const QSize size = canvas->size();
    const Font& font = canvas_text_font();
    if (files_.isEmpty()) {
        canvas->show_image(paint_canvas_message(size, NO_FILE_TEXT, MESSAGE_COLOUR, font));
        return;
    }
    bool reading = false;
    const PreviewOutcome outcome = render_output_preview_canvas(
        preview_renderer_, stamp_painter_,
        [&] {
            // An empty frame means that the reading is still under way. A failed reading leaves by
            // exception instead, so the flag stays false and the reading message is not shown for
            // it.
            std::optional<QImage> frame = ensure_preview_base();
            reading = !frame;
            return frame;
        },
        [this] { return read_preview_stamp(settings_.snapshot()); }, fonts_.all, size, font);
    if (reading) {
        canvas->show_image(paint_canvas_message(size, READING_TEXT, MESSAGE_COLOUR, font));
        return;
    }
    // Kept for pv_down and pv_drag, which turn canvas points into video points with it. A redraw
    // without a mapping leaves the last one in force.
    if (outcome.mapping)
        last_disp_ = *outcome.mapping;
    canvas->show_image(outcome.canvas);
}

// Raising the ticket also outdates a reading under way: if it was asked for with ticket 3 and the
// ticket is now 4, take_first_frame does not store its result, even for the same file.
void App::invalidate_preview_cache() {
    preview_base_img_.reset();
    preview_base_src_.reset();
    frame_failure_.reset();
    ++preview_ticket_;
}

// Returns the first file's frame if it is cached; otherwise asks for a reading and returns nothing
// until the result has come. A failed reading is thrown as PreviewError.
std::optional<QImage> App::ensure_preview_base() {
    if (files_.isEmpty()) {
        preview_base_img_.reset();
        preview_base_src_.reset();
        return std::nullopt;
    }
    const QString& source = files_.first();
    // The path is compared because remove_selected changes the list without clearing the cache:
    // removing a later file keeps the frame, removing the first one leads to a new reading.
    if (preview_base_img_ && preview_base_src_ == source)
        return preview_base_img_;
    if (frame_failure_ && frame_failure_->video == source &&
        frame_failure_->ticket == preview_ticket_) {
        // The text is copied before the reset destroys it. Forgetting the failure means it is
        // thrown once; the next redraw asks for a new reading.
        const QString error = frame_failure_->error;
        frame_failure_.reset();
        throw PreviewError(error.toStdString());
    }
    // While a reading for the same file and ticket is under way no second one is requested, so
    // five redraws during the wait still make one request.
    if (!frame_reading_ || frame_reading_->video != source ||
        frame_reading_->ticket != preview_ticket_) {
        if (!frame_reader_)
            frame_reader_ = std::make_unique<FirstFrameReader>(
                frame_read_, [this](FirstFrameReader::Result result) {
                    // The result is taken on the interface thread; after App has gone it is
                    // dropped with the context.
                    QMetaObject::invokeMethod(
                        &guard_, [this, result = std::move(result)] { take_first_frame(result); },
                        Qt::QueuedConnection);
                });
        frame_reading_ = FrameWork{source, preview_ticket_, {}};
        ++frame_reads_;
        frame_reader_->request(tools_.ffmpeg, source, preview_ticket_);
    }
    return std::nullopt;
}

void App::take_first_frame(const FirstFrameReader::Result& result) {
    if (!frame_reading_ || frame_reading_->video != result.video ||
        frame_reading_->ticket != result.ticket)
        return; // a later reading was asked for meanwhile
    // Cleared before the next check, so that even a result that is not kept leaves the way open
    // for a new request.
    frame_reading_.reset();
    // A file that is no longer first, or a list changed since, needs another reading; the
    // redraw that the change scheduled asks for it.
    if (files_.isEmpty() || files_.first() != result.video || result.ticket != preview_ticket_)
        return;
    if (result.error.isEmpty()) {
        preview_base_img_ = result.frame;
        preview_base_src_ = result.video;
    } else {
        // Held only until a redraw throws it from ensure_preview_base, normally the one just
        // below.
        frame_failure_ = FrameWork{result.video, result.ticket, result.error};
    }
    update_preview();
}

// Probes the file again at each call and gives an empty pair when the list is empty. Either number
// may be absent after a probe.
std::pair<std::optional<int>, std::optional<int>> App::first_video_size() const {
    if (files_.isEmpty())
        return {};
    const ProbeInfo info = probe_media(tools_.ffprobe, files_.first());
    return {info.width, info.height};
}

// ---- The stamp's position ----

void App::on_pos_preset_change() {
    // The size comes from the probe and not from the cached frame, so a preset also works while
    // the preview is closed or its frame is still being read.
    const auto [width, height] = first_video_size();
    if (!width || !height || *width == 0 || *height == 0)
        return;
    const QSize video(*width, *height);
    try {
        PreviewStamp stamp = read_preview_stamp(settings_.snapshot());
        // A label that is none of the presets keeps the place, as the custom one does.
        const PositionPreset preset =
            ChoiceVar<PositionPreset>(settings_.pos_time).value_or(PositionPreset::Custom);
        // The box as the output draws the stamp at a place; a stamp that shows nothing
        // counts as a pixel there.
        const auto box_at = [&](QPoint at) {
            // Each trial place overwrites the stamp captured by reference, so after the first call
            // the stamp no longer holds the position from the settings.
            stamp.style.x_px = at.x();
            stamp.style.y_px = at.y();
            try {
                const QRect drawn =
                    stamp_painter_.place(stamp, video, fonts_.all, local_now()).output_box;
                if (!drawn.isEmpty())
                    return drawn;
            } catch (const AssRenderError&) {
            } catch (const ImageSizeError&) {
            }
            return QRect(at, QSize(1, 1));
        };
        // The current position is copied into the argument before box_at can change the stamp.
        // Clamping comes before the cast so that the value fits an int: -5 becomes 0, and
        // 3000000000 becomes 2147483647.
        const QPoint at =
            place_by_preset(preset, video,
                            {static_cast<int>(std::clamp<long long>(stamp.style.x_px, 0, INT_MAX)),
                             static_cast<int>(std::clamp<long long>(stamp.style.y_px, 0, INT_MAX))},
                            box_at);
        // Written only once the place is known, so an exception above leaves the old position
        // standing.
        settings_.var_time_x.set(QString::number(at.x()));
        settings_.var_time_y.set(QString::number(at.y()));
    } catch (const std::exception&) {
        return; // a setting that cannot be read ends the command, silently
    }
    update_preview();
}

// A position entered as numbers no longer follows a preset, so the label changes to the custom one
// before the redraw.
void App::on_pos_spin_time() {
    ChoiceVar<PositionPreset>(settings_.pos_time).set(PositionPreset::Custom);
    update_preview();
}

// Works only with the cached frame of the current first file and, unlike ensure_preview_base, does
// not start a reading. The stamp is placed at the frame's full size, so the boxes are in video
// pixels, not canvas pixels. Unreadable settings and an empty box both give nothing.
std::optional<PlacedStamp> App::placed_stamp() {
    if (!preview_base_img_ || files_.isEmpty() || preview_base_src_ != files_.first())
        return std::nullopt;
    try {
        const PreviewStamp stamp = read_preview_stamp(settings_.snapshot());
        PlacedStamp placed =
            stamp_painter_.place(stamp, preview_base_img_->size(), fonts_.all, local_now());
        if (placed.output_box.isEmpty())
            return std::nullopt;
        return placed;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<QRect> App::current_text_bbox() {
    const std::optional<PlacedStamp> placed = placed_stamp();
    if (!placed)
        return std::nullopt;
    return hit_box(*placed);
}

void App::pv_down(QPoint canvas_point) {
    if (!preview_win_)
        return;
    const QPoint at = pointer_to_video(last_disp_, canvas_point);
    const std::optional<PlacedStamp> placed = placed_stamp();
    if (!placed || !hits_box(hit_box(*placed), at))
        return;
    dragging_ts_ = true;
    // The press is tested against the wider hit box, but the offset is taken from the output box:
    // with its corner at (100, 50), a press at (130, 60) gives (30, 10).
    drag_offset_ = at - placed->output_box.topLeft();
}

void App::pv_drag(QPoint canvas_point) {
    if (!dragging_ts_)
        return;
    // Placed anew at each move, since the previous move has changed the position in the settings.
    const std::optional<PlacedStamp> placed = placed_stamp();
    if (!placed)
        return;
    try {
        const QPoint current(static_cast<int>(settings_.var_time_x.get_int()),
                             static_cast<int>(settings_.var_time_y.get_int()));
        const QPoint to = drag_position(pointer_to_video(last_disp_, canvas_point), drag_offset_,
                                        placed->output_box, current, last_disp_);
        settings_.var_time_x.set(QString::number(to.x()));
        settings_.var_time_y.set(QString::number(to.y()));
    } catch (const SettingReadError&) {
        return;
    }
    // Reached only when both numbers could be read, so a drag that moves nothing for that reason
    // keeps its preset label.
    ChoiceVar<PositionPreset>(settings_.pos_time).set(PositionPreset::Custom);
    // Pointer moves come in quick succession, so the redraw is requested here and not done
    // directly for each one.
    deb_preview_fast_.call();
}

// The position is already in the settings from the last pv_drag, so only the flag is cleared; the
// offset is set again by the next press that hits the stamp.
void App::pv_up(QPoint /*canvas_point*/) {
    dragging_ts_ = false;
}

} // namespace korvel
