// Every window on a small screen: its frame within the screen's free area and
// every control reachable, in view or by scrolling its controls area. The
// screen is a virtual one of the size the first argument gives
// ("1366x728@1.25": the work area in pixels and the scale factor).
#include "fixtures.h"
#include "scripteddialogs.h"
#include "widgets.h"

#include "about/helpwindow.h"
#include "app/mainwindow.h"
#include "editors/advanced/advancedwindow.h"
#include "editors/wizard/wizardsteps.h"
#include "ui/appcontext.h"
#include "ui/formwindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

using namespace zerabel;
using namespace zerabel::test;

namespace {

void trigger(MainWindow& main, const QString& action)
{
    auto* item = main.findChild<QAction*>(action);
    QVERIFY2(item, qPrintable(action));
    item->trigger();
}

/// Why \a window does not fit its screen, or "" when it does.
QString misfit(QWidget* window)
{
    QCoreApplication::processEvents();
    const QRect room = window->screen()->availableGeometry();
    if (!room.contains(window->frameGeometry()))
        return QStringLiteral("frame %1,%2 %3x%4 beyond the screen %5x%6")
            .arg(window->frameGeometry().x())
            .arg(window->frameGeometry().y())
            .arg(window->frameGeometry().width())
            .arg(window->frameGeometry().height())
            .arg(room.width())
            .arg(room.height());
    // Its controls scroll only when the screen has no more room for them.
    const QMargins frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    const QSize most = room.size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    for (const QScrollArea* area : window->findChildren<QScrollArea*>()) {
        const QSize needed = area->widget()->minimumSizeHint();
        const QSize shown = area->viewport()->size();
        if ((needed.height() > shown.height() && window->height() < most.height()) ||
            (needed.width() > shown.width() && window->width() < most.width()))
            return QStringLiteral("%1x%2 scrolls its %3x%4 controls in %5x%6 with room to spare")
                .arg(window->width())
                .arg(window->height())
                .arg(needed.width())
                .arg(needed.height())
                .arg(shown.width())
                .arg(shown.height());
    }
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        const bool isControl = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
            qobject_cast<QAbstractItemView*>(control) ||
            (qobject_cast<QLineEdit*>(control) && !qobject_cast<QComboBox*>(control->parentWidget()));
        if (!isControl || !control->isVisibleTo(window) || control->window() != window)
            continue;
        // Inside a scrolling area it must come into view when scrolled to.
        QWidget* view = window;
        for (QWidget* up = control->parentWidget(); up && up != window; up = up->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(up);
                area && area->widget() && area->widget()->isAncestorOf(control)) {
                // Scrolled as far as it goes towards the control's top left.
                const QPoint inContent = control->mapTo(area->widget(), QPoint(0, 0));
                area->horizontalScrollBar()->setValue(inContent.x());
                area->verticalScrollBar()->setValue(inContent.y());
                QCoreApplication::processEvents();
                view = area->viewport();
                break;
            }
        const QRect shown(control->mapTo(view, QPoint(0, 0)), control->size());
        const QRect visible = view->rect();
        // A control taller or wider than the view needs only to begin in it.
        const bool fits = shown.width() <= visible.width() && shown.height() <= visible.height()
            ? visible.contains(shown)
            : visible.contains(shown.topLeft());
        if (!fits || control->width() < 8 || control->height() < 8)
            return QStringLiteral("%1 (%2) at %3,%4 %5x%6 outside %7x%8")
                .arg(control->objectName(), control->accessibleName())
                .arg(shown.x())
                .arg(shown.y())
                .arg(shown.width())
                .arg(shown.height())
                .arg(visible.width())
                .arg(visible.height());
    }
    return QString();
}

/// The screen the test runs on, as its first argument gives it.
QString& screenUnderTest()
{
    static QString screen = QStringLiteral("1366x728@1.25");
    return screen;
}

/// Why the page of \a window scrolls at all, or "" when it does not: on the
/// laptop at 125 % nothing of an editor is below the fold.
QString pageScrolls(QWidget* window)
{
    QCoreApplication::processEvents();
    for (const QScrollArea* area : window->findChildren<QScrollArea*>(QStringLiteral("ControlsArea"))) {
        if (area->verticalScrollBar()->isVisible() || area->horizontalScrollBar()->isVisible())
            return QStringLiteral("%1x%2 scrolls its %3x%4 controls in %5x%6")
                .arg(window->width())
                .arg(window->height())
                .arg(area->widget()->minimumSizeHint().width())
                .arg(area->widget()->minimumSizeHint().height())
                .arg(area->viewport()->width())
                .arg(area->viewport()->height());
    }
    return QString();
}

/// Why the current row of \a list is not where the player sees it, or "":
/// inside the list's own view, and that part of the list inside the window's
/// (a page that scrolls shows it too).
QString currentRowHidden(QListWidget* list)
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QListWidgetItem* item = list->currentItem();
    if (!item)
        return QStringLiteral("no current row");
    // Whole from top to bottom, and its start in view (a row wider than the
    // list scrolls sideways in it).
    const QRect row = list->visualItemRect(item);
    const QRect view = list->viewport()->rect();
    if (row.top() < view.top() || row.bottom() > view.bottom() || !view.contains(row.topLeft()))
        return QStringLiteral("row %1 at %2,%3 %4x%5 outside the list's view %6x%7")
            .arg(list->row(item))
            .arg(row.x())
            .arg(row.y())
            .arg(row.width())
            .arg(row.height())
            .arg(list->viewport()->width())
            .arg(list->viewport()->height());
    // Every scrolling area around the list shows the row too.
    for (QWidget* up = list->parentWidget(); up && up != list->window(); up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            const QRect inArea(list->viewport()->mapTo(area->viewport(), row.topLeft()),
                               QSize(std::min(row.width(), view.width()), row.height()));
            if (!area->viewport()->rect().contains(inArea))
                return QStringLiteral("row %1 at %2,%3 below the fold of the page %4x%5")
                    .arg(list->row(item))
                    .arg(inArea.x())
                    .arg(inArea.y())
                    .arg(area->viewport()->width())
                    .arg(area->viewport()->height());
        }
    const QRect inWindow(list->viewport()->mapTo(list->window(), row.topLeft()),
                         QSize(std::min(row.width(), view.width()), row.height()));
    if (!list->window()->rect().contains(inWindow))
        return QStringLiteral("row %1 outside the window").arg(list->row(item));
    return QString();
}

} // namespace

class WindowFitTest : public QObject {
    Q_OBJECT

private slots:
    void everyWindowFits()
    {
        TestApp app(true);
        // The window \a id, shown by the command just given, fits.
        auto shownAndFitting = [&app](WindowId id) -> QWidget* {
            QWidget* window = app.context().windows().existing(id);
            if (!window || !window->isVisible() || !QTest::qWaitForWindowExposed(window))
                qFatal("window %s not shown", qPrintable(windowName(id)));
            const QString problem = misfit(window);
            if (!problem.isEmpty())
                QTest::qFail(qPrintable(windowName(id) + QStringLiteral(": ") + problem), __FILE__, __LINE__);
            return problem.isEmpty() ? window : nullptr;
        };
        MainWindow& main = app.mainWindow();
        QVERIFY(shownAndFitting(WindowId::Form1));

        // The Yuri's Revenge windows on the stock file, filled.
        app.open(app.stockYuriFile());
        QWidget* buildings = app.context().windows().existing(WindowId::Formx2);
        QVERIFY(buildings);
        click(buildings, "Command10");
        child<QListWidget>(buildings, "List1")->setCurrentRow(0);
        QVERIFY(shownAndFitting(WindowId::Formx2));
        click(buildings, "objectsButton");
        QWidget* objects = shownAndFitting(WindowId::Objects);
        QVERIFY(objects);
        objects->close();
        // 比较, as Ctrl+D shows it.
        app.context().windows().window(WindowId::Compare)->show();
        QVERIFY(shownAndFitting(WindowId::Compare));
        app.context().windows().existing(WindowId::Compare)->close();
        click(buildings, "Command6");
        QWidget* units = shownAndFitting(WindowId::Formx3);
        QVERIFY(units);
        click(units, "Command3");
        QWidget* advanced = shownAndFitting(WindowId::Form7);
        QVERIFY(advanced);
        click(advanced, "Command2");
        click(units, "Command7");
        QWidget* stepOne = shownAndFitting(WindowId::Form4);
        QVERIFY(stepOne);
        child<QLineEdit>(stepOne, "Text1")->setText(QStringLiteral("FITTEST"));
        click(stepOne, "Command1");
        QWidget* stepTwo = shownAndFitting(WindowId::Form5);
        QVERIFY(stepTwo);
        stepTwo->close();
        units->close();
        buildings->close();

        // The Red Alert 2 windows on a new file.
        app.dialogs().files << app.file(QStringLiteral("rules.ini"));
        trigger(main, QStringLiteral("新建红色警戒配置文件"));
        QWidget* form2 = shownAndFitting(WindowId::Form2);
        QVERIFY(form2);
        click(form2, "Command6");
        QWidget* form3 = shownAndFitting(WindowId::Form3);
        QVERIFY(form3);
        form3->close();
        form2->close();

        trigger(main, QStringLiteral("关于"));
        QVERIFY(shownAndFitting(WindowId::Form6));
        trigger(main, QStringLiteral("使用说明"));
        QWidget* help = nullptr;
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (qobject_cast<HelpWindow*>(shown) && shown->isVisible())
                help = shown;
        QVERIFY(help && QTest::qWaitForWindowExposed(help));
        const QString problem = misfit(help);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        help->close();
    }

    // The editors on the laptop at 125 %: nothing below the fold, the list
    // as tall as the window lets it be; End in a list shows the row it
    // chose, wherever the page scrolls; and a window placed at another scale
    // (a geometry too small now) is grown back to its layout.
    void editorsShowWhatThePlayerChooses()
    {
        const bool laptop = screenUnderTest() == u"1366x728@1.25";
        TestApp app(true);
        // Where the building editor was, saved from a smaller window.
        {
            QWidget small;
            small.resize(420, 260);
            app.context().settings().setWindowGeometry(QStringLiteral("Formx2"), small.saveGeometry());
        }
        app.open(app.stockYuriFile());
        QWidget* buildings = app.context().windows().existing(WindowId::Formx2);
        QVERIFY(buildings && QTest::qWaitForWindowExposed(buildings));
        QVERIFY(cameBackToItsPlace(buildings));
        click(buildings, "Command10");
        QString problem = misfit(buildings);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        if (laptop) {
            problem = pageScrolls(buildings);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            // The list takes the height left, down to the buttons.
            auto* list = child<QListWidget>(buildings, "List1");
            auto* area = buildings->findChild<QScrollArea*>(QStringLiteral("ControlsArea"));
            const int bottom = list->mapTo(area->viewport(), QPoint(0, list->height())).y();
            QVERIFY2(bottom >= area->viewport()->height() - 2 * list->fontMetrics().height(),
                     qPrintable(QStringLiteral("%1 of %2").arg(bottom).arg(area->viewport()->height())));
            QVERIFY2(list->viewport()->height() > 8 * list->sizeHintForRow(0),
                     qPrintable(QString::number(list->viewport()->height())));
        }
        auto* list = child<QListWidget>(buildings, "List1");
        list->setFocus();
        for (const Qt::Key key : {Qt::Key_End, Qt::Key_Home, Qt::Key_End}) {
            QTest::keyClick(list, key);
            problem = currentRowHidden(list);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        QCOMPARE(list->currentRow(), list->count() - 1);

        click(buildings, "Command6");
        QWidget* units = app.context().windows().existing(WindowId::Formx3);
        QVERIFY(units && QTest::qWaitForWindowExposed(units));
        if (laptop) {
            problem = pageScrolls(units);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        auto* unitList = child<QListWidget>(units, "List1");
        unitList->setFocus();
        QTest::keyClick(unitList, Qt::Key_End);
        problem = currentRowHidden(unitList);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        click(units, "Command3");
        QWidget* advanced = app.context().windows().existing(WindowId::Form7);
        QVERIFY(advanced && QTest::qWaitForWindowExposed(advanced));
        problem = misfit(advanced);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        if (laptop) {
            problem = pageScrolls(advanced);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        advanced->close();
        units->close();
    }
};

int main(int argc, char* argv[])
{
    // The screen: "WIDTHxHEIGHT@SCALE" as the first argument, the rest for QtTest.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QString screen = QStringLiteral("1366x728@1.25");
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (QRegularExpression(QStringLiteral("^\\d+x\\d+@[\\d.]+$")).match(args[i]).hasMatch())
            screen = args[i];
        else
            rest.push_back(argv[i]);
    }
    screenUnderTest() = screen;
    const QStringList parts = screen.split(QRegularExpression(QStringLiteral("[x@]")));
    // In the working folder, named without a drive: the platform's options
    // are separated by colons.
    const QString config = QStringLiteral("tst_windowfit-%1.json").arg(QString(screen).replace(u'@', u'-'));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write(QStringLiteral("{\"windowFrameMargins\": true, \"screens\": [{\"name\": \"small\", \"x\": 0, \"y\": 0, "
                              "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96}]}")
                   .arg(parts[0], parts[1])
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", parts[2].toLatin1());
    QApplication app(argc, argv);
    WindowFitTest test;
    int count = int(rest.size());
    return QTest::qExec(&test, count, rest.data());
}

#include "tst_windowfit.moc"
