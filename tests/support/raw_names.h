#pragma once

#include "input/file_names.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace korvel::test {

// Names that are not UTF-8, with how the program shows them: 前门, 后门 and 侧门 in GBK, as
// archives from Chinese Windows unpack, then two Latin-1 names.
struct ForeignName {
    QByteArray bytes; // the stem
    QString shown;
};

inline const std::vector<ForeignName> FOREIGN_NAMES{
    {"\xc7\xb0\xc3\xc5", QStringLiteral(u"前门")}, {"\xba\xf3\xc3\xc5", QStringLiteral(u"后门")},
    {"\xb2\xe0\xc3\xc5", QStringLiteral(u"侧门")}, {"lat\xe9", QStringLiteral(u"lat\\xE9")},
    {"lat\xe8", QStringLiteral(u"lat\\xE8")},
};

// Files under names that are not UTF-8. Qt can neither name nor remove them, so they go with this
// object, the last made first.
class RawNamedFiles {
public:
    RawNamedFiles() = default;
    RawNamedFiles(const RawNamedFiles&) = delete;
    RawNamedFiles& operator=(const RawNamedFiles&) = delete;
    ~RawNamedFiles() {
        for (auto path = paths_.rbegin(); path != paths_.rend(); ++path)
            std::remove(path->constData());
    }

    // Renames `made`, a file Qt made, to `name` in `folder`; gives the new path as the program
    // holds it.
    QString rename(const QString& made, const QString& folder, const QByteArray& name) {
        const QByteArray target = QFile::encodeName(folder) + '/' + name;
        EXPECT_EQ(std::rename(QFile::encodeName(made).constData(), target.constData()), 0)
            << target.toHex().toStdString();
        paths_.push_back(target);
        return decode_file_name(target);
    }

private:
    std::vector<QByteArray> paths_;
};

} // namespace korvel::test
