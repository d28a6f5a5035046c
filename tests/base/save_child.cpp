// A child program for the save tests: saves ARG2 bytes to the path ARG1 through save_file_whole,
// so that a test can stop it midway. Exits 0 when the file was saved, else prints the reason and
// exits 1.
#include "base/safe_save.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const QString reason =
        korvel::save_file_whole(QString::fromLocal8Bit(argv[1]),
                                QByteArray(std::atoi(argv[2]), 'k'), korvel::SaveAccess::Shared);
    if (reason.isEmpty())
        return 0;
    std::fputs(reason.toLocal8Bit().constData(), stderr);
    return 1;
}
