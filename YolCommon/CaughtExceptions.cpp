/*
 * Builds the one-line report of a caught exception and hands it to a replaceable reporter
 * function, standard error by default.
 */
#include "CaughtExceptions.h"

#include <atomic>
#include <cstdio>
#include <exception>

namespace YolCaught {

namespace {

void ToStandardError(const std::string& line) { std::fprintf(stderr, "Yol: %s\n", line.c_str()); }

std::atomic<Reporter> reporter{&ToStandardError};

// Rethrows the exception in flight to read it: what() for std::exception, a fixed text for
// anything else, and "no exception" outside a catch block, where a bare throw would end the
// program.
std::string WhatIsThrown() {
    if (!std::current_exception())
        return "no exception";
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception of no known type";
    }
}

}  // namespace

void Report(std::string_view doing, const CYolString& about, long long number) noexcept {
    // Every allocation sits inside this try, since the function is noexcept and an escaping
    // bad_alloc would end the program.
    try {
        std::string line(doing);
        if (number != kNoNumber)
            line += " " + std::to_string(number);
        if (!about.IsEmpty())
            line += " (" + about.ToUtf8() + ")";
        reporter.load()(line + ": " + WhatIsThrown());
    } catch (...) {
        // Out of memory while telling it: the standard error still hears.
        std::fputs("Yol: an exception was caught and could not be told\n", stderr);
    }
}

// Null puts the standard-error reporter back; exchange answers the previous one in the same atomic
// step.
Reporter SetReporter(Reporter next) { return reporter.exchange(next != nullptr ? next : &ToStandardError); }

}  // namespace YolCaught
