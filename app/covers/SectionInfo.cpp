/*
 * Answers what screens ask about a section, given by its position, from the section descriptors,
 * and builds the address of its picture. Each query turns the position into an optional section
 * through sectionFromIndex and has its own answer when there is none, as for the overview.
 * AppAssets::setFolder has to run before the first picture is asked for, since addresses already
 * handed out do not follow a later change.
 */
#include "covers/SectionInfo.h"

namespace kestrava {

namespace {

// A static inside a function exists from its first use, whatever the order in which globals are
// initialised.
QString &assetFolderSetting()
{
    static QString folder;
    return folder;
}

} // namespace

void AppAssets::setFolder(const QString &folder)
{
    assetFolderSetting() = folder;
}

QString AppAssets::folder()
{
    return assetFolderSetting();
}

QUrl AppAssets::sectionPicture(YouthSection section)
{
    return QUrl::fromLocalFile(folder() + QStringLiteral("/menu/kestrava-jugend-") + sectionSlug(section)
                               + QStringLiteral(".webp"));
}

std::optional<YouthSection> sectionFromIndex(int index)
{
    return sectionAt(index);
}

int sectionIndex(std::optional<YouthSection> section)
{
    return section ? int(sectionPosition(*section)) : SectionInfo::overview();
}

QVariantList SectionInfo::sections()
{
    QVariantList positions;
    for (const SectionDescriptor &section : youthSections)
        positions.append(int(sectionPosition(section.section)));
    return positions;
}

QString SectionInfo::label(int section)
{
    const auto chosen = sectionFromIndex(section);
    return chosen ? kestrava::label(*chosen) : QStringLiteral("Übersicht");
}

QUrl SectionInfo::picture(int section)
{
    const auto chosen = sectionFromIndex(section);
    return chosen ? AppAssets::sectionPicture(*chosen) : QUrl();
}

QColor SectionInfo::cardColor(int section)
{
    const auto chosen = sectionFromIndex(section);
    // The overview has no descriptor and borrows the first section's colour.
    return QColor::fromRgba(descriptor(chosen.value_or(allYouthSections.front())).cardColor);
}

bool SectionInfo::holdsBooks(int section)
{
    const auto chosen = sectionFromIndex(section);
    return chosen && descriptor(*chosen).media == SectionMedia::books;
}

bool SectionInfo::keepsListeningPlace(int section)
{
    const auto chosen = sectionFromIndex(section);
    return chosen && descriptor(*chosen).keepsListeningPlace;
}

} // namespace kestrava
