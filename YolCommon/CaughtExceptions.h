#pragma once
// Exceptions stopped at a boundary they must not cross (a plug-in's exports,
// the services manager, an events queue) are told, never dropped without a
// word: one line names what was being done and what was thrown. Any thread.

#include "CYolString.h"
#include "YolTypes.h"

#include <string>
#include <string_view>

namespace YolCaught {

inline constexpr long long kNoNumber = -1;

// Call only inside a catch block: tells the exception being handled as
// "<doing>[ <number>][ (<about>)]: <what it says>", e.g. "handling event 5
// (Protocols manager): out of memory". Builds the line itself, so a catch
// block that calls it throws nothing more.
YOL_API void Report(std::string_view doing, const CYolString& about = CYolString(),
                    long long number = kNoNumber) noexcept;

// Where the lines go: the standard error, as "Yol: <line>", unless another
// reporter is installed (null puts that one back). Answers the previous.
using Reporter = void (*)(const std::string& line);
YOL_API Reporter SetReporter(Reporter reporter);

}  // namespace YolCaught
