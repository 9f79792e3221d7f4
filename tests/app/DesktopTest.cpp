// The program's windows on a real X server under a window manager: the caption the window
// manager shows for each window and box is exactly its own, and the boxes' OK carries no icon.
// Starts openbox when no window manager is running, and stops it at the end.
#include "app/Project1.h"
#include "app/StartUp.h"
#include "base/ProgramInfo.h"
#include "fakes/FakeDialogs.h"
#include "fakes/ScriptablePlayer.h"
#include "fakes/WindowTestMain.h"
#include "gui/base/ApplicationBox.h"
#include "gui/base/Dialogs.h"
#include "gui/base/ErrorBox.h"
#include "gui/base/FileFilters.h"
#include "gui/previewer/Tplaybackfrm.h"
#include "gui/recorder/TForm1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

using namespace zuvalo;
using namespace zuvalo::gui;
using zuvalo::app::Project1;
using namespace zuvalo::fakes;

namespace {

constexpr int kWaitMs = 10000; // for the window manager to start or to take a window

xcb_connection_t* Connection() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(const char* name) {
    const auto cookie =
        xcb_intern_atom(Connection(), 0, static_cast<std::uint16_t>(qstrlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(Connection(), cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The raw value of a window's property, or nothing when the window does not have it.
std::optional<QByteArray> Property(xcb_window_t window, const char* name) {
    const auto cookie =
        xcb_get_property(Connection(), 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(Connection(), cookie, nullptr), &std::free);
    if (!reply || reply->type == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

std::optional<xcb_window_t> WindowProperty(xcb_window_t window, const char* name) {
    const auto value = Property(window, name);
    if (!value || value->size() < static_cast<qsizetype>(sizeof(xcb_window_t))) {
        return std::nullopt;
    }
    xcb_window_t id = 0;
    std::memcpy(&id, value->constData(), sizeof id);
    return id;
}

xcb_window_t Root() {
    return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
}

// A window manager runs when the root names a check window that names itself (EWMH).
bool WindowManagerRunning() {
    const auto check = WindowProperty(Root(), "_NET_SUPPORTING_WM_CHECK");
    return check && WindowProperty(*check, "_NET_SUPPORTING_WM_CHECK") == check;
}

// True once the window manager has taken the window (it sets the window's WM_STATE).
bool Managed(QWidget& window) {
    return Property(static_cast<xcb_window_t>(window.winId()), "WM_STATE").has_value();
}

// The title the window manager shows: its own version of the name when it keeps one, else the
// name the program gave the window.
QString ShownTitle(QWidget& window) {
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (const auto visible = Property(id, "_NET_WM_VISIBLE_NAME")) {
        return QString::fromUtf8(*visible);
    }
    return QString::fromUtf8(Property(id, "_NET_WM_NAME").value_or(QByteArray("(none)")));
}

// The ICCCM name (WM_NAME, Latin-1 for these titles).
QString IccmName(QWidget& window) {
    return QString::fromLatin1(
        Property(static_cast<xcb_window_t>(window.winId()), "WM_NAME").value_or("(none)"));
}

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT

    QProcess m_windowManager;
    FakeDialogs m_dialogs;

    // Shows `window`, waits until the window manager has it, and compares both names.
    void expectTitle(QWidget& window, const QString& title) {
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(Managed(window), kWaitMs);
        QCOMPARE(window.windowTitle(), title);
        QCOMPARE(window.windowHandle()->title(), title);
        QTRY_COMPARE_WITH_TIMEOUT(ShownTitle(window), title, kWaitMs);
        QCOMPARE(IccmName(window), title);
    }

private slots:
    void initTestCase() {
        app::ConfigureApplication();
        if (Connection() == nullptr) {
            QFAIL("not on an X server (run under scripts/test-env.sh)");
        }
        if (!WindowManagerRunning()) {
            m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
            QVERIFY2(m_windowManager.waitForStarted(kWaitMs),
                     "openbox did not start (scripts/install-deps.sh installs it)");
            QTRY_VERIFY_WITH_TIMEOUT(WindowManagerRunning(), kWaitMs);
        }
    }

    void cleanupTestCase() {
        if (m_windowManager.state() != QProcess::NotRunning) {
            m_windowManager.terminate();
            if (!m_windowManager.waitForFinished(kWaitMs)) {
                m_windowManager.kill();
                m_windowManager.waitForFinished(kWaitMs);
            }
        }
    }

    void windowsShowTheirOwnCaptions() {
        Project1 project(m_dialogs, [] { return std::make_unique<ScriptablePlayer>(); });
        expectTitle(project.Form1(), QStringLiteral("Marvento (GP2X) - BETA 0.0.2.2"));
        if (QTest::currentTestFailed()) {
            return;
        }
        expectTitle(project.playbackfrm(),
                    QStringLiteral("ZuvaloPC - Zuvalo Step Gen Previewer Module"));
    }

    void boxesShowTheApplicationTitleAndNoIconOnOk() {
        // The desktop's style puts an icon on a plain OK button; the boxes take it off.
        QMessageBox plain(QMessageBox::NoIcon, "t", "x", QMessageBox::Ok);
        const bool styleGivesIcons = !plain.button(QMessageBox::Ok)->icon().isNull();

        for (const auto icon : {QMessageBox::NoIcon, QMessageBox::Critical}) {
            const auto box = MakeApplicationBox(icon, QStringLiteral("Saved!"), nullptr);
            expectTitle(*box, QString::fromLatin1(kApplicationTitle));
            QCOMPARE(box->buttons().size(), 1);
            QVERIFY(box->button(QMessageBox::Ok)->icon().isNull());
            box->hide();
        }
        if (!styleGivesIcons) {
            qWarning("this desktop's style puts no icon on OK buttons anyway");
        }
    }

    void fileDialogsShowTheToolkitsCaptionOnly() {
        for (const auto mode : {QFileDialog::AcceptOpen, QFileDialog::AcceptSave}) {
            const auto dialog = MakeFileDialog(nullptr, MusicFilter(), mode);
            dialog->setOption(QFileDialog::DontUseNativeDialog);
            expectTitle(*dialog, mode == QFileDialog::AcceptOpen ? QStringLiteral("Open")
                                                                 : QStringLiteral("Save As"));
            dialog->hide();
        }
    }
};

ZUVALO_WINDOW_TEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
