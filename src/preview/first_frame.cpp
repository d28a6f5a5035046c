/*
 * Extracts a video's first frame through a PNG file, and runs such reads on a worker thread fed by
 * a one-place slot. request() fills the slot under the mutex and wakes loop(), which empties it,
 * then probes and reads with the mutex free. The destructor raises the closing flag, which both
 * loop() and the running read ask for, and joins.
 */
#include "preview/first_frame.h"

#include "base/file_system.h"
#include "media/probe.h"
#include "preview/preview_render.h"

#include <QDir>

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace korvel {

QImage read_first_frame(const QString& ffmpeg, const QString& video,
                        const std::function<bool()>& stop) {
    // Must live until the PNG is loaded, since the folder takes the file with it.
    const PrivateTempFolder folder;
    const QString png = QDir(folder.path()).filePath(u"preview_ts_base.png"_s);
    extract_first_frame(ffmpeg, video, png, stop);
    QImage frame;
    if (!frame.load(png))
        throw PreviewError("无法解码视频首帧图像");
    return frame.convertToFormat(QImage::Format_RGBA8888);
}

// The thread is the last member declared, so loop() starts with the others already built.
FirstFrameReader::FirstFrameReader(FrameReadFn read, DoneFn done, SizeProbeFn probe)
    : read_(std::move(read)), done_(std::move(done)), probe_(std::move(probe)),
      thread_([this] { loop(); }) {}

FirstFrameReader::~FirstFrameReader() {
    {
        // Released before join(), because loop() needs the mutex to see the flag.
        const std::lock_guard lock(mutex_);
        closing_ = true;
        waiting_.reset();
    }
    wake_.notify_all();
    thread_.join();
}

void FirstFrameReader::request(const QString& ffmpeg, const QString& video,
                               unsigned long long ticket) {
    {
        const std::lock_guard lock(mutex_);
        waiting_ = Request{ffmpeg, video, ticket};
    }
    wake_.notify_all();
}

void FirstFrameReader::loop() {
    // Takes the mutex itself, so it must not be called with the mutex held.
    const auto closing = [this] {
        const std::lock_guard lock(mutex_);
        return closing_;
    };
    while (true) {
        Request next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return closing_ || waiting_.has_value(); });
            if (closing_)
                return;
            next = std::move(*waiting_);
            waiting_.reset();
        }
        Result result{next.video, next.ticket, {}, {}};
        if (probe_)
            result.video_size = probe_(next.video);
        // An exception leaving the thread's function would end the program, so a failed read
        // becomes the result's text.
        try {
            result.frame = read_(next.ffmpeg, next.video, closing);
        } catch (const std::exception& e) {
            result.error = QString::fromUtf8(e.what());
        }
        if (closing())
            return;
        done_(std::move(result));
    }
}

} // namespace korvel
