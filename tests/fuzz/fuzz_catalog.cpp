// Arbitrary bytes through strict UTF-8 and JSON decoding and parseYouthShelf.

#include "CatalogInvariants.h"

#include "catalog/YouthShelf.h"
#include "net/Deployment.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QStringList hosts = kestrava::Deployment::current().allowedHosts();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const kestrava::Shelves shelves = kestrava::parseYouthShelfBytes(bytes);
        fuzzing::checkShelves(shelves, hosts);
    } catch (const kestrava::FormatError &error) {
        fuzzing::require(!error.message().isEmpty(), "format errors have a message");
    }
    return 0;
}
