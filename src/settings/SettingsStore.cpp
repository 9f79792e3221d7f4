/*
 * Keeps the settings in an INI file through QSettings, with a checked copy in memory. The
 * constructor runs load(), which puts each key through Checked(): a value that passes goes into
 * m_values, the key of one that fails into m_junk. Getters answer from m_values alone. Setters
 * refuse what the checks would refuse on the next load, then go through write(), which drops the
 * junk, updates m_values and syncs the file. While m_file is null and no junk file waits to be
 * replaced, write() answers false and changes nothing.
 */
#include "settings/SettingsStore.h"

#include "base/ProgramInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>
#include <cstdio>

namespace zuvalo::settings {
namespace {

// The part before the slash becomes the section in the INI file. After a rename, values saved
// under the old key pass Checked() as unknown and are no longer read by any getter.
const QString kGeometryKey = QStringLiteral("editor/geometry");
const QString kZoomKey = QStringLiteral("editor/zoomMsPerPixel");
const QString kRateKey = QStringLiteral("editor/rateQuarters");
const QString kKeepPitchKey = QStringLiteral("editor/keepPitch");
const QString kTicksKey = QStringLiteral("editor/ticks");
const QString kFoldersGroup = QStringLiteral("folders/");
const QString kRecentKey = QStringLiteral("recent/charts");
const QString kOffsetKey = QStringLiteral("calibration/offsetMs");

// QWidget::saveGeometry() starts with this magic number, big-endian.
constexpr unsigned char kGeometryMagic[] = {0x01, 0xD9, 0xD0, 0xCB};
// Both ends are inclusive. Checked() and the setters share these limits, so a number that a setter
// accepts also passes on the next load.
constexpr int kMinZoom = 1;
constexpr int kMaxZoom = 100;
constexpr int kMinRate = 1;
constexpr int kMaxRate = 4;

// INI values arrive as text, so the number is parsed from it: " 12 " gives 12, while "12.5" or an
// empty text leaves `ok` false and gives nothing.
std::optional<int> IntIn(const QVariant& value, int low, int high) {
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    return ok && number >= low && number <= high ? std::optional<int>(number) : std::nullopt;
}

// QVariant::toBool() would take nearly any non-empty text as true, so only the exact words count:
// "1" and "TRUE" are refused.
std::optional<bool> Bool(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    const QString text = value.toString().trimmed();
    if (text == QLatin1String("true")) {
        return true;
    }
    if (text == QLatin1String("false")) {
        return false;
    }
    return std::nullopt;
}

// The limit is inclusive: "-150" passes and "150.5" does not.
std::optional<double> Offset(const QVariant& value) {
    bool ok = false;
    const double ms = value.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(ms) && std::abs(ms) <= SettingsStore::kMaxOffsetMs
               ? std::optional<double>(ms)
               : std::nullopt;
}

bool IsGeometry(const QVariant& value) {
    if (value.typeId() != QMetaType::QByteArray) {
        return false;
    }
    const QByteArray bytes = value.toByteArray();
    // The size test comes first: it keeps the comparison inside the array and asks for at least
    // one byte after the magic number. The cast matters where char is signed, as 0xD9 would
    // otherwise compare as -39 against 217.
    return bytes.size() > 4 &&
           std::equal(std::begin(kGeometryMagic), std::end(kGeometryMagic), bytes.constBegin(),
                      [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
}

bool IsAbsolutePath(const QVariant& value) {
    return value.typeId() == QMetaType::QString && QDir::isAbsolutePath(value.toString());
}

// A list of absolute paths, as INI files hold one (a single entry reads as a string).
std::optional<QStringList> PathList(const QVariant& value) {
    // An invalid value falls through to an empty list, which is how QSettings reads back an empty
    // list it has saved.
    QStringList paths;
    if (value.typeId() == QMetaType::QStringList) {
        paths = value.toStringList();
    } else if (value.typeId() == QMetaType::QString) {
        if (!value.toString().isEmpty()) {
            paths << value.toString();
        }
    } else if (value.isValid()) {
        return std::nullopt;
    }
    // One relative path refuses the whole list, not just that entry.
    for (const QString& path : paths) {
        if (!QDir::isAbsolutePath(path)) {
            return std::nullopt;
        }
    }
    return paths;
}

// The value `key` holds when it is what that key must hold; an unknown key passes as it is.
std::optional<QVariant> Checked(const QString& key, const QVariant& value) {
    if (key == kGeometryKey) {
        return IsGeometry(value) ? std::optional<QVariant>(value) : std::nullopt;
    }
    // The result is stored as an int, whatever form the file had, so the getters' toInt() cannot
    // fail.
    if (key == kZoomKey || key == kRateKey) {
        const bool zoom = key == kZoomKey;
        const auto number = IntIn(value, zoom ? kMinZoom : kMinRate, zoom ? kMaxZoom : kMaxRate);
        return number ? std::optional<QVariant>(*number) : std::nullopt;
    }
    if (key == kKeepPitchKey || key == kTicksKey) {
        const auto flag = Bool(value);
        return flag ? std::optional<QVariant>(*flag) : std::nullopt;
    }
    if (key.startsWith(kFoldersGroup)) {
        return IsAbsolutePath(value) ? std::optional<QVariant>(value) : std::nullopt;
    }
    if (key == kRecentKey) {
        const auto paths = PathList(value);
        // A longer list is cut, not refused: of twelve paths the first ten stay. The file keeps
        // its twelve until the list is next written.
        return paths ? std::optional<QVariant>(paths->mid(0, kMaxRecentCharts)) : std::nullopt;
    }
    if (key == kOffsetKey) {
        const auto ms = Offset(value);
        return ms ? std::optional<QVariant>(*ms) : std::nullopt;
    }
    // Passing unknown keys keeps them out of m_junk, so the first write does not delete them from
    // the file.
    return value;
}

void ToStandardError(const QString& line) {
    // The temporary byte array lives until fprintf returns, so the pointer stays valid for the
    // call.
    std::fprintf(stderr, "%s: %s\n", kProgramName, line.toLocal8Bit().constData());
}

} // namespace

QString DefaultSettingsPath() {
    // Asked of the XDG variables directly: the program reads its settings before (or without)
    // an application object, whose names QStandardPaths would otherwise add.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Without this return the path would begin at the root directory. The empty path makes load()
    // stop at once, so nothing is read or kept.
    if (config.isEmpty()) {
        return {};
    }
    const QString program = QString::fromLatin1(kProgramName);
    return config + QLatin1Char('/') + program + QLatin1Char('/') + program +
           QStringLiteral(".conf");
}

int WholeMs(double ms) {
    // lround gives 3 for 2.5 and -3 for -2.5.
    return static_cast<int>(std::lround(ms));
}

// An empty `report` is replaced before load() runs, so load() can call m_report without testing
// it; calling an empty std::function throws.
SettingsStore::SettingsStore(const QString& path, Report report)
    : m_path(path)
    , m_report(report ? std::move(report) : Report(ToStandardError)) {
    load();
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::load() {
    if (m_path.isEmpty()) {
        return;
    }
    const QFileInfo info(m_path);
    // exists() follows links and is false for a dangling one, hence the second test. A file that
    // is simply missing skips this block without a report, and the first write creates it.
    if (info.exists() || info.isSymLink()) {
        QFile probe(m_path);
        if (!info.isFile() || !probe.open(QIODevice::ReadOnly)) {
            m_report(QStringLiteral("the settings file %1 cannot be read; it is ignored")
                         .arg(QDir::toNativeSeparators(m_path)));
            // m_replaceJunk stays false here, so a file that could not be read is not removed by a
            // later write.
            return;
        }
    }
    m_file = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    const QStringList keys = m_file->allKeys(); // reads the file, which sets the status
    if (m_file->status() != QSettings::NoError) {
        m_report(QStringLiteral("the settings file %1 is not one this program wrote; it is "
                                "ignored and will be replaced by what is kept next")
                     .arg(QDir::toNativeSeparators(m_path)));
        // The status stays an error for good: a fresh file is started on the first write.
        m_file.reset();
        // Lets write() tell this case, where the file may be replaced, from an empty path or an
        // unreadable file, where it may not.
        m_replaceJunk = true;
        return;
    }
    for (const QString& key : keys) {
        const auto value = Checked(key, m_file->value(key));
        if (value) {
            m_values.insert(key, *value);
        } else {
            m_junk << key;
        }
    }
    if (!m_junk.isEmpty()) {
        m_report(QStringLiteral("ignored what the settings file %1 holds for %2")
                     .arg(QDir::toNativeSeparators(m_path), m_junk.join(QStringLiteral(", "))));
    }
}

bool SettingsStore::write(const QString& key, const QVariant& value) {
    // The old file has to go before the new QSettings is made, which would otherwise read the same
    // content and end in the same error.
    if (!m_file && m_replaceJunk) {
        QFile::remove(m_path);
        m_file = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
        m_replaceJunk = false;
    }
    if (!m_file) {
        return false;
    }
    // Reading never changes the file; the first write drops the junk, so it is told only once.
    for (const QString& junk : std::as_const(m_junk)) {
        // Must come before setValue(): when `key` itself is among the junk, removing it afterwards
        // would delete the new value.
        m_file->remove(junk);
    }
    m_junk.clear();
    // The copy changes before the outcome is known. If the sync fails, the caller gets false, yet
    // the getters answer the new value for the rest of the run.
    m_values.insert(key, value);
    m_file->setValue(key, value);
    // setValue() alone may leave the change in memory for later. sync() writes it now, so the
    // status below includes this write.
    m_file->sync();
    return m_file->status() == QSettings::NoError;
}

// As with the other getters, the conversion needs no check: only values that passed Checked() or a
// setter's own test reach m_values.
std::optional<QByteArray> SettingsStore::editorGeometry() const {
    const auto found = m_values.constFind(kGeometryKey);
    return found == m_values.constEnd() ? std::nullopt
                                        : std::optional<QByteArray>(found->toByteArray());
}

bool SettingsStore::setEditorGeometry(const QByteArray& geometry) {
    return IsGeometry(geometry) && write(kGeometryKey, geometry);
}

std::optional<int> SettingsStore::zoomMsPerPixel() const {
    const auto found = m_values.constFind(kZoomKey);
    return found == m_values.constEnd() ? std::nullopt : std::optional<int>(found->toInt());
}

bool SettingsStore::setZoomMsPerPixel(int msPerPixel) {
    // The range tests short-circuit, so a refused number reaches neither the file nor m_values.
    // False therefore means either refused or not written.
    return msPerPixel >= kMinZoom && msPerPixel <= kMaxZoom && write(kZoomKey, msPerPixel);
}

std::optional<int> SettingsStore::rateQuarters() const {
    const auto found = m_values.constFind(kRateKey);
    return found == m_values.constEnd() ? std::nullopt : std::optional<int>(found->toInt());
}

bool SettingsStore::setRateQuarters(int quarters) {
    return quarters >= kMinRate && quarters <= kMaxRate && write(kRateKey, quarters);
}

std::optional<bool> SettingsStore::keepPitch() const {
    const auto found = m_values.constFind(kKeepPitchKey);
    return found == m_values.constEnd() ? std::nullopt : std::optional<bool>(found->toBool());
}

bool SettingsStore::setKeepPitch(bool keep) {
    return write(kKeepPitchKey, keep);
}

std::optional<bool> SettingsStore::ticksEnabled() const {
    const auto found = m_values.constFind(kTicksKey);
    return found == m_values.constEnd() ? std::nullopt : std::optional<bool>(found->toBool());
}

bool SettingsStore::setTicksEnabled(bool enabled) {
    return write(kTicksKey, enabled);
}

std::optional<QString> SettingsStore::lastFolder(const QString& dialog) const {
    const auto found = m_values.constFind(kFoldersGroup + dialog);
    // A folder that is gone stays in the store, so it is answered again once it is back, as with a
    // drive that is mounted later.
    if (found == m_values.constEnd() || !QFileInfo(found->toString()).isDir()) {
        return std::nullopt;
    }
    return found->toString();
}

bool SettingsStore::setLastFolder(const QString& dialog, const QString& folder) {
    // A slash in the name would open a further group below "folders/", and an empty name would
    // leave the bare prefix as the key.
    return !dialog.isEmpty() && !dialog.contains(QLatin1Char('/')) &&
           QDir::isAbsolutePath(folder) && write(kFoldersGroup + dialog, folder);
}

QStringList SettingsStore::recentCharts(QStringList* dropped) {
    const QStringList kept = m_values.value(kRecentKey).toStringList();
    QStringList present;
    QStringList gone;
    for (const QString& chart : kept) {
        (QFileInfo(chart).isFile() ? present : gone) << chart;
    }
    // Written only when something was dropped, so asking for an intact list does not touch the
    // file.
    if (!gone.isEmpty()) {
        writeRecent(present);
    }
    if (dropped != nullptr) {
        *dropped = gone;
    }
    return present;
}

bool SettingsStore::addRecentChart(const QString& chart) {
    if (!QDir::isAbsolutePath(chart)) {
        return false;
    }
    QStringList charts = m_values.value(kRecentKey).toStringList();
    // Removing first avoids a duplicate: adding c to a, b, c gives c, a, b. Paths are compared as
    // text, so two spellings of one file count as two charts.
    charts.removeAll(chart);
    charts.prepend(chart);
    return writeRecent(charts.mid(0, kMaxRecentCharts));
}

bool SettingsStore::removeRecentChart(const QString& chart) {
    QStringList charts = m_values.value(kRecentKey).toStringList();
    // A chart that is not in the list counts as success, without a write.
    return charts.removeAll(chart) == 0 || writeRecent(charts);
}

bool SettingsStore::writeRecent(const QStringList& charts) {
    return write(kRecentKey, charts);
}

std::optional<double> SettingsStore::offsetMs() const {
    const auto found = m_values.constFind(kOffsetKey);
    return found == m_values.constEnd() ? std::nullopt : std::optional<double>(found->toDouble());
}

bool SettingsStore::setOffsetMs(double offsetMs) {
    return std::isfinite(offsetMs) && std::abs(offsetMs) <= kMaxOffsetMs &&
           write(kOffsetKey, offsetMs);
}

} // namespace zuvalo::settings
