// The application object: one freshness check of a file per user command.
#include "files.h"

#include "scripteddialogs.h"

#include "ui/appcontext.h"
#include "ui/application.h"
#include "ui/editorwindow.h"
#include "rules/profile.h"
#include "rules/profiletesting.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QVBoxLayout>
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

// An editor with nothing but its hint line.
class HintedEditor final : public EditorWindow {
public:
    explicit HintedEditor(AppContext& context)
        : EditorWindow(context, QStringLiteral("编辑"))
    {
        auto* layout = new QVBoxLayout(this);
        hint = new QLineEdit(this);
        layout->addWidget(hint);
        setHintLine(hint);
    }
    QStringList unsavedObjects() const override { return {}; }
    bool saveUnsaved() override { return true; }
    void loadChosenObject() override { }

    QLineEdit* hint = nullptr;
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

    // While a save waits for another program to finish writing the file,
    // the wait cursor shows and the active editor's hint line says why;
    // both go when the wait ends.
    void aSaveThatWaitsShowsIt()
    {
        ScriptedDialogs dialogs;
        AppContext context(dialogs, QString());
        HintedEditor editor(context);
        editor.show();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        writeBytes(rules(), "[A]\r\nk=1\r\n");
        QCOMPARE(rules::GetFromINI(QStringLiteral("A"), QStringLiteral("k"), rules()), QStringLiteral("1"));
        writeBytes(rules(), "[A]\r\nk=2\r\n"); // another program, just now
        QStringList seen;
        rules::setProfileHook([&](rules::ProfilePoint point, const QString&) {
            if (point == rules::ProfilePoint::WhileSettling && seen.isEmpty())
                seen << editor.hint->text()
                     << (QGuiApplication::overrideCursor() ? QString::number(QGuiApplication::overrideCursor()->shape())
                                                           : QStringLiteral("none"));
        });
        QVERIFY(rules::WriteToINI(QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("3"), rules()));
        rules::setProfileHook({});
        QCOMPARE(seen, (QStringList{Application::settleWaitText(), QString::number(Qt::WaitCursor)}));
        QVERIFY(!QGuiApplication::overrideCursor());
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
