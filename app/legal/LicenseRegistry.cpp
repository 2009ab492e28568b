/*
 * Keeps a process-wide list of licence producers and runs them on demand. Results are not kept, so
 * each call of entries() runs every producer again.
 */
#include "legal/LicenseRegistry.h"

#include <QRegularExpression>

namespace kestrava {

LicenseRegistry &LicenseRegistry::instance()
{
    static LicenseRegistry registry;
    return registry;
}

void LicenseRegistry::add(Producer producer)
{
    m_producers.append(std::move(producer));
}

QList<LicenseEntry> LicenseRegistry::entries() const
{
    QList<LicenseEntry> produced;
    produced.reserve(m_producers.size());
    for (const Producer &producer : m_producers)
        produced.append(producer());
    return produced;
}

QStringList licenseParagraphs(const QString &text)
{
    // "\r\n" stands first so that it counts as one break; a blank line stays as an empty
    // paragraph.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineBreak);
}

} // namespace kestrava
