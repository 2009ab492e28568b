#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// Delivers the chapters of an e-book from its local copy in the data folder,
// downloading the EPUB file on first use. Concurrent openings of one book share
// one load.
class BookCache : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Die Anwendung legt den Buchspeicher beim Start an.")

public:
    explicit BookCache(QString folder, QObject *parent = nullptr);

    const QString &folder() const { return m_folder; }

private:
    QString m_folder;
};

} // namespace kestrava
