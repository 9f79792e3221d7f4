#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

namespace zuvalo::fakes {

// Writes `bytes` to `path` for a window test and returns the path; a file that cannot be
// written ends the test run, as nothing after it would mean anything.
inline QString WriteTestFile(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// The whole of the file at `path`; empty when it cannot be read.
inline QByteArray ReadTestFile(const QString& path) {
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

} // namespace zuvalo::fakes
