#pragma once

#include <QString>

#include <exception>

namespace kestrava {

// The text form of an error for a diagnostic line: "<kind>: <message>" for
// the application's own errors, what() for other exceptions. An error that a
// worker thread raised and QtConcurrent wrapped is described as the original.
QString errorText(const std::exception_ptr &error);

} // namespace kestrava
