#include "base/memory_reuse.h"
#include "cli/cli.h"
#include "fonts/font_scan_guard.h"

#include "input/file_names.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    korvel::reuse_freed_memory();
    // Before any thread: it sets the environment every fontconfig reads.
    korvel::guard_font_scans();
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    korvel::cli::Context context{out, err, korvel::current_program_location()};
    // The arguments with their bytes: file names need not be UTF-8.
    const int code = korvel::cli::run(korvel::raw_arguments(argc, argv).mid(1), context);
    out.flush();
    err.flush();
    return code;
}
