#pragma once

#include "core/SoundTurn.h"
#include "reader/ReaderParagraphs.h"
#include "reading/ReaderLookSettings.h"
#include "speech/Sentences.h"
#include "speech/SpeechEngine.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <utility>

namespace kestrava {

// What reading aloud needs of the reader: where the text on screen begins,
// the way on to the next chapter, and where to keep the reading position.
struct ReadAloudBook
{
    // The paragraph at the top of the text, and the share of its height that lies above the edge.
    std::function<std::pair<int, double>()> top;
    // Shows the next chapter from its start; false at the end of the book.
    std::function<bool()> nextChapter;
    // Reading has reached this paragraph of the chapter on screen.
    std::function<void(int)> reached;
};

// "Vorlesen": speaks the chapter on screen sentence by sentence (Sentences.h),
// from the sentence at the top of the text on, marks the sentence being
// spoken in the paragraphs (ReaderParagraphs::setMark) and goes on with the
// next chapter at a chapter's end, up to the end of the book. Headings are
// read; pictures only by their alt texts, and only where a paragraph holds
// nothing else (spokenText). The text of each paragraph is worked out on a
// worker thread when reading reaches it, so a chapter of any length starts at
// once; a sentence longer than about 300 characters is said in pieces.
//
// Pausing keeps the sentence, and going on says it again from its start.
// Reading takes the sound turn (core/SoundTurn.h), so that playback pauses;
// it stops when playback plays, when the sleep timer's time has come and when
// the reader stops it (another chapter chosen, the reader left). The speed is
// one for every book, stored in the data folder (ReadAloudSpeedSetting), and
// so is the voice chosen on the settings screen (ReadAloudVoiceSetting).
class ReadAloud : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Gehört zum Zustand des Lesebildschirms.")
    // Reading or about to: the button says "Vorlesen anhalten".
    Q_PROPERTY(bool reading READ reading NOTIFY changed)
    // Halted within a sentence, which "Vorlesen" takes up again.
    Q_PROPERTY(bool paused READ paused NOTIFY changed)
    // False once the speech engine has said that it cannot speak.
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(QString unavailableReason READ unavailableReason NOTIFY changed)
    // Why the last reading ended before its time, until reading starts again; empty otherwise.
    Q_PROPERTY(QString problem READ problem NOTIFY changed)
    // An index into speedNames: "Langsam", "Normal", "Schnell".
    Q_PROPERTY(int speed READ speed WRITE setSpeed NOTIFY changed)
    Q_PROPERTY(QStringList speedNames READ speedNames CONSTANT)
    // The paragraph whose sentence is marked; -1 while none is.
    Q_PROPERTY(int markedParagraph READ markedParagraph NOTIFY markChanged)
    Q_PROPERTY(QString markedSentence READ markedSentence NOTIFY markChanged)
    // Where the marked sentence begins in its paragraph's text, from 0 to 1.
    Q_PROPERTY(double markedPlace READ markedPlace NOTIFY markChanged)

public:
    ReadAloud(ReaderParagraphs &paragraphs, QObject *parent = nullptr);
    ~ReadAloud() override;

    void setBook(ReadAloudBook book) { m_book = std::move(book); }
    // The engine and the turn; the application's own unless set before the first use.
    void setEngine(SpeechEngine *engine);
    void setTurn(SoundTurn *turn);

    bool reading() const { return m_phase == Phase::preparing || m_phase == Phase::speaking; }
    bool paused() const { return m_phase == Phase::paused; }
    bool available() const;
    QString unavailableReason() const;
    const QString &problem() const { return m_problem; }
    static QStringList speedNames();
    int speed() const;
    void setSpeed(int speed);
    int markedParagraph() const { return m_marked ? m_paragraph : -1; }
    QString markedSentence() const;
    double markedPlace() const;
    // The sentence being spoken or paused at, within markedParagraph's spoken text.
    TextSpan sentence() const { return m_sentence; }

    // The button and Ctrl+Shift+L: starts, pauses or goes on.
    Q_INVOKABLE void toggle();
    // Starts at the sentence at the top of the text.
    void start();
    void pause();
    void resume();
    // Ends reading and its marking; the reader calls it when the chapter is chosen or the reader goes.
    Q_INVOKABLE void stop();

signals:
    void changed();
    void markChanged();

private:
    void takeSpeed(int speed);
    void takeVoice(QString voice);

    enum class Phase { idle, preparing, speaking, paused };

    struct Prepared
    {
        QString text;
        TextSpan sentence;
    };

    SpeechEngine &engine();
    SoundTurn &turn();
    // Works out the text of `paragraph` and speaks from the sentence that holds the given share of it.
    QCoro::Task<void> prepare(int paragraph, double share);
    void speakSentence(TextSpan sentence);
    void sayPiece();
    // On to the next sentence that has something to say, in this paragraph or the ones after.
    void advance();
    void onSpoken(int utterance);
    void onFailed(int utterance, const QString &message);
    void onEngineStatus();
    void setPhase(Phase phase);
    void setMark(bool marked);

    ReaderParagraphs &m_paragraphs;
    // None without a data folder: then the speed holds for the run.
    std::shared_ptr<ReadAloudSpeedSetting> m_speedSetting;
    int m_speed;
    // The name of the voice chosen on the settings screen; empty: the engine's default.
    QString m_voice;
    ReadAloudBook m_book;
    QPointer<SpeechEngine> m_engine;
    QPointer<SoundTurn> m_turn;
    Phase m_phase = Phase::idle;
    // Counts the starts and stops, so that a text worked out for an earlier one is dropped.
    int m_generation = 0;
    int m_paragraph = -1;
    // The paragraph whose text is on its way.
    int m_pendingParagraph = -1;
    // The paragraph last handed to ReadAloudBook::reached.
    int m_reachedParagraph = -1;
    QString m_text;
    TextSpan m_sentence;
    QList<TextSpan> m_pieces;
    qsizetype m_piece = 0;
    int m_utterance = 0;
    bool m_marked = false;
    QString m_problem;
};

} // namespace kestrava
