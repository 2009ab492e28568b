/*
 * Reads a book aloud sentence by sentence and goes on through paragraphs and chapters. prepare
 * turns a paragraph's HTML into text on a worker thread, speakSentence marks a sentence and splits
 * it into pieces, sayPiece hands one piece to the engine, and onSpoken says the next piece or
 * calls advance. Two numbers keep late events out: m_generation rises whenever a run is halted or
 * a new paragraph is prepared, and m_utterance is the one piece whose report counts.
 */
#include "reader/ReadAloud.h"

#include <QException>

#include "core/ErrorText.h"

#include "core/FileSystemError.h"

#include "reading/ReaderHtml.h"
#include "speech/SpeechLibrary.h"

#include <QFuture>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <array>
#include <cmath>

Q_LOGGING_CATEGORY(lcReadAloud, "kestrava.reader")

namespace kestrava {

namespace {

// The engine's rates of "Langsam", "Normal" and "Schnell".
constexpr std::array<double, 3> rates{-0.4, 0.0, 0.35};
// An index into rates, so the normal speed gives the rate 0.0.
constexpr int normalSpeed = 1;

// The speed chosen last, for every book: stored (ReadAloudSpeedSetting) where there is a data folder.
std::shared_ptr<ReadAloudSpeedSetting> speedSetting()
{
    try {
        return ReadAloudSpeedSetting::shared();
    } catch (const FileSystemError &) {
        return nullptr;
    }
}

// The voice chosen on the settings screen, where there is a data folder; else the engine's default.
std::shared_ptr<ReadAloudVoiceSetting> voiceSetting()
{
    try {
        return ReadAloudVoiceSetting::shared();
    } catch (const FileSystemError &) {
        return nullptr;
    }
}

// The speed of this run where it cannot be stored.
int &unstoredSpeed()
{
    static int speed = normalSpeed;
    return speed;
}

// Takes the stored value once it is read (at once when the store knows it already).
template<typename Format>
QCoro::Task<void> takeStored(std::shared_ptr<Setting<Format>> setting, QPointer<ReadAloud> readAloud,
                             void (ReadAloud::*take)(typename Format::Value))
{
    QCoro::Task<typename Format::Value> reading = setting->read();
    const typename Format::Value value = co_await reading;
    // The reader may have been destroyed during the wait; the pointer is null then and the value
    // is dropped.
    if (readAloud)
        (readAloud.data()->*take)(value);
}

QCoro::Task<void> keepSpeed(QCoro::Task<void> saving)
{
    try {
        co_await saving;
    } catch (const QException &) {
        // The speed holds for this run.
        qCInfo(lcReadAloud).noquote() << "Vorlesetempo konnte nicht gespeichert werden: "
                                             + errorText(std::current_exception());
    }
}

} // namespace

ReadAloud::ReadAloud(ReaderParagraphs &paragraphs, QObject *parent)
    : QObject(parent)
    , m_paragraphs(paragraphs)
    , m_speedSetting(speedSetting())
    , m_speed(m_speedSetting ? normalSpeed : unstoredSpeed())
{
    // The stored speed once it is read, and every one chosen elsewhere (the settings screen).
    if (m_speedSetting) {
        m_speedSetting->watch(this, [this](int speed) { takeSpeed(speed); });
        takeStored(m_speedSetting, QPointer<ReadAloud>(this), &ReadAloud::takeSpeed);
    }
    // Likewise the voice, which only the settings screen chooses.
    if (const std::shared_ptr<ReadAloudVoiceSetting> voices = voiceSetting()) {
        voices->watch(this, [this](const QString &voice) { takeVoice(voice); });
        takeStored(voices, QPointer<ReadAloud>(this), &ReadAloud::takeVoice);
    }
    // A reader opened after the engine has said that it cannot speak shows so at once.
    if (SpeechEngine *made = applicationSpeechIfMade())
        setEngine(made);
}

ReadAloud::~ReadAloud()
{
    // The engine and the turn live outside this object and must learn that reading has ended.
    // Clearing the mark needs the paragraphs, which BookReaderState declares before its ReadAloud
    // so that they are destroyed after it.
    stop();
}

void ReadAloud::setEngine(SpeechEngine *engine)
{
    if (m_engine == engine)
        return;
    if (m_engine)
        disconnect(m_engine, nullptr, this, nullptr);
    m_engine = engine;
    connect(engine, &SpeechEngine::spoken, this, &ReadAloud::onSpoken);
    connect(engine, &SpeechEngine::failed, this, &ReadAloud::onFailed);
    connect(engine, &SpeechEngine::statusChanged, this, &ReadAloud::onEngineStatus);
    // Speed and voice may have arrived while there was no engine; takeSpeed and takeVoice just
    // stored them then, so they are handed over here.
    engine->setRate(rates[m_speed]);
    engine->setVoice(m_voice);
    emit changed();
}

void ReadAloud::setTurn(SoundTurn *turn)
{
    if (m_turn == turn)
        return;
    if (m_turn)
        disconnect(m_turn.data(), nullptr, this, nullptr);
    m_turn = turn;
    // A request to end some other sound leaves reading alone, whereas silenced stops it in any
    // case.
    connect(turn, &SoundTurn::endRequested, this, [this](SoundTurn::Sound sound) {
        if (sound == SoundTurn::Sound::reading)
            stop();
    });
    connect(turn, &SoundTurn::silenced, this, &ReadAloud::stop);
}

SpeechEngine &ReadAloud::engine()
{
    if (!m_engine)
        setEngine(&applicationSpeech());
    return *m_engine;
}

SoundTurn &ReadAloud::turn()
{
    if (!m_turn)
        setTurn(&SoundTurn::shared());
    return *m_turn;
}

bool ReadAloud::available() const
{
    // No engine yet counts as available, since start fetches one.
    return !m_engine || m_engine->status() != SpeechEngine::Status::unavailable;
}

QString ReadAloud::unavailableReason() const
{
    return m_engine ? m_engine->unavailableReason() : QString();
}

QStringList ReadAloud::speedNames()
{
    return {QStringLiteral("Langsam"), QStringLiteral("Normal"), QStringLiteral("Schnell")};
}

int ReadAloud::speed() const
{
    return m_speed;
}

void ReadAloud::setSpeed(int speed)
{
    if (speed < 0 || speed >= int(rates.size()) || speed == m_speed)
        return;
    if (!m_speedSetting) {
        unstoredSpeed() = speed;
        takeSpeed(speed);
        return;
    }
    // The store's watcher takes it at once; the file follows.
    QCoro::Task<void> saving = m_speedSetting->save(speed);
    keepSpeed(std::move(saving));
}

void ReadAloud::takeSpeed(int speed)
{
    // Checked here too, because stored and watched values come this way without passing setSpeed,
    // and one outside 0 to 2 would index past rates.
    if (speed < 0 || speed >= int(rates.size()) || speed == m_speed)
        return;
    m_speed = speed;
    // The next piece is said at the new speed.
    if (m_engine)
        m_engine->setRate(rates[speed]);
    emit changed();
}

void ReadAloud::takeVoice(QString voice)
{
    if (voice == m_voice)
        return;
    m_voice = std::move(voice);
    // The next piece is said in the new voice.
    if (m_engine)
        m_engine->setVoice(m_voice);
}

QString ReadAloud::markedSentence() const
{
    return m_marked ? m_text.sliced(m_sentence.start, m_sentence.length) : QString();
}

double ReadAloud::markedPlace() const
{
    // A sentence that starts at character 50 of 200 gives 0.25.
    return m_marked && !m_text.isEmpty() ? double(m_sentence.start) / double(m_text.size()) : 0.0;
}

void ReadAloud::toggle()
{
    switch (m_phase) {
    case Phase::idle: start(); break;
    case Phase::paused: resume(); break;
    case Phase::preparing:
    case Phase::speaking: pause(); break;
    }
}

void ReadAloud::start()
{
    if (!available() || m_phase != Phase::idle || m_paragraphs.paragraphs().isEmpty())
        return;
    m_problem.clear();
    engine();
    turn().take(SoundTurn::Sound::reading);
    const auto [paragraph, share] = m_book.top ? m_book.top() : std::pair<int, double>{0, 0.0};
    // The reported place is fitted to the chapter: with 10 paragraphs, 12 becomes 9.
    prepare(std::clamp<int>(paragraph, 0, int(m_paragraphs.paragraphs().size()) - 1), share);
}

void ReadAloud::pause()
{
    if (!reading())
        return;
    // A prepare still waiting for its text sees the changed number and gives up, and with the
    // utterance cleared the halted piece's late report cannot move reading on.
    ++m_generation;
    m_utterance = 0;
    engine().stop();
    // Halted while the text was on its way: going on starts with that paragraph.
    if (m_phase == Phase::preparing) {
        // The empty sentence sends resume through prepare, which reads the paragraph from its
        // start.
        m_sentence = {};
        m_paragraph = m_pendingParagraph;
        setMark(false);
    }
    setPhase(Phase::paused);
}

void ReadAloud::resume()
{
    if (m_phase != Phase::paused || !available())
        return;
    turn().take(SoundTurn::Sound::reading);
    if (m_sentence.isEmpty() || m_paragraph < 0) {
        prepare(std::max(m_paragraph, 0), 0);
        return;
    }
    setPhase(Phase::speaking);
    // A sentence halted midway is said again from its first piece, as speakSentence resets
    // m_piece.
    speakSentence(m_sentence);
}

void ReadAloud::stop()
{
    // Raised first, so that a waiting prepare, and speakSentence or advance after their callbacks,
    // notice that reading was stopped.
    ++m_generation;
    if (m_phase == Phase::idle)
        return;
    m_utterance = 0;
    if (m_engine)
        m_engine->stop();
    if (m_turn)
        m_turn->release(SoundTurn::Sound::reading);
    m_sentence = {};
    m_paragraph = -1;
    m_reachedParagraph = -1;
    m_text.clear();
    setMark(false);
    setPhase(Phase::idle);
}

// The members keep describing the previous paragraph until the text is there; until then
// m_pendingParagraph holds the new one for pause. The worker gets copies of the HTML and the share
// and touches no member.
QCoro::Task<void> ReadAloud::prepare(int paragraph, double share)
{
    const QPointer<ReadAloud> self(this);
    const int generation = ++m_generation;
    m_pendingParagraph = paragraph;
    setPhase(Phase::preparing);
    const QString html = m_paragraphs.paragraphs().value(paragraph);
    QFuture<Prepared> preparing = QtConcurrent::run([html, share] {
        Prepared prepared{spokenText(html), {}};
        // A share of 0.5 in 300 characters gives 150 and so the sentence at that place; 0 takes
        // the first sentence.
        const qsizetype at = qsizetype(std::floor(std::clamp(share, 0.0, 1.0) * double(prepared.text.size())));
        prepared.sentence = at > 0 ? sentenceAt(prepared.text, at) : nextSentence(prepared.text, 0);
        return prepared;
    });
    const Prepared prepared = co_await preparing;
    // The object may be gone after the wait, so self is tested before m_generation is read through
    // it.
    if (!self || generation != self->m_generation)
        co_return;
    m_paragraph = paragraph;
    m_text = prepared.text;
    m_sentence = prepared.sentence;
    setPhase(Phase::speaking);
    // A paragraph with nothing to say is passed over: advance looks further in it and then
    // prepares the next.
    if (m_sentence.isEmpty() || !isSayable(m_text, m_sentence)) {
        advance();
        co_return;
    }
    speakSentence(m_sentence);
}

void ReadAloud::speakSentence(TextSpan sentence)
{
    m_sentence = sentence;
    m_pieces = spokenPieces(m_text, sentence);
    m_piece = 0;
    setMark(true);
    // The position is kept at each paragraph that is read, as if the text had been scrolled there.
    if (m_reachedParagraph != m_paragraph) {
        // Noted before the callback and compared per paragraph, so its second sentence does not
        // report it again. The callback may stop reading; the generation then differs and nothing
        // more is said.
        m_reachedParagraph = m_paragraph;
        const int generation = m_generation;
        if (m_book.reached)
            m_book.reached(m_paragraph);
        if (generation != m_generation)
            return;
    }
    sayPiece();
}

void ReadAloud::sayPiece()
{
    const TextSpan piece = m_pieces[m_piece];
    SpeechEngine &speech = engine();
    // The number is stored before say, so a report that came during the call would already match.
    m_utterance = speech.newUtterance();
    speech.say(m_utterance, m_text.sliced(piece.start, piece.length));
}

// Looks for the next sayable sentence in this paragraph, then for the next paragraph, then for the
// next chapter, and stops when there is none.
void ReadAloud::advance()
{
    for (TextSpan next = nextSentence(m_text, m_sentence.end()); !next.isEmpty();
         next = nextSentence(m_text, next.end())) {
        if (isSayable(m_text, next)) {
            speakSentence(next);
            return;
        }
    }
    if (m_paragraph + 1 < m_paragraphs.paragraphs().size()) {
        prepare(m_paragraph + 1, 0);
        return;
    }
    // The chapter's end: on with the next one, or the book is read.
    const int generation = ++m_generation;
    setMark(false);
    // Without this, a chapter with a single paragraph would leave 0 here, and paragraph 0 of the
    // next chapter would not be reported as reached.
    m_reachedParagraph = -1;
    // nextChapter replaces the paragraphs. If reading was stopped or prepared anew meanwhile, the
    // generation differs and this run must not start the new chapter.
    if (m_book.nextChapter && m_book.nextChapter() && generation == m_generation && !m_paragraphs.paragraphs().isEmpty()) {
        prepare(0, 0);
        return;
    }
    stop();
}

void ReadAloud::onSpoken(int utterance)
{
    if (utterance != m_utterance || m_phase != Phase::speaking)
        return;
    m_utterance = 0;
    // With three pieces the index goes to 1 and 2, each said in turn; at 3 the sentence is done.
    if (++m_piece < m_pieces.size()) {
        sayPiece();
        return;
    }
    advance();
}

void ReadAloud::onFailed(int utterance, const QString &message)
{
    if (utterance != m_utterance || m_phase != Phase::speaking)
        return;
    qCInfo(lcReadAloud).noquote() << "Vorlesen abgebrochen: " + message;
    // Set before stop, whose changed signal thus already finds the message; the next start clears
    // it.
    m_problem = QStringLiteral("Die Sprachausgabe hat nicht gesprochen.");
    stop();
    emit changed();
}

void ReadAloud::onEngineStatus()
{
    if (m_engine && m_engine->status() == SpeechEngine::Status::unavailable)
        stop();
    emit changed();
}

void ReadAloud::setPhase(Phase phase)
{
    // Paused counts as silent, though the turn is kept until stop releases it.
    if (m_turn)
        m_turn->setSounding(SoundTurn::Sound::reading, phase == Phase::preparing || phase == Phase::speaking);
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit changed();
}

void ReadAloud::setMark(bool marked)
{
    if (marked)
        m_paragraphs.setMark(m_paragraph, m_sentence.start, m_sentence.length);
    else if (m_marked)
        m_paragraphs.clearMark();
    m_marked = marked;
    // Sent without comparing: from one sentence to the next marked stays true while the marked
    // text changes.
    emit markChanged();
}

} // namespace kestrava
