#pragma once

#include <QString>

#include <exception>

namespace kestrava {

// The text form of an error for a diagnostic line: the text form of a Failure
// (for most kinds "<kind>: <message>"), what() for other exceptions. An error that a
// worker thread raised and QtConcurrent wrapped is described as the original.
QString errorText(const std::exception_ptr &error);

} // namespace kestrava
