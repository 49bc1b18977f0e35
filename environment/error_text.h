#pragma once

#include <string>
#include <string_view>

namespace cratory {

// The caption of every message box: the program file's name without folder,
// cut at its first full stop, every character after the first in lower case.
std::string ApplicationTitle(std::string_view programPath);

// An error's text as the error report shows it: a full stop is added unless
// the text ends in one or in a character of a lower code (a blank, "!").
std::string ErrorReportText(std::string_view message);

}  // namespace cratory
