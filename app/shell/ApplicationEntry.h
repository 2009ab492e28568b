#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

class BookCache;
class YouthCatalog;

// The application's entry, created by the host once the module is loaded: it
// loads the delivered fonts, registers the font licence, creates the catalog
// store and the book cache in the data folder, and builds the root screen
// element for the host to put into its window; once the window's first frame
// is on screen, it starts the catalog store. When start-up fails, `root`
// stays null and `errorString` says why.
class ApplicationEntry : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    // The folder of the delivered assets ("fonts", "menu") in the data folder
    // of the installation, where the libraries that the application opens on
    // first use lie (core/ApplicationLibrary.h); set by the host.
    Q_PROPERTY(QString assetFolder READ assetFolder WRITE setAssetFolder)
    // The program's command-line arguments without the program name; the
    // application reads the start options "--section", "--folder", "--entry",
    // "--reader", "--play", "--back" and "--legal" (StartOptions).
    Q_PROPERTY(QStringList arguments READ arguments WRITE setArguments)
    Q_PROPERTY(QQuickItem *root READ root CONSTANT)
    Q_PROPERTY(QString errorString READ errorString CONSTANT)
    // The screen has reached its first settled state (the catalog's first
    // refresh has ended and the pictures it shows have loaded): the moment for
    // a screenshot.
    Q_PROPERTY(bool settled READ isSettled NOTIFY settledChanged)

public:
    explicit ApplicationEntry(QObject *parent = nullptr);
    ~ApplicationEntry() override;

    const QString &assetFolder() const { return m_assetFolder; }
    void setAssetFolder(const QString &folder) { m_assetFolder = folder; }
    const QStringList &arguments() const { return m_arguments; }
    void setArguments(const QStringList &arguments) { m_arguments = arguments; }
    QQuickItem *root() const { return m_root; }
    const QString &errorString() const { return m_errorString; }
    bool isSettled() const { return m_settled; }

    YouthCatalog *catalog() const { return m_catalog; }
    BookCache *books() const { return m_books; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void settledChanged();

private:
    void run();
    void settleOncePicturesShow();
    // Once the first frame is on screen: the catalog starts, the media
    // controls are published and the later screens compile.
    void continueAfterFirstFrame();
    void firstFrameShown();
    void continueStart();
    // For the start-up benchmark: how long the first play takes until the now-playing bar shows it.
    void timeFirstPlay();
    void loadFonts() const;
    void registerFontLicense() const;
    void fail(const QString &message);

    QString m_assetFolder;
    QStringList m_arguments;
    YouthCatalog *m_catalog = nullptr;
    BookCache *m_books = nullptr;
    QPointer<QQuickItem> m_root;
    QString m_errorString;
    bool m_settled = false;
    bool m_firstFrameShown = false;
    static constexpr int firstFrameLimitMs = 1000;
    QMetaObject::Connection m_firstPlay;
};

} // namespace kestrava
