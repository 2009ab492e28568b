// Arbitrary bytes through strict UTF-8 and JSON decoding and parseYouthShelf.
// A document is decoded one item at a time when it is plainly formed; the
// result and the error must be those of the whole document decoded at once,
// and that decoding (which keeps numbers written with a fraction or an
// exponent from counting as integers) must fail where QJsonDocument fails,
// with its error.

#include "CatalogInvariants.h"

#include "catalog/YouthShelf.h"
#include "net/Deployment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

struct Outcome
{
    std::optional<kestrava::Shelves> shelves;
    QString error;
};

// What QJsonDocument alone says of the bytes: "" when they are JSON, else its error.
QString plainDecodingError(const QByteArray &bytes)
{
    QJsonParseError decoding{};
    QJsonDocument::fromJson(bytes, &decoding);
    if (decoding.error == QJsonParseError::NoError)
        return QString();
    // QJsonDocument holds only objects and arrays: a single other value is valid JSON, too.
    QJsonParseError wrappedError{};
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + bytes + ']', &wrappedError);
    if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return QString();
    return decoding.errorString();
}

// The reference: the whole document decoded at once, then the shelf rules on one thread.
Outcome parseWholeDocument(const QByteArray &bytes, const QStringList &hosts)
{
    QJsonValue document;
    try {
        document = kestrava::detail::decodeYouthCatalog(bytes);
    } catch (const kestrava::FormatError &error) {
        // Reading numbers as written changes no decoding error.
        fuzzing::require(error.message() == plainDecodingError(bytes), "the decoding error of QJsonDocument");
        return {std::nullopt, error.message()};
    }
    fuzzing::require(plainDecodingError(bytes).isEmpty(), "decodes where QJsonDocument does");
    try {
        return {kestrava::detail::parseYouthShelf(document, hosts, kestrava::detail::sequentially), QString()};
    } catch (const kestrava::FormatError &error) {
        return {std::nullopt, error.message()};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QStringList hosts = kestrava::Deployment::current().allowedHosts();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Items in blocks of three, each block spread over the thread pool: the
    // parallel parse of a large document, at the size of a fuzzing input.
    constexpr kestrava::detail::ItemSharing thinly{3, 2};
    Outcome outcome;
    try {
        outcome.shelves = kestrava::detail::parseYouthShelfBytes(bytes, hosts, thinly);
        fuzzing::checkShelves(*outcome.shelves, hosts);
    } catch (const kestrava::FormatError &error) {
        fuzzing::require(!error.message().isEmpty(), "format errors have a message");
        outcome.error = error.message();
        // Malformed UTF-8 is refused before any JSON decoding.
        if (outcome.error.startsWith(QLatin1StringView("Invalid UTF-8 byte")))
            return 0;
    }
    const Outcome whole = parseWholeDocument(bytes, hosts);
    fuzzing::require(outcome.error == whole.error, "the same error as with the whole document decoded on one thread");
    fuzzing::require(outcome.shelves == whole.shelves,
                     "the same shelves as with the whole document decoded on one thread");
    return 0;
}
