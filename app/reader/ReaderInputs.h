#pragma once

#include "ebook/Chapter.h"
#include "reading/ReadingProgress.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace kestrava {

// Told that a download begins (none: its size is still open), then the share
// of the file received so far.
using DownloadProgress = std::function<void(std::optional<double> fraction)>;

// Obtains a book's chapters, never an empty list, or fails.
using ChapterLoader = std::function<QFuture<QList<Chapter>>(DownloadProgress onProgress)>;

// The reader's chapter loader as QML passes it along.
class ChapterLoaderValue
{
    Q_GADGET
    QML_VALUE_TYPE(chapterLoader)
    QML_UNCREATABLE("Der Kapitellader kommt von der Detailseite des Buchs.")

public:
    ChapterLoaderValue() = default;
    explicit ChapterLoaderValue(ChapterLoader load)
        : m_load(std::move(load))
    {
    }

    const ChapterLoader &load() const { return m_load; }

private:
    ChapterLoader m_load;
};

// A book's reading progress store as QML passes it along.
class ReadingProgressValue
{
    Q_GADGET
    QML_VALUE_TYPE(readingProgress)
    QML_UNCREATABLE("Der Lesestand kommt von der Detailseite des Buchs.")

public:
    ReadingProgressValue() = default;
    explicit ReadingProgressValue(std::shared_ptr<ReadingProgress> store)
        : m_store(std::move(store))
    {
    }

    const std::shared_ptr<ReadingProgress> &store() const { return m_store; }

    bool operator==(const ReadingProgressValue &) const = default;

private:
    std::shared_ptr<ReadingProgress> m_store;
};

} // namespace kestrava
