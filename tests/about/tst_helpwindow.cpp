// 使用说明: the shipped guide names every window, button, menu command, key
// and command-line mode the program has, so that a player finds each of
// them there; and the window shows help.txt.
#include "fixtures.h"
#include "widgets.h"

#include "about/helpwindow.h"
#include "app/mainwindow.h"
#include "commands/commandline.h"
#include "ui/appcontext.h"
#include "ui/windowregistry.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace zerabel;
using namespace zerabel::test;

namespace {

/// A caption as the guide writes it: without its mnemonic ("(&S)", "&") and
/// the dots of a command that opens a window.
QString plainCaption(QString caption)
{
    caption.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    caption.remove(u'&');
    caption.remove(QStringLiteral("..."));
    return caption.trimmed();
}

/// A key as the guide writes it: Alt+← for Alt+Left.
QString plainKey(const QKeySequence& keys)
{
    return keys.toString(QKeySequence::PortableText).replace(QStringLiteral("Left"), QStringLiteral("←"));
}

QString shippedHelp()
{
    return readGbk(sourceDataDir() + QStringLiteral("/help.txt"));
}

} // namespace

class HelpWindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(liveTopLevelWindows().isEmpty()); }

    void theGuideNamesEveryWindowAndCommand()
    {
        const QString help = shippedHelp();
        QVERIFY(help.size() > 1000);
        TestApp app(true);
        QStringList missing;
        auto expect = [&](const QString& what, const QString& where) {
            if (!what.isEmpty() && !help.contains(what) && !missing.contains(what))
                missing << QStringLiteral("%1 (%2)").arg(what, where);
        };
        // Every button and every command with a key of every window.
        MainWindow& main = app.mainWindow();
        for (QAction* menu : main.menuBar()->actions()) {
            expect(plainCaption(menu->text()), QStringLiteral("menu"));
            if (menu->menu())
                for (QAction* item : menu->menu()->actions())
                    if (!item->isSeparator() && !item->data().isValid())
                        expect(plainCaption(item->text()), QStringLiteral("menu"));
        }
        for (std::size_t i = 0; i < WindowCount; ++i) {
            const auto id = static_cast<WindowId>(i);
            QWidget* window = app.context().windows().window(id);
            QVERIFY2(window, qPrintable(windowName(id)));
            for (const QPushButton* button : window->findChildren<QPushButton*>())
                expect(plainCaption(button->text()), windowName(id));
            for (const QAction* action : window->findChildren<QAction*>())
                if (!action->shortcut().isEmpty()) {
                    expect(plainCaption(action->text()), windowName(id));
                    expect(plainKey(action->shortcut()), windowName(id));
                }
        }
        // The windows that lists and the guide itself are.
        for (const char16_t* title : {u"检查结果", u"查看引用", u"全部属性", u"使用说明"})
            expect(QString::fromUtf16(title), QStringLiteral("window"));
        // Every mode of the command line, and its options.
        for (const commands::Mode* mode : commands::modes())
            expect(QString::fromUtf16(mode->name), QStringLiteral("command line"));
        for (const char16_t* option : {u"--help", u"--version", u"--json", u"--lang", u"zerabel.com"})
            expect(QString::fromUtf16(option), QStringLiteral("command line"));
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("help.txt does not name: ") + missing.join(u", ")));
        main.close();
    }

    // The guide lists its sections at the top, and every section it points
    // to exists.
    void theContentsListEverySection()
    {
        const QStringList lines = shippedHelp().split(QStringLiteral("\r\n"));
        QStringList sections;
        for (const QString& line : lines)
            if (line.startsWith(u'【'))
                sections << line.trimmed();
        QVERIFY(sections.size() >= 10);
        const int contents = int(lines.indexOf(QStringLiteral("目录")));
        QVERIFY(contents >= 0);
        for (int i = 0; i < sections.size(); ++i)
            QCOMPARE(lines.value(contents + 1 + i).trimmed(), sections[i]);
        const QRegularExpression pointer(QStringLiteral("见(【[^】]+】)"));
        for (const QString& line : lines)
            for (const QRegularExpressionMatch& m : pointer.globalMatch(line))
                QVERIFY2(sections.contains(m.captured(1)), qPrintable(m.captured(1)));
    }

    void theWindowShowsTheShippedGuide()
    {
        TestApp app(true);
        HelpWindow window(app.context());
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.load();
        QCOMPARE(window.text()->toPlainText(),
                 QString(shippedHelp()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QCOMPARE(window.text()->textCursor().position(), 0);
    }
};

QTEST_MAIN(HelpWindowTest)
#include "tst_helpwindow.moc"
