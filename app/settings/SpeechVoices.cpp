/*
 * Builds the voice list from the application's speech engine. The first search connects to the
 * engine and starts a one-shot timer if it is still starting. Status changes, the timer and later
 * searches lead to update, which rebuilds the list and signals only a difference.
 */
#include "settings/SpeechVoices.h"

#include "speech/SpeechLibrary.h"

namespace kestrava {

using namespace std::chrono_literals;

SpeechVoices::SpeechVoices(QObject *parent)
    : QObject(parent)
{
    // Far longer than a speech service takes to connect on a slow machine.
    m_limit.setInterval(20s);
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        m_gaveUp = true;
        update();
    });
}

void SpeechVoices::search()
{
    if (!m_engine) {
        m_engine = &applicationSpeech();
        connect(m_engine, &SpeechEngine::statusChanged, this, &SpeechVoices::update);
        if (m_engine->status() == SpeechEngine::Status::starting)
            m_limit.start();
    }
    update();
}

void SpeechVoices::setSearchLimit(std::chrono::milliseconds limit)
{
    m_limit.setInterval(limit);
    if (m_limit.isActive())
        m_limit.start();
}

void SpeechVoices::update()
{
    if (!m_engine)
        return;
    // Giving up ends only `searching`; the test for ready below ignores it, so a late answer still
    // fills the list.
    const bool searching = m_engine->status() == SpeechEngine::Status::starting && !m_gaveUp;
    QStringList names{QStringLiteral("Standard")};
    if (m_engine->status() == SpeechEngine::Status::ready) {
        for (const QString &name : m_engine->voiceNames()) {
            if (!name.isEmpty() && !names.contains(name))
                names.append(name);
        }
    }
    if (searching == m_searching && names == m_names)
        return;
    m_searching = searching;
    m_names = names;
    emit changed();
}

QString SpeechVoices::voiceAt(int index) const
{
    return index <= 0 || index >= m_names.size() ? QString() : m_names[index];
}

int SpeechVoices::indexOf(const QString &name) const
{
    if (name.isEmpty())
        return 0;
    // The search skips entry 0, the fixed „Standard“; update drops an engine voice of that same
    // name as a duplicate.
    const qsizetype index = m_names.indexOf(name, 1);
    return index < 0 ? 0 : int(index);
}

} // namespace kestrava
