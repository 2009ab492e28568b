/*
 * Rethrows a captured exception so that the first matching handler chooses its text.
 */
#include "core/ErrorText.h"

#include "core/Failure.h"

#include <QUnhandledException>

namespace kestrava {

QString errorText(const std::exception_ptr &error)
{
    // The std::exception handler comes after the two types derived from it, which it would
    // otherwise catch.
    try {
        std::rethrow_exception(error);
    } catch (const QUnhandledException &wrapped) {
        // Rethrowing a null pointer is undefined, so an empty wrapper ends here.
        if (wrapped.exception())
            return errorText(wrapped.exception());
        return QStringLiteral("QUnhandledException");
    } catch (const Failure &failure) {
        return failure.toString();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("unbekannter Fehler");
    }
}

} // namespace kestrava
