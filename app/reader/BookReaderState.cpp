/*
 * Runs the reading screen for one book: it opens the chapters through a loader, restores the saved
 * place and the display settings, shows one chapter at a time and writes the place back. start()
 * and retry() run the coroutine open(), which fills the members in one go after its last wait and
 * then calls showChapter(). The screen reports where paragraphs lie through reportPositions();
 * saving, relayouts and reading aloud all take the top of the text from those places, or from the
 * start paragraph while there are none. close() saves the place a last time, and the destructor
 * calls it too.
 */
#include "reader/BookReaderState.h"

#include <QGuiApplication>

#include "core/ErrorText.h"
#include "core/PendingWork.h"
#include "reader/ReaderPictureProvider.h"

#include <QCoroFuture>
#include <QException>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantMap>

#include <algorithm>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcReader, "kestrava.reader")

namespace kestrava {

namespace {

// While a book opens, the screen is not settled yet (a screenshot waits for it),
// just as while its pictures load.
class OpeningInProgress
{
public:
    OpeningInProgress() { PendingWork::instance().begin(); }
    ~OpeningInProgress() { PendingWork::instance().end(); }
    // A copy would call end() a second time for a single begin().
    OpeningInProgress(const OpeningInProgress &) = delete;
    OpeningInProgress &operator=(const OpeningInProgress &) = delete;
};

// Gives the index of the first chapter with this id, or nothing, which lets open() fall through to
// its next choice.
std::optional<int> chapterWithId(const QList<Chapter> &chapters, const QString &id)
{
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        if (chapters[i].id == id)
            return int(i);
    }
    return std::nullopt;
}

} // namespace

std::optional<ParagraphPlace> firstVisiblePlace(const QList<ParagraphPlace> &places)
{
    std::optional<ParagraphPlace> first;
    for (const ParagraphPlace &place : places) {
        if (place.trailing > 0 && place.leading < 1 && (!first || place.index < first->index))
            first = place;
    }
    return first;
}

std::optional<int> firstVisibleParagraph(const QList<ParagraphPlace> &places)
{
    const std::optional<ParagraphPlace> first = firstVisiblePlace(places);
    return first ? std::optional<int>(first->index) : std::nullopt;
}

BookReaderState::BookReaderState(QObject *parent)
    : QObject(parent)
{
    // The callbacks through which reading aloud works on this reader.
    m_readAloud.setBook({
        .top = [this] { return topOfText(); },
        .nextChapter =
            [this] {
                // With three chapters, index 2 gives 3 >= 3, so the last chapter answers false and
                // nothing changes.
                if (!m_chapters || !shown() || m_chapterIndex + 1 >= m_chapters->size())
                    return false;
                // Not selectChapter(), which would stop the reading aloud that asks for this
                // chapter.
                showChapter(m_chapterIndex + 1, 0);
                return true;
            },
        .reached =
            [this](int paragraph) {
                if (!m_chapters || !shown())
                    return;
                // Remembered so that close() saves the paragraph last spoken rather than the one
                // at the top of the screen.
                m_readAloudParagraph = paragraph;
                saveParagraph(paragraph);
            },
    });
}

BookReaderState::~BookReaderState()
{
    close();
}

void BookReaderState::setBookTitle(const QString &title)
{
    m_bookTitle = title;
    emit inputsChanged();
}

void BookReaderState::setLoadChapters(const ChapterLoaderValue &loader)
{
    setLoader(loader.load());
}

void BookReaderState::setLoader(ChapterLoader loader)
{
    m_loader = std::move(loader);
    emit inputsChanged();
}

void BookReaderState::setStartChapter(const QString &chapter)
{
    m_startChapter = chapter;
    emit inputsChanged();
}

void BookReaderState::setReadingProgress(const ReadingProgressValue &progress)
{
    setProgressStore(progress.store());
}

void BookReaderState::setProgressStore(std::shared_ptr<ReadingProgress> store)
{
    m_progress = std::move(store);
    emit inputsChanged();
}

void BookReaderState::setTypeSizeSetting(std::shared_ptr<TypeSizeSetting> setting)
{
    // Set this before open() runs: it takes the shared setting in place of a null one, and
    // followSettings() watches the one chosen there.
    m_typeSizeSetting = std::move(setting);
}

void BookReaderState::setLookSettings(std::shared_ptr<ColourSchemeSetting> colours,
                                      std::shared_ptr<TypefaceSetting> typeface,
                                      std::shared_ptr<LineSpacingSetting> spacing)
{
    m_colourSetting = std::move(colours);
    m_typefaceSetting = std::move(typeface);
    m_spacingSetting = std::move(spacing);
}

QString BookReaderState::fontFamily() const
{
    const QString family = fontFamilyOf(m_typeface);
    // No family of its own means the application's font.
    return family.isEmpty() ? QGuiApplication::font().family() : family;
}

void BookReaderState::start()
{
    // The paragraphs' pictures come from the reader's image provider.
    if (QQmlEngine *engine = qmlEngine(this))
        ReaderPictureProvider::addTo(*engine);
    // The returned task is dropped; a QCoro task starts at once and runs on without its handle,
    // and open() catches its own failures.
    open();
}

void BookReaderState::retry()
{
    // Works only after a failed opening. As m_failed is cleared before open() runs, a second call
    // during the new attempt does nothing.
    if (!m_failed || !shown())
        return;
    m_failed = false;
    m_downloading = false;
    m_downloadFraction.reset();
    emit changed();
    open();
}

QCoro::Task<void> BookReaderState::open()
{
    // The reader may be destroyed while the coroutine waits, so everything needed later is copied
    // into locals first, and members are reached only through self after the first co_await.
    const QPointer<BookReaderState> self(this);
    const ChapterLoader loader = m_loader;
    const std::shared_ptr<ReadingProgress> store = m_progress;
    const QString startChapter = m_startChapter;
    // Lives in the coroutine's frame, so the pending work ends on each way out: success, early
    // return or exception.
    const OpeningInProgress opening;
    try {
        // Thrown inside the try, so a missing input shows as a failed opening like any other
        // error.
        if (!loader || !store)
            throw std::invalid_argument("Dem Lesebildschirm fehlt der Kapitellader oder der Lesestand.");
        const std::shared_ptr<TypeSizeSetting> typeSizeSetting = m_typeSizeSetting ? m_typeSizeSetting
                                                                                   : TypeSizeSetting::shared();
        const std::shared_ptr<ColourSchemeSetting> colourSetting = m_colourSetting ? m_colourSetting
                                                                                   : ColourSchemeSetting::shared();
        const std::shared_ptr<TypefaceSetting> typefaceSetting = m_typefaceSetting ? m_typefaceSetting
                                                                                   : TypefaceSetting::shared();
        const std::shared_ptr<LineSpacingSetting> spacingSetting = m_spacingSetting ? m_spacingSetting
                                                                                    : LineSpacingSetting::shared();
        const DownloadProgress onProgress = [self](std::optional<double> fraction) {
            if (self)
                self->showDownloadProgress(fraction);
        };
        QFuture<QList<Chapter>> loading = loader(onProgress);
        const QList<Chapter> chapters = co_await loading;
        if (chapters.isEmpty())
            throw std::invalid_argument("Der Kapitellader hat kein Kapitel geliefert.");

        // An unreadable place does not stop the book from opening: it opens without a saved place,
        // and m_progressError tells of it.
        std::optional<ReadingPosition> saved;
        bool readFailed = false;
        try {
            QCoro::Task<std::optional<ReadingPosition>> reading = store->read();
            saved = co_await reading;
        } catch (const QException &) {
            readFailed = true;
        }
        // Unlike the read above, an exception from one of these settings reaches the outer catch
        // and fails the opening.
        QCoro::Task<int> readingTypeSize = typeSizeSetting->read();
        const int typeSize = co_await readingTypeSize;
        QCoro::Task<ColourScheme> readingColours = colourSetting->read();
        const ColourScheme colourScheme = co_await readingColours;
        QCoro::Task<ReaderTypeface> readingTypeface = typefaceSetting->read();
        const ReaderTypeface typeface = co_await readingTypeface;
        QCoro::Task<LineSpacing> readingSpacing = spacingSetting->read();
        const LineSpacing lineSpacing = co_await readingSpacing;

        // The saved chapter comes first, if the book still has it, then the start chapter, then
        // chapter 0. The saved paragraph counts only together with its own chapter: paragraph 57
        // in a chapter that now has 40 becomes 39, while a fallback chapter starts at 0.
        const std::optional<int> savedChapter = saved ? chapterWithId(chapters, saved->chapter) : std::nullopt;
        const int index = savedChapter.value_or(chapterWithId(chapters, startChapter).value_or(0));
        const qint64 lastParagraph = chapters[index].paragraphs.size() - 1;
        const int startParagraph = savedChapter ? int(std::clamp<qint64>(saved->paragraph, 0, lastParagraph)) : 0;

        // Checked after the last co_await; nothing below suspends, so the members change together.
        if (!self || !self->shown())
            co_return;
        self->m_chapters = chapters;
        // Makes saveParagraph() skip a write while the reader is still at the place it was opened
        // at.
        self->m_lastSaved = saved;
        self->m_progressError = readFailed;
        // The settings chosen above must be in the members before followSettings(), which
        // dereferences them.
        self->m_typeSizeSetting = typeSizeSetting;
        self->m_typeSize = typeSize;
        self->m_colourSetting = colourSetting;
        self->m_typefaceSetting = typefaceSetting;
        self->m_spacingSetting = spacingSetting;
        self->m_colourScheme = colourScheme;
        self->m_typeface = typeface;
        self->m_lineSpacing = lineSpacing;
        self->m_paragraphs.setColourScheme(colourScheme);
        self->followSettings();
        self->m_chapterTitles.setChapters(chapters);
        self->showChapter(index, startParagraph);
    } catch (...) {
        qCInfo(lcReader).noquote() << "EPUB konnte nicht geöffnet werden: " + errorText(std::current_exception());
        if (self && self->shown()) {
            self->m_failed = true;
            emit self->changed();
        }
    }
}

void BookReaderState::showDownloadProgress(std::optional<double> fraction)
{
    if (!shown())
        return;
    m_downloading = true;
    m_downloadFraction = fraction;
    emit changed();
}

// Expects loaded chapters and a valid index; the callers check both. The old places belong to the
// previous chapter, so they are dropped, and until new ones arrive m_startParagraph stands for the
// top.
void BookReaderState::showChapter(int index, int startParagraph)
{
    m_chapterIndex = index;
    m_startParagraph = startParagraph;
    m_startOffset = 0;
    m_positions.clear();
    // Only the chapter on screen holds copies of the book's pictures.
    m_paragraphs.setParagraphs((*m_chapters)[index].inlineParagraphs());
    emit changed();
    emit chapterShown();
}

void BookReaderState::selectChapter(int index)
{
    if (!m_chapters || !shown() || index == m_chapterIndex || index < 0 || index >= m_chapters->size())
        return;
    m_readAloud.stop();
    showChapter(index, 0);
    // The places were just cleared, so this saves paragraph 0 unless the screen has already
    // reported new ones in answer to chapterShown.
    savePosition();
}

// Each entry is a map with index, leading and trailing. A missing key reads as 0, so an entry
// without trailing never counts as visible.
void BookReaderState::reportPositions(const QVariantList &places)
{
    QList<ParagraphPlace> reported;
    reported.reserve(places.size());
    for (const QVariant &place : places) {
        const QVariantMap fields = place.toMap();
        reported.append({fields.value(QStringLiteral("index")).toInt(), fields.value(QStringLiteral("leading")).toDouble(),
                         fields.value(QStringLiteral("trailing")).toDouble()});
    }
    setPositions(std::move(reported));
}

void BookReaderState::setPositions(QList<ParagraphPlace> places)
{
    if (shown())
        m_positions = std::move(places);
}

void BookReaderState::savePosition()
{
    // From here on the visible place counts again, also for close(), until reading aloud reaches
    // another paragraph.
    m_readAloudParagraph.reset();
    saveParagraph(firstVisibleParagraph(m_positions).value_or(m_startParagraph));
}

void BookReaderState::saveParagraph(int paragraph)
{
    if (!m_chapters || !shown())
        return;
    const ReadingPosition position{(*m_chapters)[m_chapterIndex].id, paragraph};
    if (m_lastSaved == position)
        return;
    // Noted before the write ends, so further triggers at the same place start no second write;
    // persist() takes it back if the write fails.
    m_lastSaved = position;
    persist(position);
}

// Returns the top paragraph and the share of it above the edge. From -0.3 to 0.2 the height is
// 0.5, so the share is 0.3 / 0.5 = 0.6. A paragraph that starts below the edge gives a negative
// value, clamped to 0, and one without height gives 0 instead of a division by zero.
std::pair<int, double> BookReaderState::topOfText() const
{
    const std::optional<ParagraphPlace> top = firstVisiblePlace(m_positions);
    if (!top)
        return {m_startParagraph, m_startOffset};
    const double height = top->trailing - top->leading;
    return {top->index, height > 0 ? std::clamp(-top->leading / height, 0.0, 1.0) : 0.0};
}

bool BookReaderState::smallerTypeAvailable() const
{
    return loaded() && typeSize::smaller(m_typeSize).has_value();
}

bool BookReaderState::largerTypeAvailable() const
{
    return loaded() && typeSize::larger(m_typeSize).has_value();
}

void BookReaderState::smallerType()
{
    // At the end of the range there is no smaller size, and setTypeSize() ignores the empty value.
    setTypeSize(typeSize::smaller(m_typeSize));
}

void BookReaderState::largerType()
{
    setTypeSize(typeSize::larger(m_typeSize));
}

void BookReaderState::defaultType()
{
    setTypeSize(typeSize::defaultSize);
}

void BookReaderState::setTypeSize(std::optional<int> pixelSize)
{
    if (!m_chapters || !shown() || !pixelSize || *pixelSize == m_typeSize)
        return;
    // The member takes the new size before it is saved, so the watcher in followSettings() finds
    // it equal and does not lay out again.
    relayout([this, size = *pixelSize] { m_typeSize = size; });
    keepTypeSize(*pixelSize);
}

// Changes the look without losing the place. The screen has to answer placesWanted during the
// emit, as the places are read right after it. They are then dropped because they describe the old
// layout, and typeResized comes last, when the start paragraph, its offset and the new look are
// all set. Without any places the earlier start values stay, so two changes in quick succession
// keep the same spot.
void BookReaderState::relayout(const std::function<void()> &change)
{
    // The paragraph at the top stays there, as much of it above the edge as before.
    emit placesWanted();
    if (const std::optional<ParagraphPlace> top = firstVisiblePlace(m_positions)) {
        const double height = top->trailing - top->leading;
        m_startParagraph = top->index;
        m_startOffset = height > 0 ? std::clamp(-top->leading / height, 0.0, 1.0) : 0.0;
    }
    m_positions.clear();
    change();
    emit changed();
    emit typeResized();
}

void BookReaderState::followSettings()
{
    // Registers the watchers once per reader, however often open() gets this far.
    if (m_following)
        return;
    m_following = true;
    // Each change saved elsewhere (or by this reader, which has taken it already) while the book is open.
    const auto follow = [this](auto &setting, auto member, auto apply) {
        setting->watch(this, [this, member, apply](const auto &value) {
            if (!m_chapters || !shown() || this->*member == value)
                return;
            // The member is written inside relayout(), after the old places have been read.
            relayout([this, member, apply, value] {
                this->*member = value;
                apply();
            });
        });
    };
    follow(m_typeSizeSetting, &BookReaderState::m_typeSize, [] {});
    // The paragraph model keeps the colour scheme itself, so it must be told; for the others the
    // changed signal is enough.
    follow(m_colourSetting, &BookReaderState::m_colourScheme, [this] { m_paragraphs.setColourScheme(m_colourScheme); });
    follow(m_typefaceSetting, &BookReaderState::m_typeface, [] {});
    follow(m_spacingSetting, &BookReaderState::m_lineSpacing, [] {});
}

QCoro::Task<void> BookReaderState::keepTypeSize(int pixelSize)
{
    // The local copy keeps the setting alive during the save; no member is used after the wait, so
    // the reader may be gone by then.
    const std::shared_ptr<TypeSizeSetting> setting = m_typeSizeSetting;
    try {
        QCoro::Task<void> saving = setting->save(pixelSize);
        co_await saving;
    } catch (const QException &) {
        // The size holds for this run; the next start shows the one saved before.
        qCInfo(lcReader).noquote() << "Schriftgröße konnte nicht gespeichert werden: "
                                          + errorText(std::current_exception());
    }
}

void BookReaderState::close()
{
    if (m_closed)
        return;
    // The place is saved before m_closed is set, because saveParagraph() writes only while shown()
    // holds. The paragraph last spoken goes before the visible one.
    m_readAloud.stop();
    if (m_readAloudParagraph)
        saveParagraph(*m_readAloudParagraph);
    else
        savePosition();
    m_closed = true;
}

// The store and the position are held by the coroutine, so a save begun by close() can still
// finish after the reader is destroyed. After a failure m_lastSaved is reset only if it still
// names this position, so a newer save keeps its own mark.
QCoro::Task<void> BookReaderState::persist(ReadingPosition position)
{
    const QPointer<BookReaderState> self(this);
    const std::shared_ptr<ReadingProgress> store = m_progress;
    bool saved = true;
    try {
        QCoro::Task<void> saving = store->save(position);
        co_await saving;
    } catch (const QException &) {
        saved = false;
    }
    if (!self)
        co_return;
    if (saved) {
        // A write that succeeds takes back an earlier progress error, whether from reading or
        // saving.
        if (self->shown() && self->m_progressError) {
            self->m_progressError = false;
            emit self->changed();
        }
        co_return;
    }
    // The next trigger saves again, even at the same place.
    if (self->m_lastSaved == position)
        self->m_lastSaved.reset();
    // Signals only when the error first appears, not on each further failure.
    if (self->shown() && !self->m_progressError) {
        self->m_progressError = true;
        emit self->changed();
    }
}

} // namespace kestrava
