#include "ebook/ErrorText.h"

#include "catalog/FormatError.h"
#include "ebook/epub/EpubError.h"
#include "html/Html.h"
#include "net/NetworkErrors.h"
#include "shell/FileSystemError.h"

#include <QUnhandledException>

namespace kestrava {

QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const QUnhandledException &wrapped) {
        if (wrapped.exception())
            return errorText(wrapped.exception());
        return QStringLiteral("QUnhandledException");
    } catch (const FormatError &format) {
        return format.toString();
    } catch (const epub::EpubError &book) {
        return book.toString();
    } catch (const NetworkFailure &network) {
        return network.toString();
    } catch (const FileSystemError &file) {
        return file.toString();
    } catch (const html::HtmlError &markup) {
        return QStringLiteral("HtmlError: ") + markup.message();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("unbekannter Fehler");
    }
}

} // namespace kestrava
