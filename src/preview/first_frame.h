#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace korvel {

// The video's first frame, decoded completely (RGBA8888), through a PNG file in a private
// temporary folder that is gone afterwards. A `stop` that answers true ends the work early.
// Throws ProcessError (ffmpeg cannot start, fails or was stopped), FileError (no temporary
// folder) or PreviewError (the picture cannot be decoded).
QImage read_first_frame(const QString& ffmpeg, const QString& video,
                        const std::function<bool()>& stop = {});

// How a first frame is read: ffmpeg, the video and the stop question; read_first_frame, or a
// test's own.
using FrameReadFn = std::function<QImage(const QString& ffmpeg, const QString& video,
                                         const std::function<bool()>& stop)>;

// The picture's upright size as a probe tells it; none when it cannot be told.
using SizeProbeFn = std::function<std::optional<QSize>(const QString& video)>;

// Reads first frames on a thread of its own, one at a time, so that the window stays responsive.
// A request made while another is read waits; a later request replaces a waiting one. Each
// finished read is handed to `done` on the reader's thread. With a `probe`, the video's size is
// asked on that thread too, before the frame, so that it comes also when the frame does not.
class FirstFrameReader {
public:
    struct Result {
        QString video;
        unsigned long long ticket = 0;     // as given with the request
        QImage frame;                      // null when the read failed
        QString error;                     // the failure's description, "" when none
        std::optional<QSize> video_size{}; // as the probe told it; none without a probe
    };
    using DoneFn = std::function<void(Result)>;

    FirstFrameReader(FrameReadFn read, DoneFn done, SizeProbeFn probe = {});
    // Stops a read under way (its result is not handed on) and waits for the thread.
    ~FirstFrameReader();
    FirstFrameReader(const FirstFrameReader&) = delete;
    FirstFrameReader& operator=(const FirstFrameReader&) = delete;

    void request(const QString& ffmpeg, const QString& video, unsigned long long ticket);

private:
    struct Request {
        QString ffmpeg;
        QString video;
        unsigned long long ticket = 0;
    };
    void loop();

    FrameReadFn read_;
    DoneFn done_;
    SizeProbeFn probe_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> waiting_;
    bool closing_ = false;
    std::thread thread_;
};

} // namespace korvel
