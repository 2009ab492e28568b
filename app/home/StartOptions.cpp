/*
 * Turns the command line into a StartOptions value in two steps: the loop reads the arguments one
 * by one, and the chain of checks behind it judges how they go together, so the options may come
 * in any order. A problem is told as German text in `error`, and a bad value ends the reading at
 * once. The fields read until then stay set, so a caller has to look at `error` first. Arguments
 * that are not known are passed over without an error.
 */
#include "home/StartOptions.h"

#include "covers/SectionInfo.h"

namespace kestrava {

namespace {

struct LegalName
{
    QLatin1String name;
    LegalDocument document;
};

// The error text for --legal in parse() spells these names out, so a new entry has to be added
// there too.
constexpr LegalName legalNames[] = {
    {QLatin1String("impressum"), LegalDocument::publisher},
    {QLatin1String("nutzungsbedingungen"), LegalDocument::terms},
    {QLatin1String("datenschutz"), LegalDocument::privacy},
    {QLatin1String("lizenzen"), LegalDocument::licenses},
};

// The slugs of the sections of `media` (of all sections without it), as the
// German list "a, b und c"; `conjunction` joins the last two.
QString slugList(std::optional<SectionMedia> media, const QString &conjunction)
{
    QStringList slugs;
    for (const SectionDescriptor &section : youthSections) {
        if (!media || section.media == *media)
            slugs.append(section.slug);
    }
    // The last slug is taken out before the rest is joined: of [a, b] the rest is [a], which gives
    // "a und b". If nothing is left, the single slug is returned alone; without any slug the
    // result is empty.
    const QString last = slugs.isEmpty() ? QString() : slugs.takeLast();
    return slugs.isEmpty() ? last : slugs.join(QStringLiteral(", ")) + u' ' + conjunction + u' ' + last;
}

bool holdsBooks(std::optional<YouthSection> section)
{
    // Without a section the answer is false. The checks for --play and --save can rely on that,
    // because an entry without a section has already been refused before them.
    return section && descriptor(*section).media == SectionMedia::books;
}

} // namespace

StartOptions StartOptions::parse(const QStringList &arguments)
{
    StartOptions options;
    // Remembered until after the loop, as --section may stand behind --folder.
    bool folderGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--reader")) {
            options.openReader = true;
            continue;
        }
        if (argument == QLatin1String("--play")) {
            options.startPlayback = true;
            continue;
        }
        if (argument == QLatin1String("--back")) {
            options.backWhenPlaying = true;
            continue;
        }
        if (argument == QLatin1String("--save")) {
            options.saveOffline = true;
            continue;
        }
        if (argument == QLatin1String("--read-titles")) {
            options.readTitles = true;
            continue;
        }
        if (argument == QLatin1String("--settings")) {
            options.openSettings = true;
            continue;
        }
        // Passes over this one argument, not a value behind it: in "--foo 3" the 3 comes next and
        // is passed over as well.
        if (argument != QLatin1String("--section") && argument != QLatin1String("--folder")
            && argument != QLatin1String("--entry") && argument != QLatin1String("--legal")
            && argument != QLatin1String("--search") && argument != QLatin1String("--track"))
            continue;
        if (i + 1 >= arguments.size()) {
            options.error = QStringLiteral("%1 braucht einen Wert.").arg(argument);
            return options;
        }
        // Takes the next argument as it stands, even if it looks like an option: "--search --play"
        // searches for "--play" and starts no playback.
        const QString value = arguments[++i];
        // If an option is repeated, the last value counts. An empty text for --search or --entry
        // is accepted here, but the checks below treat it as not given.
        if (argument == QLatin1String("--search")) {
            options.searchQuery = value;
            continue;
        }
        if (argument == QLatin1String("--entry")) {
            options.entrySlug = value;
            continue;
        }
        if (argument == QLatin1String("--track")) {
            bool ok = false;
            options.startTrack = value.toInt(&ok);
            // Tracks count from 1, so "0" and "-2" are refused just like "abc". The check after
            // the loop relies on it: a number above 0 means that --track was given.
            if (!ok || options.startTrack < 1) {
                options.error = QStringLiteral("--track erwartet die Nummer eines Titels ab 1, nicht „%1“.").arg(value);
                return options;
            }
            continue;
        }
        if (argument == QLatin1String("--legal")) {
            // Forgets the page of an earlier --legal, so that an unknown name is noticed now
            // instead of leaving the earlier page in place.
            options.legalDocument.reset();
            for (const LegalName &legal : legalNames) {
                if (legal.name == value)
                    options.legalDocument = legal.document;
            }
            if (!options.legalDocument) {
                options.error = QStringLiteral("Unbekannte Seite „%1“; möglich sind impressum, nutzungsbedingungen, "
                                               "datenschutz und lizenzen.")
                                    .arg(value);
                return options;
            }
            continue;
        }
        if (argument == QLatin1String("--section")) {
            // Reset for the same reason as the page above: what is set after the loop comes from
            // this value.
            options.section.reset();
            for (YouthSection section : allYouthSections) {
                if (sectionSlug(section) == value)
                    options.section = section;
            }
            if (!options.section) {
                options.error = QStringLiteral("Unbekannter Bereich „%1“; möglich sind %2.")
                                    .arg(value, slugList(std::nullopt, QStringLiteral("und")));
                return options;
            }
            continue;
        }
        folderGiven = true;
        // A second --folder replaces the first path instead of lengthening it.
        options.folderIds.clear();
        for (const QString &part : value.split(QLatin1Char(','))) {
            bool ok = false;
            // Spaces around a number do no harm, so "3, 7" gives 3 and 7. An empty part is no
            // number, so "3,,7" and an empty value are refused.
            const qint64 id = part.trimmed().toLongLong(&ok);
            if (!ok) {
                options.error =
                    QStringLiteral("--folder erwartet Ordnernummern mit Kommas dazwischen, nicht „%1“.").arg(value);
                return options;
            }
            options.folderIds.append(id);
        }
    }
    // Reports the first problem only, so the order of the checks decides the message: "--back
    // --track 2" without --play complains about --back. Later checks build on earlier ones, so a
    // new check has to be put in with care for its place.
    if (folderGiven && !options.section)
        options.error = QStringLiteral("--folder braucht --section.");
    else if (!options.entrySlug.isEmpty() && !options.section)
        options.error = QStringLiteral("--entry braucht --section.");
    else if (options.openReader && (options.entrySlug.isEmpty() || !holdsBooks(options.section)))
        options.error = QStringLiteral("--reader braucht --section %1 und --entry.")
                            .arg(slugList(SectionMedia::books, QStringLiteral("oder")));
    else if (options.startPlayback && (options.entrySlug.isEmpty() || holdsBooks(options.section)))
        options.error = QStringLiteral("--play braucht --section %1 und --entry.")
                            .arg(slugList(SectionMedia::audio, QStringLiteral("oder")));
    else if (options.backWhenPlaying && !options.startPlayback)
        options.error = QStringLiteral("--back braucht --play.");
    else if (options.startTrack > 0 && !options.startPlayback)
        options.error = QStringLiteral("--track braucht --play.");
    else if (options.saveOffline && (options.entrySlug.isEmpty() || holdsBooks(options.section)))
        options.error = QStringLiteral("--save braucht --section %1 und --entry.")
                            .arg(slugList(SectionMedia::audio, QStringLiteral("oder")));
    else if (!options.searchQuery.isEmpty() && !options.entrySlug.isEmpty())
        options.error = QStringLiteral("--search geht nicht zusammen mit --entry.");
    else if (options.legalDocument && !options.entrySlug.isEmpty())
        options.error = QStringLiteral("--legal geht nicht zusammen mit --entry.");
    return options;
}

int StartOptions::sectionPosition() const
{
    return sectionIndex(section);
}

QVariantList StartOptions::folderList() const
{
    // The ids keep the order in which --folder named them; without --folder the list is empty.
    QVariantList list;
    for (qint64 id : folderIds)
        list.append(id);
    return list;
}

} // namespace kestrava
