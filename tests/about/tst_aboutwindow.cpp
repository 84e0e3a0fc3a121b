// The About window: its texts, its close button and the tune behind the picture.
#include "fixtures.h"
#include "widgets.h"

#include "about/aboutwindow.h"
#include "ui/appcontext.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

using namespace zerabel;
using namespace zerabel::test;

class AboutWindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(liveTopLevelWindows().isEmpty()); }

    void showsTitleVersionAndNotes()
    {
        TestApp app;
        QWidget* about = app.context().windows().window(WindowId::Form6);
        about->show();
        QCOMPARE(about->windowTitle(), QStringLiteral("关于 Zerabel"));
        const QString title = labelText(about, "Label1");
        QVERIFY(title.contains(QStringLiteral("Zerabel")));
        QVERIFY(title.contains(QStringLiteral("红色警戒2")));
        QVERIFY(title.contains(QStringLiteral("尤里的复仇")));
        QVERIFY(title.endsWith(QStringLiteral("中文正式版")));
        // The project's version, as everywhere.
        QCOMPARE(labelText(about, "Label2"), QStringLiteral("Ver " ZERABEL_PROJECT_VERSION));
        QVERIFY(labelText(about, "Label3").startsWith(QStringLiteral("  ")));
        QVERIFY(labelText(about, "Label3").size() > 2);
        QCOMPARE(labelText(about, "Label4"),
                 QStringLiteral("  如果大家在使用中遇到什么困难，欢迎给我来信，我会尽量解决的。"
                                "如果您有什么好的建议，也请告诉我，我会在下一个版本加以改进。"));
        // The licence, on a line of its own below the notes.
        QVERIFY(labelText(about, "Label5").contains(QStringLiteral("GNU 通用公共许可证第 3 版或更新版本")));
        QVERIFY(labelText(about, "Label5").contains(QStringLiteral("GPL-3.0-or-later")));
        QVERIFY(child<QLabel>(about, "Label5")->y() > child<QLabel>(about, "Label4")->y());
        // No form6.png in this folder: the picture stays empty.
        QVERIFY(about->findChild<QLabel*>(QStringLiteral("Image1"))->pixmap().isNull());

        auto* ok = about->findChild<QPushButton*>(QStringLiteral("Command1"));
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("确定"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!app.context().windows().existing(WindowId::Form6));
    }

    void doubleClickOnThePicturePlaysTheTune_data()
    {
        QTest::addColumn<bool>("tunePresent");
        QTest::addColumn<bool>("playerAnswers");
        QTest::newRow("tune and a player") << true << true;
        QTest::newRow("no player for MIDI") << true << false;
        QTest::newRow("tune missing") << false << true;
    }

    void doubleClickOnThePicturePlaysTheTune()
    {
        QFETCH(bool, tunePresent);
        QFETCH(bool, playerAnswers);
        TestApp app;
        QImage picture(32, 32, QImage::Format_RGB32);
        picture.fill(Qt::darkRed);
        QVERIFY(picture.save(app.file(QStringLiteral("form6.png"))));
        if (tunePresent)
            writeBytes(app.file(QStringLiteral("tune.mid")), QByteArray("MThd\0\0\0\6\0\0\0\1\0\x60", 14));

        auto* about = app.context().windows().window<AboutWindow>(WindowId::Form6);
        QList<QUrl> requested;
        about->setUrlOpener([&](const QUrl& url) {
            requested << url;
            return playerAnswers;
        });
        about->show();
        auto* image = about->findChild<QLabel*>(QStringLiteral("Image1"));
        QVERIFY(!image->pixmap().isNull());

        QTest::mouseClick(image, Qt::LeftButton);
        QVERIFY(requested.isEmpty());
        QTest::mouseDClick(image, Qt::LeftButton);
        if (tunePresent)
            QCOMPARE(requested, QList<QUrl>{QUrl::fromLocalFile(app.file(QStringLiteral("tune.mid")))});
        else
            QVERIFY(requested.isEmpty());
        // The window stays open and usable whatever the player did.
        QVERIFY(about->isVisible());
        QVERIFY(app.context().windows().existing(WindowId::Form6));
    }
};

QTEST_MAIN(AboutWindowTest)
#include "tst_aboutwindow.moc"
