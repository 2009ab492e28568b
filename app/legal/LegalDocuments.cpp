/*
 * Builds the German titles and sections of the legal documents as plain data for display.
 * legalSections() picks a builder by document, and the builders fill their text from the shared
 * operator details. Only the privacy text also depends on the deployment, whose host names it
 * quotes.
 */
#include "legal/LegalDocuments.h"

#include "legal/OperatorDetails.h"

#include <QStringList>

namespace kestrava {

namespace {

// Puts each part on its own line, as an address needs. An empty part would leave a blank line.
QString lines(const QStringList &parts)
{
    return parts.join(QLatin1Char('\n'));
}

// Supplies the single space between sentences, so the parts carry none at their ends.
QString sentences(const QStringList &parts)
{
    return parts.join(QLatin1Char(' '));
}

// The order of the sections matters: the second refers to the address "wie oben", which is the one
// given in the first.
QList<LegalSection> publisherSections()
{
    using namespace operatorDetails;
    return {
        {QStringLiteral("Anbieter"),
         lines({QStringLiteral("KESTRAVA records"), responsiblePerson.toString(), streetAddress.toString(),
                postalCodeAndTown.toString(), QStringLiteral("Deutschland"), contactEmail.toString()})},
        {QStringLiteral("Redaktionelle Verantwortung"),
         QStringLiteral("Verantwortlich für journalistisch-redaktionelle Inhalte nach § 18 Abs. 2 MStV: ")
             + responsiblePerson.toString() + QStringLiteral(", Anschrift wie oben.")},
    };
}

QList<LegalSection> termsSections()
{
    return {
        {QStringLiteral("Mediathek"),
         QStringLiteral("Die KESTRAVA Dadoro- und Rozidizazeririz stellt kostenlos freigegebene Musik, Hörgeschichten "
                        "und E-Books zur persönlichen Nutzung bereit. Heruntergeladene E-Books können auf diesem Gerät "
                        "offline gelesen werden.")},
        {QStringLiteral("Rechte an den Inhalten"),
         QStringLiteral("Für jedes Werk gelten die Hinweise im Buch oder am jeweiligen Medium. Erlaubnisse zur "
                        "Weitergabe und gesetzliche Nutzungsbefugnisse gelten weiterhin. Aus der kostenlosen "
                        "Bereitstellung folgt keine Erlaubnis zur Bearbeitung, kommerziellen Nutzung oder öffentlichen "
                        "Wiedergabe.")},
        {QStringLiteral("Entwicklungsstand"),
         QStringLiteral("Die App befindet sich im Aufbau. Funktionen und Inhalte können sich ändern. Gesetzliche "
                        "Rechte bleiben unberührt.")},
    };
}

// The text states what the app does: which requests it makes, what it stores on the device, and
// that it has no account or behaviour analysis. A change to any of these needs a matching change
// here. The address comes from the same constants as in publisherSections(), so the two stay
// equal.
QList<LegalSection> privacySections(const Deployment &deployment)
{
    using namespace operatorDetails;
    // Built beforehand because it takes values, while its neighbours in the list below are fixed
    // sentences. Passing both host names to one arg() call fills %1 and %2 in a single pass, so a
    // percent sequence in the first value would not be replaced by the second.
    const QString servers =
        QStringLiteral("Dabei erhalten der Webserver %1, der den Katalog und die Cover ausliefert, und der "
                       "Downloadserver %2 bei jeder Anfrage die IP-Adresse, den Zeitpunkt und technische Angaben "
                       "der Anfrage.")
            .arg(deployment.siteDomain, deployment.downloadHost);
    return {
        {QStringLiteral("Verantwortlicher"),
         lines({responsiblePerson.toString(), streetAddress.toString(), postalCodeAndTown.toString(),
                QStringLiteral("Deutschland"), contactEmail.toString()})},
        {QStringLiteral("Verbindungen zu KESTRAVA"),
         sentences({
             QStringLiteral("Beim Start und beim Aktualisieren ruft die App den öffentlichen Jugendkatalog ab."),
             QStringLiteral("Cover, Audio und E-Books lädt sie bei Bedarf."),
             servers,
             QStringLiteral("Die Server können diese Daten zur Auslieferung, Fehlerbehebung und Missbrauchsabwehr in "
                            "Zugriffsprotokollen verarbeiten."),
             QStringLiteral("Rechtsgrundlage ist Art. 6 Abs. 1 lit. f DSGVO."),
             QStringLiteral("Das berechtigte Interesse liegt im sicheren und zuverlässigen Betrieb."),
             QStringLiteral("Protokolldaten werden entsprechend ihrem Zweck und etwaigen gesetzlichen Pflichten "
                            "aufbewahrt."),
         })},
        {QStringLiteral("Speicherung auf diesem Gerät"),
         QStringLiteral("Die App speichert E-Books, zuletzt abgerufene Katalogdaten und den Lesestand im lokalen "
                        "KESTRAVA-Benutzerordner. Der Lesestand wird nicht an KESTRAVA übermittelt. Ein Nutzerkonto "
                        "und eine Verhaltensanalyse sind in diesem Stand nicht eingebaut.")},
        {QStringLiteral("Deine Rechte"),
         QStringLiteral("Du kannst dich an den Verantwortlichen wenden und unter den gesetzlichen Voraussetzungen "
                        "Auskunft, Berichtigung, Löschung, Einschränkung oder Datenübertragbarkeit verlangen. Einer "
                        "Verarbeitung auf Grundlage berechtigter Interessen kannst du nach Art. 21 DSGVO "
                        "widersprechen. Du hast außerdem das Recht, dich bei einer Datenschutzaufsichtsbehörde zu "
                        "beschweren.")},
    };
}

} // namespace

QString title(LegalDocument document)
{
    switch (document) {
    case LegalDocument::publisher: return QStringLiteral("Impressum");
    case LegalDocument::terms: return QStringLiteral("Nutzungsbedingungen");
    case LegalDocument::privacy: return QStringLiteral("Datenschutz");
    case LegalDocument::licenses: return QStringLiteral("Open-Source-Lizenzen");
    }
    // A value outside the cases above is undefined behaviour here, not an empty title. Code that
    // turns an int into a LegalDocument has to check its range first.
    Q_UNREACHABLE();
}

QList<LegalSection> legalSections(LegalDocument document, const Deployment &deployment)
{
    switch (document) {
    case LegalDocument::publisher: return publisherSections();
    case LegalDocument::terms: return termsSections();
    case LegalDocument::privacy: return privacySections(deployment);
    // Licences have no sections; Legal opens them on a page of their own, so an empty list is the
    // regular result here.
    case LegalDocument::licenses: return {};
    }
    Q_UNREACHABLE();
}

QString legalApplicationName()
{
    return QStringLiteral("KESTRAVA Dadoro- und Rozidizazeririz");
}

QString creditsText()
{
    // As with the host names, one arg() call fills both places, so the label may itself contain a
    // percent sign followed by a digit.
    return QStringLiteral("© %1 %2").arg(operatorDetails::creditsYear, operatorDetails::creditsLabel);
}

} // namespace kestrava
