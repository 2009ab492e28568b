#pragma once

#include "ebook/Chapter.h"
#include "reader/ChapterTitleList.h"
#include "reader/ReadAloud.h"
#include "reader/ReaderInputs.h"
#include "reader/ReaderParagraphs.h"
#include "reading/ReaderLookSettings.h"
#include "reading/ReadingPosition.h"
#include "reading/TypeSize.h"
#include "reading/TypeSizeSetting.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace kestrava {

// Where a laid-out paragraph stands in the list's visible area: its index and
// its leading and trailing edge as fractions of the visible height (0 is the
// top edge, 1 the bottom edge).
struct ParagraphPlace
{
    int index = 0;
    double leading = 0;
    double trailing = 0;
};

// The first paragraph that is at least partly visible, or none.
std::optional<int> firstVisibleParagraph(const QList<ParagraphPlace> &places);
// The place of that paragraph, or none.
std::optional<ParagraphPlace> firstVisiblePlace(const QList<ParagraphPlace> &places);

// The reader's state: it loads the chapters and the saved position when it is
// set up, shows one chapter at a time and saves the position whenever a
// scroll ends, the chapter changes and the reader closes. The type size, the
// colours, the typeface and the line spacing are settings for every book
// (TypeSizeSetting, ReaderLookSettings.h) that the reader follows while it is
// open, also when they change elsewhere (the settings screen); a change
// keeps the paragraph at the top where it stands. Reading aloud (ReadAloud) goes on with the next
// chapter by itself and keeps the position at the paragraph that it reads,
// as if the text had been scrolled there; choosing a chapter and closing
// stop it. After close() and
// after its destruction nothing that arrives late changes it any more; saves
// already handed to the store still finish.
class BookReaderState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    // Inputs, set once before the state is set up.
    Q_PROPERTY(QString bookTitle READ bookTitle WRITE setBookTitle NOTIFY inputsChanged)
    Q_PROPERTY(kestrava::ChapterLoaderValue loadChapters READ loadChapters WRITE setLoadChapters NOTIFY inputsChanged)
    Q_PROPERTY(QString startChapter READ startChapter WRITE setStartChapter NOTIFY inputsChanged)
    Q_PROPERTY(kestrava::ReadingProgressValue readingProgress READ readingProgress WRITE setReadingProgress NOTIFY
                   inputsChanged)

    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(View view READ view NOTIFY changed)
    Q_PROPERTY(bool downloading READ downloading NOTIFY changed)
    Q_PROPERTY(bool downloadFractionKnown READ downloadFractionKnown NOTIFY changed)
    Q_PROPERTY(double downloadFraction READ downloadFractionOrZero NOTIFY changed)
    Q_PROPERTY(bool progressError READ progressError NOTIFY changed)
    Q_PROPERTY(int chapterIndex READ chapterIndex NOTIFY changed)
    Q_PROPERTY(int chapterCount READ chapterCount NOTIFY changed)
    Q_PROPERTY(kestrava::ChapterTitleList *chapterTitles READ chapterTitleList CONSTANT)
    Q_PROPERTY(int startParagraph READ startParagraph NOTIFY changed)
    Q_PROPERTY(double startOffset READ startOffset NOTIFY changed)
    Q_PROPERTY(int typeSize READ typeSize NOTIFY changed)
    Q_PROPERTY(bool smallerTypeAvailable READ smallerTypeAvailable NOTIFY changed)
    Q_PROPERTY(bool largerTypeAvailable READ largerTypeAvailable NOTIFY changed)
    // The look: the scheme's colours, the font family and the line height (a multiple of the type size).
    Q_PROPERTY(QColor pageColour READ pageColour NOTIFY changed)
    Q_PROPERTY(QColor textColour READ textColour NOTIFY changed)
    Q_PROPERTY(QColor linkColour READ linkColour NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY changed)
    Q_PROPERTY(double lineHeight READ lineHeight NOTIFY changed)
    Q_PROPERTY(kestrava::ReaderParagraphs *paragraphs READ paragraphs CONSTANT)
    Q_PROPERTY(kestrava::ReadAloud *readAloud READ readAloud CONSTANT)

public:
    // What the screen shows: the loading page, the text or the failure.
    enum class View { Loading, Reading, Failed };
    Q_ENUM(View)

    explicit BookReaderState(QObject *parent = nullptr);
    ~BookReaderState() override;

    const QString &bookTitle() const { return m_bookTitle; }
    void setBookTitle(const QString &title);
    ChapterLoaderValue loadChapters() const { return ChapterLoaderValue(m_loader); }
    void setLoadChapters(const ChapterLoaderValue &loader);
    void setLoader(ChapterLoader loader);
    const QString &startChapter() const { return m_startChapter; }
    void setStartChapter(const QString &chapter);
    ReadingProgressValue readingProgress() const { return ReadingProgressValue(m_progress); }
    void setReadingProgress(const ReadingProgressValue &progress);
    void setProgressStore(std::shared_ptr<ReadingProgress> store);
    // The type size setting; the data folder's (TypeSizeSetting::shared) unless one is set.
    void setTypeSizeSetting(std::shared_ptr<TypeSizeSetting> setting);
    // The look's settings; the data folder's unless these are set.
    void setLookSettings(std::shared_ptr<ColourSchemeSetting> colours, std::shared_ptr<TypefaceSetting> typeface,
                         std::shared_ptr<LineSpacingSetting> spacing);

    bool failed() const { return m_failed; }
    bool loaded() const { return m_chapters.has_value(); }
    View view() const { return m_failed ? View::Failed : (loaded() ? View::Reading : View::Loading); }
    bool downloading() const { return m_downloading; }
    const std::optional<double> &downloadFraction() const { return m_downloadFraction; }
    bool downloadFractionKnown() const { return m_downloadFraction.has_value(); }
    double downloadFractionOrZero() const { return m_downloadFraction.value_or(0); }
    bool progressError() const { return m_progressError; }
    int chapterIndex() const { return m_chapterIndex; }
    int chapterCount() const { return m_chapters ? int(m_chapters->size()) : 0; }
    // The titles as the chapter bar shows them (displayedChapterTitle).
    QStringList chapterTitles() const { return m_chapterTitles.titles(); }
    ChapterTitleList *chapterTitleList() { return &m_chapterTitles; }
    // The width of the widest of them in `font`, for a chooser as wide as it
    // needs: measured on the titles with the most characters (ChapterTitleList).
    Q_INVOKABLE qreal widestChapterTitle(const QFont &font) const { return m_chapterTitles.widestAdvance(font); }
    int startParagraph() const { return m_startParagraph; }
    // How much of the start paragraph lies above the top edge, as a share of
    // its height: 0 after opening and after a chapter change.
    double startOffset() const { return m_startOffset; }
    // The text size in logical pixels (typeSize::steps).
    int typeSize() const { return m_typeSize; }
    bool smallerTypeAvailable() const;
    bool largerTypeAvailable() const;
    ColourScheme colourScheme() const { return m_colourScheme; }
    QColor pageColour() const { return readerColours(m_colourScheme).page; }
    QColor textColour() const { return readerColours(m_colourScheme).text; }
    QColor linkColour() const { return readerColours(m_colourScheme).link; }
    // The typeface's family, the application's font for „Standard“.
    QString fontFamily() const;
    double lineHeight() const { return lineHeightOf(m_lineSpacing); }
    ReaderParagraphs *paragraphs() { return &m_paragraphs; }
    ReadAloud *readAloud() { return &m_readAloud; }
    const std::optional<ReadingPosition> &lastSaved() const { return m_lastSaved; }
    const QList<ParagraphPlace> &positions() const { return m_positions; }

    // Loads the chapters and the saved position; the QML engine calls it once
    // the inputs are set.
    void start();
    // "Erneut versuchen": opens the book again after a failure.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void selectChapter(int index);
    // Where the laid-out paragraphs of the list stand now (ParagraphPlace as
    // objects with "index", "leading" and "trailing").
    Q_INVOKABLE void reportPositions(const QVariantList &places);
    void setPositions(QList<ParagraphPlace> places);
    // The text has been scrolled: saves the position on screen unless it is the one saved last.
    Q_INVOKABLE void savePosition();
    // "Schrift kleiner", "Schrift größer" and back to the default size: the
    // size changes for every book, the paragraph at the top stays there.
    Q_INVOKABLE void smallerType();
    Q_INVOKABLE void largerType();
    Q_INVOKABLE void defaultType();
    // The reader goes away: saves the position once more and ignores all later news.
    Q_INVOKABLE void close();

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void inputsChanged();
    void changed();
    // A chapter is shown from the start of its list: at `startParagraph`.
    void chapterShown();
    // The text has a new size or look: the list puts `startParagraph` at the
    // top again, `startOffset` of it above the edge.
    void typeResized();
    // Before the text changes its size or look: the screen reports where the
    // paragraphs stand now (reportPositions), since the places it reports
    // later (after a scroll, say) may not have come yet.
    void placesWanted();

private:
    QCoro::Task<void> open();
    QCoro::Task<void> persist(ReadingPosition position);
    QCoro::Task<void> keepTypeSize(int pixelSize);
    void setTypeSize(std::optional<int> pixelSize);
    // Changes the look by `change` while the paragraph at the top stays there.
    void relayout(const std::function<void()> &change);
    // Follows the settings' changes made elsewhere, once.
    void followSettings();
    void showDownloadProgress(std::optional<double> fraction);
    void showChapter(int index, int startParagraph);
    // Saves the current chapter at `paragraph` unless that is the position saved last.
    void saveParagraph(int paragraph);
    // Where reading aloud starts: the paragraph at the top and how much of it is above the edge.
    std::pair<int, double> topOfText() const;
    bool shown() const { return !m_closed; }

    QString m_bookTitle;
    ChapterLoader m_loader;
    QString m_startChapter;
    std::shared_ptr<ReadingProgress> m_progress;
    std::shared_ptr<TypeSizeSetting> m_typeSizeSetting;
    std::shared_ptr<ColourSchemeSetting> m_colourSetting;
    std::shared_ptr<TypefaceSetting> m_typefaceSetting;
    std::shared_ptr<LineSpacingSetting> m_spacingSetting;
    bool m_following = false;

    std::optional<QList<Chapter>> m_chapters;
    int m_chapterIndex = 0;
    int m_startParagraph = 0;
    double m_startOffset = 0;
    int m_typeSize = typeSize::defaultSize;
    ColourScheme m_colourScheme = ColourSchemeFormat::defaultValue();
    ReaderTypeface m_typeface = TypefaceFormat::defaultValue();
    LineSpacing m_lineSpacing = LineSpacingFormat::defaultValue();
    QList<ParagraphPlace> m_positions;
    std::optional<ReadingPosition> m_lastSaved;
    bool m_failed = false;
    bool m_downloading = false;
    std::optional<double> m_downloadFraction;
    bool m_progressError = false;
    bool m_closed = false;
    // The paragraph that reading aloud has reached, until the text is scrolled by hand.
    std::optional<int> m_readAloudParagraph;
    ReaderParagraphs m_paragraphs;
    ChapterTitleList m_chapterTitles;
    ReadAloud m_readAloud{m_paragraphs};
};

} // namespace kestrava
