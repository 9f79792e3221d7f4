#pragma once

#include <stdexcept>
#include <string>

namespace zuvalo {

// The error every layer raises for a failure the user is told about. Its message is shown as it
// stands by the application's error box, which adds the closing full stop where one is due.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message)
        : std::runtime_error(message) {}
};

} // namespace zuvalo
