#pragma once

#include "gui/base/Dialogs.h"

#include <optional>
#include <vector>

namespace zuvalo::bench {

// Dialogs that answer each file-open dialog with the next of `files` (the chart, then the
// track, for the previewer's two load buttons), cancel every save dialog and show nothing.
class AnsweringDialogs final : public gui::Dialogs {
public:
    std::vector<QString> files;
    std::optional<QString> openFile(QWidget*, const QString&) override {
        if (files.empty()) {
            return std::nullopt;
        }
        QString next = files.front();
        files.erase(files.begin());
        return next;
    }
    std::optional<QString> saveFile(QWidget*, const QString&) override { return std::nullopt; }
    void message(QWidget*, const QString&) override {}
};

} // namespace zuvalo::bench
