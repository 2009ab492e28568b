#include "covers/SectionInfo.h"

namespace kestrava {

namespace {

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
    if (index < 0 || index >= static_cast<int>(allYouthSections.size()))
        return std::nullopt;
    return allYouthSections[static_cast<std::size_t>(index)];
}

int sectionIndex(std::optional<YouthSection> section)
{
    return section ? static_cast<int>(*section) : -1;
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
    switch (sectionFromIndex(section).value_or(YouthSection::music)) {
    case YouthSection::music: return QColor::fromRgba(0xFFFFDA84);
    case YouthSection::stories: return QColor::fromRgba(0xFFE4D3FF);
    case YouthSection::books: return QColor::fromRgba(0xFFD3F0E2);
    }
    Q_UNREACHABLE();
}

} // namespace kestrava
