// The legal documents, their menu, footer and pages, and the licence page.

#include "catalog/CatalogEntryValue.h"
#include "legal/ComponentLicenses.h"
#include "legal/LegalDocuments.h"
#include "legal/LicenseRegistry.h"
#include "support/RunningApp.h"
#include "support/TestFolder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickTextDocument>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

using namespace kestrava;
using testing::RunningApp;

namespace {

QString bodyOf(LegalDocument document, const QString &heading, const Deployment &deployment = Deployment::current())
{
    for (const LegalSection &section : legalSections(document, deployment)) {
        if (section.heading == heading)
            return section.body;
    }
    return QString();
}

const QStringList documentTitles{"Impressum", "Nutzungsbedingungen", "Datenschutz", "Open-Source-Lizenzen"};

} // namespace

class LegalTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_localAppData;

private slots:
    void initTestCase()
    {
        qputenv("LOCALAPPDATA", m_localAppData.path().toLocal8Bit());
        ::testing::registerApplicationModules();
    }

    void documents()
    {
        QStringList titles;
        for (LegalDocument document : allLegalDocuments)
            titles.append(title(document));
        QCOMPARE(titles, documentTitles);
        QVERIFY(legalSections(LegalDocument::licenses, Deployment::current()).isEmpty());

        // The addresses stand on lines of their own.
        QCOMPARE(bodyOf(LegalDocument::publisher, "Anbieter").split('\n').size(), 6);
        QVERIFY(bodyOf(LegalDocument::publisher, "Anbieter").startsWith("KESTRAVA records\n"));
        QCOMPARE(bodyOf(LegalDocument::privacy, "Verantwortlicher").split('\n').size(), 5);

        // The privacy notice names the servers of the deployment.
        Deployment deployment;
        deployment.siteDomain = "site.test";
        deployment.downloadHost = "files.test";
        const QString connections = bodyOf(LegalDocument::privacy, "Verbindungen zu KESTRAVA", deployment);
        QVERIFY(connections.contains("site.test") && connections.contains("files.test"));
        QVERIFY(connections.startsWith("Beim Start und beim Aktualisieren ruft die App den öffentlichen "
                                       "Jugendkatalog ab. Cover, Audio und E-Books lädt sie bei Bedarf. "));
        QVERIFY(connections.endsWith(" Protokolldaten werden entsprechend ihrem Zweck und etwaigen gesetzlichen "
                                     "Pflichten aufbewahrt."));
    }

    void menuAndFooterListTheDocumentsInOrder()
    {
        RunningApp app(QSize(1000, 700));
        QVERIFY(app.started());

        QStringList links;
        for (QQuickItem *link :
             testing::findItems(app.root(), [](QQuickItem *item) { return item->objectName() == "legalLink"; }))
            links.append(link->property("text").toString());
        QCOMPARE(links, documentTitles);

        // The legal menu sits in the title bar of the screens opened from the shelf.
        CatalogEntry entry;
        entry.slug = "jugend-1";
        entry.title = "Sternenlieder";
        QMetaObject::invokeMethod(app.home(), "_open", Q_ARG(QVariant, QVariant::fromValue(CatalogEntryValue(entry))),
                                  Q_ARG(QVariant, 1));
        QQuickItem *navigation = app.navigation();
        QTRY_COMPARE(navigation->property("depth").toInt(), 2);
        QTRY_VERIFY(!navigation->property("busy").toBool());
        QQuickItem *menuButton = app.accessible("Rechtliches");
        QVERIFY(menuButton);
        app.click(menuButton);
        QObject *popup = menuButton->findChild<QObject *>("legalMenu");
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        QStringList entries;
        QList<qreal> heights;
        for (int i = 0; i < popup->property("count").toInt(); ++i) {
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(popup, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
            entries.append(item->property("text").toString());
            heights.append(item->height());
        }
        QCOMPARE(entries, documentTitles);
        QCOMPARE(heights, QList<qreal>(4, 48));

        // Choosing an entry opens it on the button's navigator.
        QQuickItem *privacy = nullptr;
        QMetaObject::invokeMethod(popup, "itemAt", Q_RETURN_ARG(QQuickItem *, privacy), Q_ARG(int, 2));
        app.click(privacy);
        QTRY_COMPARE(navigation->property("depth").toInt(), 3);
        QTRY_VERIFY(!navigation->property("busy").toBool());
        QQuickItem *page = navigation->property("currentItem").value<QQuickItem *>();
        QCOMPARE(page->objectName(), QStringLiteral("legalPage"));
        QCOMPARE(page->property("title").toString(), QStringLiteral("Datenschutz"));
    }

    void aLegalPageShowsSelectableSectionsWithHeadings()
    {
        RunningApp app(QSize(1000, 700));
        QVERIFY(app.started());
        QQuickItem *link = app.accessible("Impressum");
        QVERIFY(link);
        app.click(link);
        QQuickItem *navigation = app.navigation();
        QTRY_COMPARE(navigation->property("depth").toInt(), 2);
        QTRY_VERIFY(!navigation->property("busy").toBool());
        QQuickItem *page = navigation->property("currentItem").value<QQuickItem *>();
        QCOMPARE(page->objectName(), QStringLiteral("legalPage"));

        const QList<QQuickItem *> headings = testing::findItems(page, [](QQuickItem *item) {
            return item->objectName() == "legalHeading";
        });
        QCOMPARE(headings.size(), 2);
        QCOMPARE(headings[0]->property("text").toString(), QStringLiteral("Anbieter"));
        QCOMPARE(QAccessible::queryAccessibleInterface(headings[0])->role(), QAccessible::Heading);

        QQuickItem *body = testing::findByName(page, "legalBody");
        QVERIFY(body->property("selectByMouse").toBool());
        QVERIFY(body->property("readOnly").toBool());
        QMetaObject::invokeMethod(body, "selectAll");
        QMetaObject::invokeMethod(body, "copy");
        QCOMPARE(QGuiApplication::clipboard()->text(), bodyOf(LegalDocument::publisher, "Anbieter"));

        // Every paragraph of a body has the 1.55 line height.
        QTextDocument *document = body->property("textDocument").value<QQuickTextDocument *>()->textDocument();
        QCOMPARE(document->blockCount(), 6);
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            QCOMPARE(block.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
            QCOMPARE(block.blockFormat().lineHeight(), 155.0);
        }
    }

    void theLicencePageListsEveryRegisteredLicence()
    {
        LicenseRegistry::instance().clear();
        RunningApp app(QSize(1000, 700));
        QVERIFY(app.started());
        QQuickItem *link = app.accessible("Open-Source-Lizenzen");
        app.click(link);
        QQuickItem *navigation = app.navigation();
        QTRY_COMPARE(navigation->property("depth").toInt(), 2);
        QTRY_VERIFY(!navigation->property("busy").toBool());
        QQuickItem *page = navigation->property("currentItem").value<QQuickItem *>();
        QCOMPARE(page->objectName(), QStringLiteral("licensePage"));
        QVERIFY(testing::findAccessible(page, "KESTRAVA Dadoro- und Rozidizazeririz"));

        QStringList packages;
        for (const QVariant &package : page->property("packages").toList())
            packages.append(package.toMap().value("name").toString());
        QCOMPARE(packages, (QStringList{"Bricolage Grotesque", "Qt", "QCoro", "gumbo", "QuaZip"}));

        // A package opens with its licence text.
        QQuickItem *qt = testing::findAccessible(page, "Qt");
        QVERIFY(qt);
        app.click(qt);
        QTRY_COMPARE(navigation->property("depth").toInt(), 3);
        QTRY_VERIFY(!navigation->property("busy").toBool());
        QQuickItem *text = testing::findByName(navigation->property("currentItem").value<QQuickItem *>(), "licenseText");
        QVERIFY(text->property("text").toString().contains("GNU LESSER GENERAL PUBLIC LICENSE"));
    }

    void componentLicencesAreReadWhenAskedFor()
    {
        QTemporaryDir assets;
        LicenseRegistry registry;
        registerComponentLicenses(registry, assets.path());
        QCOMPARE(registry.size(), 4);
        QVERIFY(testing::writeFile(assets.filePath("licenses/gumbo.txt"), "Apache\nLicense"));
        const QList<LicenseEntry> entries = registry.entries();
        QCOMPARE(entries[2].packages, QStringList{"gumbo"});
        QCOMPARE(entries[2].paragraphs, (QStringList{"Apache", "License"}));
    }

    void licencesAreGroupedByPackage()
    {
        const QList<LicensePackage> packages = licensePackages({
            {{"A", "B"}, {"one"}},
            {{"C"}, {"two"}},
            {{"A"}, {"three"}},
        });
        QCOMPARE(packages, (QList<LicensePackage>{
                               {"A", {{"one"}, {"three"}}},
                               {"B", {{"one"}}},
                               {"C", {{"two"}}},
                           }));
    }
};

QTEST_MAIN(LegalTest)
#include "tst_legal.moc"
