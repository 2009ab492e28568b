#pragma once

#include "speech/SpeechEngine.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace kestrava {

// The voices for the chooser „Stimme“: „Standard“ (the speech engine's
// default voice) and then the engine's voices by name. The engine answers
// when its speech service has connected, which may take more than a second;
// until then only „Standard“ is there and `searching` is true. An engine
// that offers no voice or cannot speak leaves only „Standard“, and so does
// one that has not answered within a while (a speech service that hangs):
// then `searching` ends, and the voices still come should it answer later.
class SpeechVoices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList names READ names NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)

public:
    explicit SpeechVoices(QObject *parent = nullptr);

    const QStringList &names() const { return m_names; }
    bool searching() const { return m_searching; }

    // Asks the application's speech engine (made now unless it is) for its
    // voices; later calls only refresh the list.
    Q_INVOKABLE void search();

    // The name stored for the choice at `index`: empty for „Standard“.
    Q_INVOKABLE QString voiceAt(int index) const;
    // The index of the voice named `name`; 0 („Standard“) for an empty name or one no voice bears.
    Q_INVOKABLE int indexOf(const QString &name) const;

    // How long the search may take before the chooser stops saying so; from now on.
    void setSearchLimit(std::chrono::milliseconds limit);

signals:
    void changed();

private:
    void update();

    QPointer<SpeechEngine> m_engine;
    QStringList m_names{QStringLiteral("Standard")};
    bool m_searching = false;
    // Runs while the engine has not answered; its end ends `searching`.
    QTimer m_limit;
    bool m_gaveUp = false;
};

} // namespace kestrava
