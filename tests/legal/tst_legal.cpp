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

// Returns the body of the first section whose heading matches exactly, or a null string when none
// does. A misspelt heading is therefore not reported as such: splitting the empty result at line
// breaks still gives one element, so a count check reads 1 where 6 is expected.
QString bodyOf(LegalDocument document, const QString &heading, const Deployment &deployment = Deployment::current())
{
    for (const LegalSection &section : legalSections(document, deployment)) {
        if (section.heading == heading)
            return section.body;
    }
    return QString();
}

// The one expected order for the document list, the footer links and the menu entries. The menu
// test also depends on the positions: it clicks index 2 and expects "Datenschutz".
const QStringList documentTitles{"Impressum", "Nutzungsbedingungen", "Datenschutz", "Open-Source-Lizenzen"};

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first. The
// interface tests start their own RunningApp and drive it by clicks or keys, while the others call
// the document and licence functions directly. The environment, the clipboard and
// LicenseRegistry::instance() belong to the process and carry over from one test to the next.
class LegalTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_localAppData;

private slots:
    void initTestCase()
    {
        // Set before a test starts the app, so that code asking for the per-user data folder
        // through this variable gets the temporary one. The folder is a member because it has to
        // outlive every test.
        qputenv("LOCALAPPDATA", m_localAppData.path().toLocal8Bit());
        ::testing::registerApplicationModules();
    }

    void documents()
    {
        QStringList titles;
        for (LegalDocument document : allLegalDocuments)
            titles.append(title(document));
        QCOMPARE(titles, documentTitles);
        // The licences have a title but no sections of their own. Their page is a "licensePage"
        // built from the registry, not a "legalPage".
        QVERIFY(legalSections(LegalDocument::licenses, Deployment::current()).isEmpty());

        // The addresses stand on lines of their own.
        QCOMPARE(bodyOf(LegalDocument::publisher, "Anbieter").split('\n').size(), 6);
        // The line break belongs to the expected text: it proves that the name has the first line
        // to itself.
        QVERIFY(bodyOf(LegalDocument::publisher, "Anbieter").startsWith("KESTRAVA records\n"));
        QCOMPARE(bodyOf(LegalDocument::privacy, "Verantwortlicher").split('\n').size(), 5);

        // The privacy notice names the servers of the deployment.
        Deployment deployment;
        // Host names made up for this check. Finding them in the text shows that it was built from
        // the deployment passed in, not from the current one.
        deployment.siteDomain = "site.test";
        deployment.downloadHost = "files.test";
        const QString connections = bodyOf(LegalDocument::privacy, "Verbindungen zu KESTRAVA", deployment);
        QVERIFY(connections.contains("site.test") && connections.contains("files.test"));
        // Only the beginning and the end are compared word for word, which leaves the middle free
        // for the host names. The space that opens the expected ending checks that its sentence is
        // set apart from the one before.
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
        // The QML function is called by name with its arguments wrapped as QVariant, which is how
        // untyped QML parameters are exposed. A call that finds no match only returns false, and
        // that result is not read here, so the failure would appear as a depth that never reaches
        // 2.
        QMetaObject::invokeMethod(app.home(), "_open", Q_ARG(QVariant, QVariant::fromValue(CatalogEntryValue(entry))),
                                  Q_ARG(QVariant, 1));
        QQuickItem *navigation = app.navigation();
        QTRY_COMPARE(navigation->property("depth").toInt(), 2);
        // The depth can change while the page transition is still running. Clicks wait for the end
        // of it, because items may still be moving until then.
        QTRY_VERIFY(!navigation->property("busy").toBool());
        QQuickItem *menuButton = app.accessible("Rechtliches");
        QVERIFY(menuButton);
        app.click(menuButton);
        // The popup is looked up in the QObject tree below its button, since a popup is a plain
        // QObject and not an item of the scene.
        QObject *popup = menuButton->findChild<QObject *>("legalMenu");
        QVERIFY(popup);
        // "opened" turns true only after the enter transition, so the sizes measured below are
        // final.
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
        // Compares the number of entries along with their heights: four rows of 48 pixels each.
        QCOMPARE(heights, QList<qreal>(4, 48));
        // As wide as its longest entry needs, inside the window; only a window
        // too narrow for that shortens the entries, 12 pixels from its edges.
        const auto menuRect = [popup] {
            // The parent of the content item is the popup's whole frame, including its padding.
            // The rectangle is computed anew on each call, which the QTRY checks need while the
            // window is changing size.
            QQuickItem *menu = popup->property("contentItem").value<QQuickItem *>()->parentItem();
            return menu->mapRectToScene(QRectF(0, 0, menu->width(), menu->height()));
        };
        for (int i = 0; i < popup->property("count").toInt(); ++i) {
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(popup, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
            // An entry that is narrower than its implicit width would have its text shortened.
            QVERIFY2(item->implicitWidth() <= item->width(), qPrintable(item->property("text").toString()));
        }
        QVERIFY(QRectF(0, 0, 1000, 700).contains(menuRect()));
        app.window().resize(170, 700);
        // 170 pixels less 12 on either side leave 146, so the menu runs from 12 to 158. The check
        // polls because the window system may deliver the new size later.
        QTRY_COMPARE(menuRect().width(), 170.0 - 2 * 12);
        QCOMPARE(menuRect().left(), 12.0);
        app.window().resize(1000, 700);
        // In the wide window the menu has to go back to the width of its entries and not fill the
        // 976 pixels between the margins.
        QTRY_VERIFY(menuRect().width() < 1000 - 2 * 12);

        // Choosing an entry opens it on the button's navigator.
        QQuickItem *privacy = nullptr;
        QMetaObject::invokeMethod(popup, "itemAt", Q_RETURN_ARG(QQuickItem *, privacy), Q_ARG(int, 2));
        app.click(privacy);
        // The depth goes from 2 to 3: the legal page lies on top of the entry's page, which stays
        // on the stack below it.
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
        // The copy has to match the source text with its line breaks, so that a pasted address
        // keeps its lines.
        QCOMPARE(QGuiApplication::clipboard()->text(), bodyOf(LegalDocument::publisher, "Anbieter"));

        // Every paragraph of a body has the 1.55 line height.
        QTextDocument *document = body->property("textDocument").value<QQuickTextDocument *>()->textDocument();
        // One block for each of the six lines of the publisher's address, as each line break
        // starts a new block.
        QCOMPARE(document->blockCount(), 6);
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            QCOMPARE(block.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
            // Proportional line heights are percentages, so a factor of 1.55 is stored as 155.
            QCOMPARE(block.blockFormat().lineHeight(), 155.0);
        }
    }

    void theLicencePageListsEveryRegisteredLicence()
    {
        // The registry is shared by the whole process. It is emptied before the app starts, so
        // that entries left by an earlier test cannot reach the exact package list compared below.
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
        QCOMPARE(packages, (QStringList{"Bricolage Grotesque", "Atkinson Hyperlegible", "Lexend", "Qt", "QCoro",
                                        "gumbo", "minizip"}));

        // A package opens with its licence text.
        QQuickItem *qt = testing::findAccessible(page, "Qt");
        QVERIFY(qt);
        app.click(qt);
        QTRY_COMPARE(navigation->property("depth").toInt(), 3);
        QTRY_VERIFY(!navigation->property("busy").toBool());
        QQuickItem *text = testing::findByName(navigation->property("currentItem").value<QQuickItem *>(), "licenseText");
        QVERIFY(text->property("text").toString().contains("GNU LESSER GENERAL PUBLIC LICENSE"));
    }

    // The privacy notice and a licence text scroll by keyboard from the moment
    // they open: the text has the focus; Page Down, Space, the arrows, Home
    // and End move it, End as far as the last section.
    void legalTextsScrollByKeyboard()
    {
        LicenseRegistry::instance().clear();
        // The arguments open the privacy notice at start-up, which is why the depth reaches 2
        // without a click. The low window leaves more text than fits, so there is something to
        // scroll.
        RunningApp app(QSize(700, 420), {"--legal", "datenschutz"});
        QVERIFY(app.started());
        QQuickItem *navigation = app.navigation();
        QTRY_COMPARE(navigation->property("depth").toInt(), 2);
        QTRY_VERIFY(!navigation->property("busy").toBool());
        QQuickItem *page = navigation->property("currentItem").value<QQuickItem *>();
        QQuickItem *text = testing::findByName(page, "legalText");
        QVERIFY(text);
        QTRY_COMPARE(app.window().activeFocusItem(), text);
        QCOMPARE(QAccessible::queryAccessibleInterface(text)->text(QAccessible::Name), QStringLiteral("Datenschutz"));

        // Captures the pointer by reference on purpose: "text" is later set to the licence view,
        // and the same lambda then reads that view's position. A captured copy would go on reading
        // the privacy page.
        const auto contentY = [&text] { return text->property("contentY").toReal(); };
        QTest::keyClick(&app.window(), Qt::Key_PageDown);
        // The key is handled before keyClick returns, so the position is read at once. An animated
        // scroll would fail here and in the exact comparisons below.
        QVERIFY2(contentY() > text->height() / 2, qPrintable(QString::number(contentY())));
        const qreal paged = contentY();
        QTest::keyClick(&app.window(), Qt::Key_Down);
        // One arrow step is 60 pixels: from 300, for example, Down leads to 360.
        QCOMPARE(contentY(), paged + 60);
        QTest::keyClick(&app.window(), Qt::Key_Up);
        // Up has just taken back the 60 pixels, so a single page upwards must end exactly at the
        // top.
        QTest::keyClick(&app.window(), Qt::Key_Space, Qt::ShiftModifier);
        QCOMPARE(contentY(), 0.0);

        // End: the last section's heading and body are in view.
        QTest::keyClick(&app.window(), Qt::Key_End);
        QVERIFY(text->property("atYEnd").toBool());
        const QList<QQuickItem *> headings = testing::findItems(page, [](QQuickItem *item) {
            return item->objectName() == "legalHeading";
        });
        QQuickItem *last = headings.last();
        QCOMPARE(last->property("text").toString(), QStringLiteral("Deine Rechte"));
        // Expressed in the view's own coordinates, where 0 is its upper edge and its height the
        // lower one. The heading counts as visible only if it lies wholly between them.
        const QRectF shown = last->mapRectToItem(text, QRectF(0, 0, last->width(), last->height()));
        QVERIFY2(shown.top() >= 0 && shown.bottom() <= text->height(), qPrintable(QString::number(shown.top())));
        QTest::keyClick(&app.window(), Qt::Key_Home);
        QCOMPARE(contentY(), 0.0);

        // Escape leads back; the licences open on their first package, whose text scrolls the same way.
        QTest::keyClick(&app.window(), Qt::Key_Escape);
        QTRY_COMPARE(navigation->property("depth").toInt(), 1);
        QTRY_VERIFY(!navigation->property("busy").toBool());
        QQuickItem *licences = app.accessible("Open-Source-Lizenzen");
        // Focus is given as if by Tab, so that Return reaches the link the way it does for
        // somebody without a mouse.
        licences->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&app.window(), Qt::Key_Return);
        QTRY_COMPARE(navigation->property("depth").toInt(), 2);
        QTRY_VERIFY(!navigation->property("busy").toBool());
        QTRY_COMPARE(QAccessible::queryAccessibleInterface(app.window().activeFocusItem())->text(QAccessible::Name),
                     QStringLiteral("Bricolage Grotesque"));
        // Down (or Tab) steps to the next package.
        QTest::keyClick(&app.window(), Qt::Key_Down);
        // Three steps in all lead from index 0, "Bricolage Grotesque", past "Atkinson
        // Hyperlegible" and "Lexend" to "Qt" at index 3.
        QTest::keyClick(&app.window(), Qt::Key_Down);
        QTest::keyClick(&app.window(), Qt::Key_Down);
        QCOMPARE(QAccessible::queryAccessibleInterface(app.window().activeFocusItem())->text(QAccessible::Name),
                 QStringLiteral("Qt"));
        QTest::keyClick(&app.window(), Qt::Key_Return);
        QTRY_COMPARE(navigation->property("depth").toInt(), 3);
        QTRY_VERIFY(!navigation->property("busy").toBool());
        page = navigation->property("currentItem").value<QQuickItem *>();
        text = testing::findByName(page, "licenseTextView");
        QTRY_COMPARE(app.window().activeFocusItem(), text);
        QTest::keyClick(&app.window(), Qt::Key_PageDown);
        QVERIFY(contentY() > text->height() / 2);
        QTest::keyClick(&app.window(), Qt::Key_End);
        QVERIFY(text->property("atYEnd").toBool());
        // More than ten view heights of scrolling show that the long licence text is laid out in
        // full.
        QVERIFY(contentY() > 10 * text->height());

        // Read as text, the whole licence, not only the package's name.
        QAccessibleInterface *licence = QAccessible::queryAccessibleInterface(testing::findByName(page, "licenseText"));
        QCOMPARE(licence->role(), QAccessible::EditableText);
        QVERIFY(licence->textInterface());
        QVERIFY(licence->textInterface()
                    ->text(0, licence->textInterface()->characterCount())
                    .contains("GNU LESSER GENERAL PUBLIC LICENSE"));
    }

    void componentLicencesAreReadWhenAskedFor()
    {
        QTemporaryDir assets;
        LicenseRegistry registry;
        // Registered while the folder is still empty, and the registry already counts four
        // entries. The file written afterwards is found by entries(), which proves that the texts
        // are read only then.
        registerComponentLicenses(registry, assets.path());
        QCOMPARE(registry.size(), 4);
        QVERIFY(testing::writeFile(assets.filePath("licenses/gumbo.txt"), "Apache\nLicense"));
        const QList<LicenseEntry> entries = registry.entries();
        QCOMPARE(entries[2].packages, QStringList{"gumbo"});
        QCOMPARE(entries[2].paragraphs, (QStringList{"Apache", "License"}));
    }

    // A delivery with more libraries lists them in the folder's index; a line
    // that names no file of the folder itself is left out.
    void theIndexNamesTheDeliveredLicences()
    {
        QTemporaryDir assets;
        // Five lines have content and two survive. "ohne Datei" has no tab and so no file, while
        // "../geheim.txt" and "x/y.txt" lead out of the folder or below it. Since the result has
        // two entries, the index replaces the four that are registered without one.
        QVERIFY(testing::writeFile(assets.filePath("licenses/index.txt"),
                                   "Qt\tqt.txt\nFreeType 2\tfreetype.txt\nohne Datei\nweg\t../geheim.txt\n"
                                   "Unterordner\tx/y.txt\n\n"));
        QVERIFY(testing::writeFile(assets.filePath("licenses/freetype.txt"), "FreeType\nFTL"));
        LicenseRegistry registry;
        registerComponentLicenses(registry, assets.path());
        const QList<LicenseEntry> entries = registry.entries();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].packages, QStringList{"Qt"});
        QCOMPARE(entries[1].packages, QStringList{"FreeType 2"});
        QCOMPARE(entries[1].paragraphs, (QStringList{"FreeType", "FTL"}));
    }

    void licencesAreGroupedByPackage()
    {
        // "A" occurs in the first and third entry and collects both texts in that order. "B"
        // shares the first entry with "A" and gets its own copy of "one", so a text can appear
        // under several packages.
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

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it.
QTEST_MAIN(LegalTest)
#include "tst_legal.moc"
