#pragma once

#include "reading/TypeSizeSetting.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace kestrava {

// The settings that the screens show and change, for QML. Each is a property
// that holds its default until its file is read, follows every save of its
// store (also one made in C++, such as the reader's type size keys) and
// saves what QML writes into it. A save that fails keeps the value for this
// run and is reported through saveFailed; nothing is lost or half written.
class AppSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The reader's type size in logical pixels; one of typeSizes.
    Q_PROPERTY(int typeSize READ typeSize WRITE setTypeSize NOTIFY typeSizeChanged)
    Q_PROPERTY(QList<int> typeSizes READ typeSizes CONSTANT)
    Q_PROPERTY(int defaultTypeSize READ defaultTypeSize CONSTANT)

public:
    // The stores of the settings; one that is missing (the data folder is
    // unknown) leaves its setting at the default, changeable for this run.
    struct Stores
    {
        std::shared_ptr<TypeSizeSetting> typeSize;

        // The stores of the data folder, shared with every other user of them.
        static Stores ofDataFolder();
    };

    explicit AppSettings(Stores stores, QObject *parent = nullptr);

    const Stores &stores() const { return m_stores; }

    int typeSize() const { return m_typeSize; }
    // A size that is no step is refused (and logged).
    void setTypeSize(int pixelSize);
    static QList<int> typeSizes();
    static int defaultTypeSize();

    // Every QML engine sees the data folder's settings.
    static AppSettings *create(QQmlEngine *, QJSEngine *);

signals:
    void typeSizeChanged();
    // A setting could not be saved: "Einstellung konnte nicht gespeichert werden: …".
    void saveFailed(const QString &message);

private:
    template<typename Format>
    void follow(const std::shared_ptr<Setting<Format>> &store, typename Format::Value AppSettings::*value,
                void (AppSettings::*changed)());
    template<typename Format>
    void store(const std::shared_ptr<Setting<Format>> &store, typename Format::Value AppSettings::*value,
               void (AppSettings::*changed)(), typename Format::Value newValue);

    Stores m_stores;
    int m_typeSize;
};

} // namespace kestrava
