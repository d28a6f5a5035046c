#pragma once

#include "base/platform.h"

#include <QString>

#include <optional>

namespace korvel {

// The path made absolute (against the current folder) and normalised, with forward slashes. The
// Windows form is understood on every host, so that it can be tested anywhere.
QString absolute_filter_path(const QString& path, Platform platform = host_platform());

// The path as a value of the ass filter's options: absolute, forward slashes on Windows, and
// every character that the option parser would take as syntax (":", "=", quote, backslash,
// trailing blanks) escaped with a backslash so that FFmpeg reads the same path back.
QString ff_filter_escape_path(const QString& path, Platform platform = host_platform());

// The -vf value that draws the subtitle file: ass='FILE' or ass='FILE':fontsdir='FOLDER'. An
// absent or empty font folder means none. Each value is quoted for the filter graph, so that no
// path can add filters or options.
QString build_ass_filter(const QString& ass_path, const std::optional<QString>& fonts_dir = {},
                         Platform platform = host_platform());

} // namespace korvel
