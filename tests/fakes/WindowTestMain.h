#pragma once

#include "gui/base/ErrorBox.h"

#include <QByteArray>
#include <QTest>

namespace zuvalo::fakes {

// The error box every window test starts with: an error nobody expected fails the running test
// function at once instead of opening the modal box and waiting for a click that never comes.
// Installed for the life of the object; a test that expects an error installs a FakeErrorBox
// over it. UI thread.
class FailingErrorBox final : public gui::ErrorBox {
public:
    FailingErrorBox()
        : m_previous(gui::InstallErrorBox(this)) {}
    ~FailingErrorBox() override { gui::InstallErrorBox(m_previous); }
    FailingErrorBox(const FailingErrorBox&) = delete;
    FailingErrorBox& operator=(const FailingErrorBox&) = delete;

    void showError(const QString& message) override {
        const QByteArray text = ("Unexpected error box: " + message).toUtf8();
        QTest::qFail(text.constData(), __FILE__, __LINE__);
    }

private:
    gui::ErrorBox* m_previous;
};

} // namespace zuvalo::fakes

// QTEST_MAIN for the window tests: the same, with a FailingErrorBox installed for the whole run.
#define ZUVALO_WINDOW_TEST_MAIN(TestObject)                                                        \
    QTEST_MAIN_WRAPPER(TestObject, QTEST_MAIN_SETUP() zuvalo::fakes::FailingErrorBox failingBox;)
