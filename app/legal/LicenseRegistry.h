#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kestrava {

// One licence as the licence page lists it: the packages it covers and its text
// in paragraphs.
struct LicenseEntry
{
    QStringList packages;
    QStringList paragraphs;
};

// The licences of the components that the application delivers. An entry is
// registered as a producer and only produced when someone asks for the list,
// so that start-up does not read any licence text.
class LicenseRegistry
{
public:
    using Producer = std::function<LicenseEntry()>;

    static LicenseRegistry &instance();

    void add(Producer producer);
    // Produces every registered entry, in the order of registration.
    QList<LicenseEntry> entries() const;
    qsizetype size() const { return m_producers.size(); }
    void clear() { m_producers.clear(); }

private:
    QList<Producer> m_producers;
};

// Splits a licence text into paragraphs at its line breaks, as the licence page shows it.
QStringList licenseParagraphs(const QString &text);

} // namespace kestrava
