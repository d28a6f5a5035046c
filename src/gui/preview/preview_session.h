#pragma once

#include "base/debouncer.h"
#include "fonts/font_choice.h"
#include "gui/preview/frame_cache.h"
#include "gui/preview/preview_window.h"
#include "media/probe.h"
#include "media/tools.h"
#include "preview/display_mapping.h"
#include "preview/first_frame.h"
#include "preview/font.h"
#include "preview/preview_render.h"
#include "render/ass_stamp.h"
#include "timetext/instant.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QWidget;

namespace korvel {

class ProbeMemo;

class InputListModel;
class Settings;

// What the preview needs of the program.
struct PreviewServices {
    ToolPair tools; // ffmpeg reads the first frame, ffprobe tells the video's size
    // How the first frame is read (on the reader's thread).
    FrameReadFn read_frame = read_first_frame;
    // How a video's size is probed (probe_media when empty), through what the list probed of it
    // already when there is a memo.
    ProbeFn probe;
    std::shared_ptr<ProbeMemo> probes;
    // The full font list, which the output's font is resolved from.
    std::function<FontChoices()> fonts = [] { return FontChoices{}; };
    // A file's start as the run will give it (a typed start, the file's own time, ...); nothing
    // while it is not known, and the start field's time is drawn then.
    std::function<std::optional<Instant>(const QString& video)> start_of = [](const QString&) {
        return std::optional<Instant>();
    };
};

// The preview of one input: the file chosen in the table, the first one while none is. Its
// window, the first frames with the videos' sizes read aside and kept per file until the list
// grows or is cleared, the redraws, and placing the stamp by presets, numbers, drags and arrow
// keys. A video's size comes from the probe made with its frame, never on the interface thread.
//
// The settings hold the user's intent only: a preset, or a custom place with the size of the video
// it was set on. X and Y show the stamp's place in the preview's video: while a preset is chosen
// what the preset gives there (so they follow the stamp's size and the video), and a custom place
// set on a video of another size as a run carries it over; that derived place is announced
// (`shown_place_changed`) and never written into the settings. Dragging, nudging or editing X and
// Y makes a custom place on the preview's video. With no file in the list the preview's video
// counts as 1920 x 1080, the size a run assumes for a video whose size cannot be read.
class PreviewSession : public QObject {
    Q_OBJECT
public:
    PreviewSession(QWidget* owner, Settings& settings, const InputListModel& inputs,
                   PreviewServices services);
    ~PreviewSession() override;
    PreviewSession(const PreviewSession&) = delete;
    PreviewSession& operator=(const PreviewSession&) = delete;

    PreviewWindow* preview_window() const { return preview_win_.data(); }
    bool preview_open() const { return !preview_win_.isNull(); }
    // The redraw after a change (350 ms) and the one during a drag (33 ms).
    const Debouncer& redraw_debouncer() const { return deb_preview_; }
    const Debouncer& drag_debouncer() const { return deb_preview_fast_; }
    // How often update_preview ran.
    int redraws() const { return preview_redraws_; }
    // How many first-frame readings were started, and whether the one awaited is under way.
    int frame_reads() const { return frame_reads_; }
    bool frame_reading() const { return frame_reading_.has_value(); }
    const FrameCache& frame_cache() const { return frames_; }
    // The file the preview shows: the one chosen while it is in the list, else the first; ""
    // for an empty list.
    QString shown_file() const;
    // The stamp as the settings give it, at the shown file's own start where it is known.
    PreviewStamp shown_stamp() const;
    // Where the last frame shown stands on the canvas.
    const DisplayMapping& mapping() const { return last_disp_; }
    bool dragging() const { return dragging_ts_; }

    // The shown file's first frame from the cache; otherwise its reading starts (once) and the
    // answer is none, as it is for an empty list. Throws PreviewError when the last reading of
    // that file failed (once: the next call reads again).
    std::optional<QImage> ensure_preview_base();
    // Where a press grabs the stamp, in video pixels; none when it cannot be told.
    std::optional<QRect> current_text_bbox();

    // Opens the preview window, or brings it to the front; redraws.
    void open_preview();
    // Redraws the preview; nothing to do while no preview window is open.
    void update_preview();
    // Redraws once a burst of changes has ended; X and Y follow the change at once.
    void request_update() {
        sync_position();
        deb_preview_.call();
    }
    // Empties the first-frame cache.
    void invalidate_preview_cache();
    // The file chosen in the table; "" for none. The preview shows it from now on.
    void choose_file(const QString& video);
    // A position preset was chosen: the stamp moves there in the shown video. While that
    // video's size is not yet known, the move waits for it. "自定义" chosen after a preset keeps
    // the stamp where the preset put it in the shown video.
    void on_pos_preset_change();
    // X and Y were edited or stepped (and are in the settings): they become a custom place in the
    // preview's video.
    void on_pos_spin_time();
    // Works out the place X and Y show for the preview's video, as described above; gives
    // whether it changed.
    bool sync_position();
    // The place X and Y show where it differs from the settings' numbers; none while those show
    // the place as it is.
    std::optional<QPoint> shown_place() const;

signals:
    void canvas_painted(const QImage& image);
    void shown_place_changed(std::optional<QPoint> place);

private:
    void pv_down(QPoint canvas_point);
    void pv_drag(QPoint canvas_point);
    void pv_up(QPoint canvas_point);
    // Moves the stamp by whole video pixels, as a drag by that much would.
    void nudge(QPoint by);
    // Makes `to` the stamp's custom place in the preview's video.
    void move_stamp(QPoint to);
    // Shows the derived place, or the settings' numbers for none.
    bool show_place(std::optional<QPoint> place, bool by_preset);
    void request_frame(const QString& source);
    void take_first_frame(const FirstFrameReader::Result& result);
    // Whether the shown file's size is known (also as unknowable), or there is no file.
    bool video_size_known() const;
    // The size positions refer to: the shown file's, 1920 x 1080 without a file; none while it
    // is not known or cannot be told.
    std::optional<QSize> preview_video_size() const;
    // Marks the place as set on the preview's video.
    void take_reference_size();
    // The place as the settings describe it. Throws SettingReadError.
    StampPlace current_place() const;
    // The stamp where a run puts it in a video of this size. Throws as read_preview_stamp.
    PreviewStamp stamp_as_run_places_it(QSize video);
    // The stamp drawn for a video of the shown frame's size, and its position there.
    struct Drawn {
        PlacedStamp stamp;
        QPoint at;
        QSize video;
    };
    std::optional<Drawn> placed_stamp();
    const Font& canvas_text_font();

    QWidget* owner_;
    Settings& settings_;
    const InputListModel& inputs_;
    PreviewServices services_;
    Debouncer deb_preview_;
    Debouncer deb_preview_fast_;
    int preview_redraws_ = 0;

    QPointer<PreviewWindow> preview_win_;
    QString chosen_; // in the table; "" for none
    FrameCache frames_;
    DisplayMapping last_disp_;
    struct FrameWork {
        QString video;
        unsigned long long ticket = 0;
        QString error; // of a failed reading
    };
    unsigned long long preview_ticket_ = 0; // each emptying of the cache raises it
    std::optional<FrameWork> frame_reading_;
    std::optional<FrameWork> frame_failure_;
    int frame_reads_ = 0;
    struct ShownPlace {
        QPoint at;
        bool by_preset = false; // else a custom place carried over from another size
        friend bool operator==(const ShownPlace&, const ShownPlace&) = default;
    };
    std::optional<ShownPlace> shown_place_;
    PreviewRenderer preview_renderer_;
    OutputStampPainter stamp_painter_;
    std::optional<Font> canvas_font_;
    bool dragging_ts_ = false;
    QPoint drag_offset_;
    // Last: its thread ends first.
    std::unique_ptr<FirstFrameReader> frame_reader_;
};

} // namespace korvel
