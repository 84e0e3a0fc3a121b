// The application object: one freshness check of a file per user command.
#include "files.h"

#include "ui/application.h"
#include "rules/profile.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

using namespace zerabel;
using namespace zerabel::test;

namespace {

// A window whose click runs a command.
class Probe final : public QWidget {
public:
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        if (onClick)
            onClick();
    }
};

} // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString rules() const { return dir_.filePath(QStringLiteral("rules.ini")); }
    QString value() const { return rules::GetFromINI(QStringLiteral("A"), QStringLiteral("k"), rules()); }

private slots:
    void cleanup() { rules::clearProfileCache(); }

    // Within one click the file is checked once; the next click sees what
    // another program changed meanwhile.
    void oneCheckPerClick()
    {
        writeBytes(rules(), "[A]\r\nk=1\r\n");
        Probe probe;
        QStringList seen;
        probe.onClick = [&] {
            seen << value();
            writeBytes(rules(), "[A]\r\nk=" + QByteArray::number(seen.size() * 11) + "\r\n");
            seen << value();
        };
        QTest::mouseClick(&probe, Qt::LeftButton);
        QTest::mouseClick(&probe, Qt::LeftButton);
        QCOMPARE(seen,
                 (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("11"), QStringLiteral("11")}));
        // Outside any command every read checks.
        QCOMPARE(value(), QStringLiteral("33"));
    }

    // A click inside a dialog's own event loop is a command of its own.
    void inputInANestedLoopIsANewCommand()
    {
        writeBytes(rules(), "[A]\r\nk=1\r\n");
        Probe opener;
        Probe dialog;
        QString seenInDialog;
        dialog.onClick = [&] { seenInDialog = value(); };
        QString seenAfter;
        opener.onClick = [&] {
            QCOMPARE(value(), QStringLiteral("1"));
            writeBytes(rules(), "[A]\r\nk=222\r\n");
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                QTest::mouseClick(&dialog, Qt::LeftButton);
                loop.quit();
            });
            loop.exec();
            seenAfter = value();
        };
        QTest::mouseClick(&opener, Qt::LeftButton);
        QCOMPARE(seenInDialog, QStringLiteral("222"));
        QCOMPARE(seenAfter, QStringLiteral("222"));
    }

    void onlyUserInputOpensACommand()
    {
        QVERIFY(Application::isUserInput(QEvent::KeyPress));
        QVERIFY(Application::isUserInput(QEvent::MouseButtonPress));
        QVERIFY(Application::isUserInput(QEvent::Drop));
        QVERIFY(!Application::isUserInput(QEvent::Paint));
        QVERIFY(!Application::isUserInput(QEvent::Timer));
    }
};

int main(int argc, char* argv[])
{
    Application app(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
