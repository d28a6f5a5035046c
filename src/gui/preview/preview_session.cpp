#include "gui/preview/preview_session.h"

#include "base/choice_var.h"
#include "base/file_system.h"
#include "base/settings.h"
#include "fonts/font_family.h"
#include "gui/input_list_model.h"
#include "gui/preview/preview_window.h"
#include "gui/probe_memo.h"
#include "input/file_names.h"
#include "media/probe.h"
#include "preview/drag.h"
#include "preview/preview_canvas.h"
#include "render/positioning.h"
#include "render/stamp_placer.h"

#include <QFileInfo>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <exception>
#include <functional>

using namespace Qt::StringLiterals;

namespace korvel {

namespace {

// The start as the preview reads it back: to the second, or to the microsecond when it has a
// fraction, which a format with %f shows on the first frame.
QString start_field_text(const Instant& start) {
    if (start.microsecond == 0)
        return instant_seconds_text(start);
    return instant_seconds_text(start) + u'.' + u"%1"_s.arg(start.microsecond, 6, 10, QChar(u'0'));
}

const QString NO_FILE_TEXT = u"（无文件）"_s;
const QString READING_TEXT = u"正在读取首帧…"_s;
const QString MESSAGE_COLOUR = u"#AAAAAA"_s;

// Where a press grabs the stamp: any pixel the preview shows of it, pixelation included.
QRect hit_box(const PlacedStamp& placed) {
    return placed.shown_box.united(placed.output_box);
}

// Positions refer to this picture while there is no file: the size a run assumes for a video
// whose size it cannot read.
const QSize NO_FILE_PICTURE(1920, 1080);

// Writes only a change, so that the listeners hear of real changes alone.
bool set_if_changed(SettingVar& var, long long value) {
    const QString text = QString::number(value);
    if (var.text() == text)
        return false;
    var.set(text);
    return true;
}

// A name that is not UTF-8 is probed and read through a link in a private folder, as a run
// opens it.
std::optional<QSize> probed_size(const QString& ffprobe, const QString& video, const ProbeFn& probe,
                                 ProbeMemo* memo) {
    ProbeInfo info;
    try {
        const OpenablePath openable(video);
        const auto probe_now = [&] {
            return probe ? probe(ffprobe, openable.path()) : probe_media(ffprobe, openable.path());
        };
        info = memo ? *memo->get(video, probe_now) : probe_now();
    } catch (const FileError&) {
        return std::nullopt;
    }
    if (!info.width || !info.height)
        return std::nullopt;
    return QSize(*info.width, *info.height);
}

FrameReadFn openable_reading(FrameReadFn read) {
    return [read = std::move(read)](const QString& ffmpeg, const QString& video,
                                    const std::function<bool()>& stop) {
        const OpenablePath openable(video);
        return read(ffmpeg, openable.path(), stop);
    };
}

} // namespace

PreviewSession::PreviewSession(QWidget* owner, Settings& settings, const InputListModel& inputs,
                               PreviewServices services)
    : owner_(owner), settings_(settings), inputs_(inputs), services_(std::move(services)),
      deb_preview_(350, [this] { update_preview(); }),
      deb_preview_fast_(33, [this] { update_preview(); }), stamp_painter_(font_family_name) {
    // An addition opens the preview; any change of the list redraws it.
    connect(&inputs_, &InputListModel::added, this, [this] {
        // The ticket has to rise before open_preview, whose redraw requests a frame at once;
        // raised afterwards, it would make that reading stale.
        invalidate_preview_cache();
        if (!inputs_.entries().isEmpty() && !preview_open())
            open_preview();
        deb_preview_.call();
    });
    connect(&inputs_, &InputListModel::cleared, this, [this] {
        invalidate_preview_cache();
        deb_preview_.call();
    });
    connect(&inputs_, &InputListModel::rows_removed, this, [this] { deb_preview_.call(); });
    // X and Y show the preset's place from the start.
    sync_position();
}

PreviewSession::~PreviewSession() {
    // The reader's callback uses this session, so the reader goes before anything else is torn
    // down. The window is a child of the owner widget and would not go with the session; once it
    // has been closed, the guarded pointer is null and the delete does nothing.
    frame_reader_.reset();
    delete preview_win_.data();
}

void PreviewSession::open_preview() {
    if (preview_win_) {
        preview_win_->show();
        preview_win_->raise();
        preview_win_->activateWindow();
        update_preview();
        return;
    }
    auto* window = new PreviewWindow(owner_);
    // The guarded pointer turns null when the window is closed and destroyed, so the next call
    // builds and connects a new one.
    preview_win_ = window;
    // A resize or move redraws once it has ended.
    connect(window, &PreviewWindow::configured, this, [this] { deb_preview_.call(); });
    connect(window, &PreviewWindow::pressed, this, &PreviewSession::pv_down);
    connect(window, &PreviewWindow::dragged, this, &PreviewSession::pv_drag);
    connect(window, &PreviewWindow::released, this, &PreviewSession::pv_up);
    connect(window, &PreviewWindow::nudged, this, &PreviewSession::nudge);
    connect(this, &PreviewSession::canvas_painted, window, &PreviewWindow::show_image);
    // Beside the main window on its screen rather than wherever the system puts it, which on a
    // small screen may be partly off it.
    if (const QScreen* screen = owner_ ? owner_->screen() : nullptr)
        window->place_within(screen->availableGeometry());
    window->show();
    update_preview();
}

const Font& PreviewSession::canvas_text_font() {
    if (!canvas_font_)
        canvas_font_.emplace(canvas_font());
    return *canvas_font_;
}

void PreviewSession::update_preview() {
    ++preview_redraws_;
    // This comes before the window test so that X, Y and the reference size follow the video even
    // while no preview is open.
    sync_position();
    if (!preview_win_)
        return;
    const QSize size = preview_win_->canvas_size();
    const Font& font = canvas_text_font();
    const QString shown = shown_file();
    preview_win_->show_file_name(shown.isEmpty() ? QString()
                                                 : QFileInfo(display_path(shown)).fileName());
    if (shown.isEmpty()) {
        emit canvas_painted(paint_canvas_message(size, NO_FILE_TEXT, MESSAGE_COLOUR, font));
        return;
    }
    // Tells a frame still being read from a failed one: ensure_preview_base returns none in the
    // first case and throws in the second, which leaves this false.
    bool reading = false;
    std::optional<QSize> video;
    // The frame callback notes the picture's size for the stamp callback, so that a custom place
    // is fitted to the frame really drawn; without a frame the stamp is taken as the settings give
    // it.
    const PreviewOutcome outcome = render_output_preview_canvas(
        preview_renderer_, stamp_painter_,
        [&] {
            std::optional<QImage> frame = ensure_preview_base();
            reading = !frame;
            if (frame)
                video = frame->size();
            return frame;
        },
        [&] { return video ? stamp_as_run_places_it(*video) : shown_stamp(); }, services_.fonts(),
        size, font);
    if (reading) {
        emit canvas_painted(paint_canvas_message(size, READING_TEXT, MESSAGE_COLOUR, font));
        return;
    }
    if (outcome.mapping)
        last_disp_ = *outcome.mapping;
    emit canvas_painted(outcome.canvas);
}

void PreviewSession::invalidate_preview_cache() {
    frames_.clear();
    frame_failure_.reset();
    // A reading under way is not stopped here: its result carries the old ticket and is dropped on
    // arrival, and request_frame no longer takes it for the one wanted.
    ++preview_ticket_;
}

QString PreviewSession::shown_file() const {
    const QStringList& files = inputs_.entries();
    if (files.isEmpty())
        return {};
    return !chosen_.isEmpty() && files.contains(chosen_) ? chosen_ : files.first();
}

void PreviewSession::choose_file(const QString& video) {
    if (video == chosen_)
        return;
    const QString before = shown_file();
    chosen_ = video;
    if (shown_file() != before)
        update_preview();
}

std::optional<QImage> PreviewSession::ensure_preview_base() {
    const QString source = shown_file();
    if (source.isEmpty())
        return std::nullopt;
    if (const FrameCache::Entry* cached = frames_.use(source); cached && cached->frame)
        return cached->frame;
    // The redraw that follows a failure ends here with the error. Without this stop it would
    // request the same reading again, and a file that cannot be read would be tried in an endless
    // loop.
    if (frame_failure_ && frame_failure_->video == source &&
        frame_failure_->ticket == preview_ticket_) {
        const QString error = frame_failure_->error;
        frame_failure_.reset();
        throw PreviewError(error.toStdString());
    }
    request_frame(source);
    return std::nullopt;
}

void PreviewSession::request_frame(const QString& source) {
    if (frame_reading_ && frame_reading_->video == source &&
        frame_reading_->ticket == preview_ticket_)
        return;
    if (!frame_reader_)
        frame_reader_ = std::make_unique<FirstFrameReader>(
            openable_reading(services_.read_frame),
            [this](FirstFrameReader::Result result) {
                // The result is taken on the interface thread; after the session has gone it
                // is dropped with the context.
                QMetaObject::invokeMethod(
                    this, [this, result = std::move(result)] { take_first_frame(result); },
                    Qt::QueuedConnection);
            },
            [ffprobe = services_.tools.ffprobe, probe = services_.probe, memo = services_.probes](
                const QString& video) { return probed_size(ffprobe, video, probe, memo.get()); });
    frame_reading_ = FrameWork{source, preview_ticket_, {}};
    ++frame_reads_;
    frame_reader_->request(services_.tools.ffmpeg, source, preview_ticket_);
}

void PreviewSession::take_first_frame(const FirstFrameReader::Result& result) {
    // Worked out before the ticket test, so that a stale result still ends the reading it belongs
    // to and frame_reading() does not stay true.
    const bool awaited = frame_reading_ && frame_reading_->video == result.video &&
                         frame_reading_->ticket == result.ticket;
    if (awaited)
        frame_reading_.reset();
    // A list changed since needs another reading; the redraw that the change scheduled asks
    // for it.
    if (result.ticket != preview_ticket_ || !inputs_.entries().contains(result.video))
        return;
    if (result.error.isEmpty()) {
        frames_.put({result.video, result.frame, result.video_size});
    } else if (awaited) {
        // The size is kept even without a frame, so a position can still be settled for a video
        // whose picture cannot be read. The failure waits for ensure_preview_base to report it. A
        // failure that is no longer awaited is not recorded, and the file is read again when
        // shown.
        frames_.put({result.video, std::nullopt, result.video_size});
        frame_failure_ = FrameWork{result.video, result.ticket, result.error};
    }
    // A late frame of a row chosen before is kept for later, not shown.
    if (result.video == shown_file())
        update_preview();
}

bool PreviewSession::video_size_known() const {
    const QString shown = shown_file();
    return shown.isEmpty() || frames_.find(shown) != nullptr;
}

// ---- The stamp's position ----

std::optional<QSize> PreviewSession::preview_video_size() const {
    const QString shown = shown_file();
    if (shown.isEmpty())
        return NO_FILE_PICTURE;
    const FrameCache::Entry* cached = frames_.find(shown);
    if (!cached || !cached->size || cached->size->isEmpty())
        return std::nullopt;
    return cached->size;
}

void PreviewSession::take_reference_size() {
    if (const std::optional<QSize> video = preview_video_size()) {
        set_if_changed(settings_.var_pos_ref_w, video->width());
        set_if_changed(settings_.var_pos_ref_h, video->height());
    }
}

void PreviewSession::on_pos_preset_change() {
    const PositionPreset chosen =
        ChoiceVar<PositionPreset>(settings_.pos_time).value_or(PositionPreset::Custom);
    if (chosen == PositionPreset::Custom && shown_place_ && shown_place_->by_preset) {
        move_stamp(shown_place_->at);
        return;
    }
    if (!video_size_known()) {
        // The place follows once the reading under way brings the size.
        request_frame(shown_file());
        return;
    }
    sync_position();
    update_preview();
}

bool PreviewSession::sync_position() {
    const std::optional<QSize> video = preview_video_size();
    if (!video)
        return false; // the place follows once the size is known
    try {
        const StampPlace place = current_place();
        const QSize reference(static_cast<int>(place.reference_width),
                              static_cast<int>(place.reference_height));
        const bool custom = place.preset == PositionPreset::Custom;
        // A custom place set on this size, or on no known video, shows as given.
        if (custom && (reference.isEmpty() || reference == *video))
            return show_place(std::nullopt, false);
        const Placement placed = place_preview_stamp(stamp_painter_, shown_stamp(), place, *video,
                                                     services_.fonts(), local_now());
        return show_place(placed.at, !custom);
    } catch (const std::exception&) {
        return false; // a setting that cannot be read ends the command, silently
    }
}

bool PreviewSession::show_place(std::optional<QPoint> place, bool by_preset) {
    std::optional<ShownPlace> shown;
    if (place)
        shown = ShownPlace{*place, by_preset};
    if (shown == shown_place_)
        return false;
    shown_place_ = shown;
    emit shown_place_changed(place);
    return true;
}

std::optional<QPoint> PreviewSession::shown_place() const {
    return shown_place_ ? std::optional<QPoint>(shown_place_->at) : std::nullopt;
}

void PreviewSession::on_pos_spin_time() {
    ChoiceVar<PositionPreset>(settings_.pos_time).set(PositionPreset::Custom);
    take_reference_size();
    show_place(std::nullopt, false);
    update_preview();
}

PreviewStamp PreviewSession::shown_stamp() const {
    PreviewStamp stamp = read_preview_stamp(settings_.snapshot());
    if (const std::optional<Instant> start = services_.start_of(shown_file()))
        stamp.start_text = start_field_text(*start);
    return stamp;
}

StampPlace PreviewSession::current_place() const {
    StampPlace place;
    // A label that is none of the presets keeps the place, as the custom one does.
    place.preset = ChoiceVar<PositionPreset>(settings_.pos_time).value_or(PositionPreset::Custom);
    // A negative value becomes 0, which makes the reference size empty, and sync_position then
    // leaves a custom place as given.
    place.reference_width = std::clamp<long long>(settings_.var_pos_ref_w.get_int(), 0, INT_MAX);
    place.reference_height = std::clamp<long long>(settings_.var_pos_ref_h.get_int(), 0, INT_MAX);
    return place;
}

PreviewStamp PreviewSession::stamp_as_run_places_it(QSize video) {
    PreviewStamp stamp = shown_stamp();
    StampPlace place;
    try {
        place = current_place();
    } catch (const SettingReadError&) {
        return stamp; // drawn as the numbers say
    }
    const Placement placed =
        place_preview_stamp(stamp_painter_, stamp, place, video, services_.fonts(), local_now());
    stamp.style.x_px = placed.at.x();
    stamp.style.y_px = placed.at.y();
    return stamp;
}

std::optional<PreviewSession::Drawn> PreviewSession::placed_stamp() {
    // Looks up with find rather than use, so pointer and key events do not alter the order in
    // which files are dropped.
    const FrameCache::Entry* cached = frames_.find(shown_file());
    if (!cached || !cached->frame)
        return std::nullopt;
    try {
        const QSize video = cached->frame->size();
        const PreviewStamp stamp = stamp_as_run_places_it(video);
        PlacedStamp placed = stamp_painter_.place(stamp, video, services_.fonts(), local_now());
        if (placed.output_box.isEmpty())
            return std::nullopt;
        return Drawn{placed,
                     QPoint(static_cast<int>(stamp.style.x_px), static_cast<int>(stamp.style.y_px)),
                     video};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<QRect> PreviewSession::current_text_bbox() {
    const std::optional<Drawn> drawn = placed_stamp();
    if (!drawn)
        return std::nullopt;
    return hit_box(drawn->stamp);
}

void PreviewSession::pv_down(QPoint canvas_point) {
    if (!preview_win_)
        return;
    const QPoint at = pointer_to_video(last_disp_, canvas_point);
    const std::optional<Drawn> drawn = placed_stamp();
    if (!drawn || !hits_box(hit_box(drawn->stamp), at))
        return;
    dragging_ts_ = true;
    // The grip is kept in video pixels: a press at (130, 90) on a box whose corner is (120, 80)
    // gives (10, 10). It may be negative, as the area that can be grabbed may reach beyond
    // output_box.
    drag_offset_ = at - drawn->stamp.output_box.topLeft();
}

void PreviewSession::pv_drag(QPoint canvas_point) {
    if (!dragging_ts_)
        return;
    const std::optional<Drawn> drawn = placed_stamp();
    if (!drawn)
        return;
    move_stamp(drag_position(pointer_to_video(last_disp_, canvas_point), drag_offset_,
                             drawn->stamp.output_box, drawn->at, last_disp_));
}

void PreviewSession::nudge(QPoint by) {
    const std::optional<Drawn> drawn = placed_stamp();
    if (!drawn)
        return;
    // A drag that grabbed the box at its top-left corner and moved it by `by`.
    const QRect& box = drawn->stamp.output_box;
    // A mapping of scale 1 without offset makes the step count in video pixels whatever the
    // window's size; a box at (120, 80) nudged by (10, 0) is dragged to a pointer at (130, 80).
    const DisplayMapping frame{1.0, 0, 0, drawn->video.width(), drawn->video.height()};
    move_stamp(drag_position(box.topLeft() + by, QPoint(), box, drawn->at, frame));
}

void PreviewSession::move_stamp(QPoint to) {
    // The rule first, so that X and Y show the numbers as they are written.
    ChoiceVar<PositionPreset>(settings_.pos_time).set(PositionPreset::Custom);
    take_reference_size();
    show_place(std::nullopt, false);
    settings_.var_time_x.set(QString::number(to.x()));
    settings_.var_time_y.set(QString::number(to.y()));
    deb_preview_fast_.call();
}

void PreviewSession::pv_up(QPoint /*canvas_point*/) {
    dragging_ts_ = false;
}

} // namespace korvel
