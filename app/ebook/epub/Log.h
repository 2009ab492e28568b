#pragma once

#include <QLoggingCategory>

namespace kestrava::epub {

// Diagnostic lines of the EPUB reader, one line each.
Q_DECLARE_LOGGING_CATEGORY(epubLog)

} // namespace kestrava::epub
