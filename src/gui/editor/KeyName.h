#pragma once

#include "editor/CommandKeys.h"

#include <QString>

#include <string_view>

namespace zuvalo::gui {

// A key from the editor's key table as a text shows it: KeyName(editor::KeyOf("file.openMusic")).
inline QString KeyName(std::string_view key) {
    return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
}

} // namespace zuvalo::gui
