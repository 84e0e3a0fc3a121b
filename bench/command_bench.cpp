// The user's commands on the real windows, offscreen: each is timed from the
// command until every window it changed has been painted.
#include "bench.h"

#include "rules/reading.h"

#include "app/allwindows.h"
#include "catalogue/catalogue.h"
#include "editors/allkeys/allkeysmodel.h"
#include "editors/allkeys/allkeyswindow.h"
#include "editors/history/historywindow.h"
#include "ui/appcontext.h"
#include "ui/dialogs.h"
#include "ui/editorwindow.h"
#include "app/mainwindow.h"
#include "ui/windowregistry.h"
#include "rules/profile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTableView>
#include <QTableWidget>
#include <QTextStream>

namespace zerabel::bench {

namespace {

/// Answers as a user who goes on: file dialogs choose the path the benchmark
/// set, every box is answered OK (a warning that offers to ignore is ignored,
/// changes left unsaved are not saved).
/// Errors and refusals are kept so that a command that did not do its work
/// is not timed as if it had.
class BenchDialogs final : public Dialogs {
public:
    QString nextFile;
    QStringList refusals;

    MessageAnswer message(QWidget*, const QString& prompt, const QString& title, MessageIcon,
                          MessageButtons buttons) override
    {
        if (title == u"发生错误" || title == u"对不起")
            refusals << title + QStringLiteral(": ") + prompt;
        switch (buttons) {
        case MessageButtons::AbortRetryIgnore: return MessageAnswer::Ignore;
        // Every command saves its own changes; what is left unsaved is the benchmark's.
        case MessageButtons::SaveDiscardCancel: return MessageAnswer::Discard;
        default: return MessageAnswer::Ok;
        }
    }
    std::optional<QString> chooseFile(QWidget*, const FileDialogRequest&) override { return nextFile; }
    void beep() override { }
};

/// Sees every paint and update request of the application.
class PaintWatch final : public QObject {
public:
    PaintWatch() { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    /// Runs the event loop until nothing more is painted and \a window (when
    /// given) has been painted at least once.
    bool settle(QWidget* window)
    {
        painted_.clear();
        for (int pass = 0; pass < 200; ++pass) {
            const int before = events_;
            QCoreApplication::processEvents();
            if (events_ == before && (!window || painted_.contains(window)))
                return true;
        }
        return !window || painted_.contains(window);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) {
            ++events_;
            if (event->type() == QEvent::Paint && watched->isWidgetType())
                painted_.insert(static_cast<QWidget*>(watched)->window());
        }
        return false;
    }

private:
    int events_ = 0;
    QSet<QWidget*> painted_;
};

template <class T> T* child(QWidget* window, const char* name)
{
    T* found = window ? window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        qFatal("benchmark: %s has no %s", window ? qPrintable(window->objectName()) : "(no window)", name);
    return found;
}

/// A fresh name for the wizard: "Bz" and four letters.
QString wizardName(int n)
{
    QString name = QStringLiteral("Bz");
    for (int i = 0; i < 4; ++i, n /= 26)
        name += QChar(u'A' + n % 26);
    return name;
}

} // namespace

void commandFigures(Figures& figures, const QString& rules, const QString& programDir, int runs)
{
    // The user opens a file that has been on the disk a while.
    ageFile(rules);
    BenchDialogs dialogs;
    AppContext context(dialogs, programDir);
    registerWindows(context);
    WindowRegistry& windows = context.windows();
    PaintWatch watch;
    // The start: the main window made, shown and painted, and the idle work
    // it does then (the building editor made and painted off the screen once).
    QElapsedTimer started;
    started.start();
    auto* mainWindow = new MainWindow(context);
    mainWindow->show();
    watch.settle(mainWindow);
    figures << Figure{QStringLiteral("start_main_window"), {started.nsecsElapsed() / 1e6}};

    auto action = [&](const char16_t* name) {
        auto* found = mainWindow->findChild<QAction*>(QString::fromUtf16(name));
        if (!found)
            qFatal("benchmark: the main window has no such command");
        return found;
    };
    auto window = [&](WindowId id) { return windows.existing(id); };
    auto checkDone = [&](const QString& figure) {
        if (dialogs.refusals.isEmpty())
            return true;
        QTextStream(stderr) << "benchmark: " << figure << " refused: " << dialogs.refusals.join(u'\n') << "\n";
        dialogs.refusals.clear();
        return false;
    };
    // Closes the shown editors the way a user does, until the main window is back.
    auto backToMain = [&] {
        for (int round = 0; round < 10 && !mainWindow->isVisible(); ++round) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != mainWindow && w->isVisible() && !w->objectName().isEmpty())
                    w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        watch.settle(mainWindow);
    };
    // A command timed once per run until \a shown (the window it leaves on
    // screen) is painted, with the sample of the first run kept apart when asked.
    // The program checks its files against the disk once per user command:
    // its application object opens a freshness scope around each input event.
    // The benchmark calls the commands directly, so it opens the scope itself.
    auto measure = [&](const QString& name, int count, const std::function<void()>& setup,
                       const std::function<void()>& command, const std::function<QWidget*()>& shown,
                       bool firstApart = false) {
        std::vector<double> samples = timeRuns(count + (firstApart ? 1 : 0), setup, [&] {
            {
                const rules::FreshnessScope userCommand;
                command();
            }
            QWidget* target = shown();
            if (!watch.settle(target))
                QTextStream(stderr) << "benchmark: " << name << ": " << (target ? target->objectName() : QString())
                                    << " was not painted\n";
        });
        if (!checkDone(name))
            return;
        if (firstApart) {
            figures << Figure{name + QStringLiteral("_first"), {samples.front()}};
            samples.erase(samples.begin());
        }
        figures << Figure{name, samples};
    };
    auto shownWindow = [&](WindowId id) { return [&, id] { return window(id); }; };
    // The unit editor on screen: the wizard ends in one of the two.
    auto shownUnitEditor = [&]() -> QWidget* {
        for (WindowId id : {WindowId::Form3, WindowId::Formx3})
            if (QWidget* w = window(id); w && w->isVisible())
                return w;
        return nullptr;
    };

    // Open, from the main window, until the building editor is shown, filled and painted.
    measure(
        QStringLiteral("open"), runs,
        [&] {
            backToMain();
            dialogs.nextFile = rules;
        },
        [&] { action(u"打开配置文件")->trigger(); }, shownWindow(WindowId::Formx2), true);

    // The same file again from 配置文件(F) → 最近打开.
    measure(
        QStringLiteral("open_recent"), runs, [&] { backToMain(); },
        [&] {
            auto* recent = mainWindow->findChild<QMenu*>(QStringLiteral("最近打开"));
            emit recent->aboutToShow();
            recent->actions().constFirst()->trigger();
        },
        shownWindow(WindowId::Formx2));

    QWidget* formx2 = window(WindowId::Formx2);
    auto* buildings = child<QListWidget>(formx2, "List1");
    int row = 0;
    const int rows = std::max(1, std::min(buildings->count(), 12));
    measure(
        QStringLiteral("select_building"), runs, nullptr, [&] { buildings->setCurrentRow(++row % rows); },
        shownWindow(WindowId::Formx2));
    // 增加前提 with an ID typed alone that neither the choices nor the file
    // know: the longest way to the answer in the hint line.
    int typed = 0;
    measure(
        QStringLiteral("add_prerequisite_typed"), runs,
        [&] {
            child<QComboBox>(formx2, "Combo6")->setEditText(QStringLiteral("NOSUCH%1").arg(++typed));
            watch.settle(formx2);
        },
        [&] { child<QPushButton>(formx2, "Command5")->click(); }, shownWindow(WindowId::Formx2));

    // 全部属性 for the file's largest object section, opened as the building
    // editor's button opens it (the window made afresh, as after its 退出);
    // a keystroke in its filter; the editor of a reference value (the first
    // one reads what the file defines); a save of one edited value.
    QString largest;
    {
        const rules::FreshnessScope scope;
        std::size_t most = 0;
        const rules::RulesReading reading =
            rules::RulesReading::ofBytes(rules::wholeFile(rules).value_or(QByteArray()));
        for (const char* list : {"BuildingTypes", "InfantryTypes", "VehicleTypes", "AircraftTypes"})
            for (const QString& id : catalogue::typeListIds(reading, QString::fromLatin1(list)))
                if (const int s = reading.findSection(id); s >= 0 && reading.section(s).lines.size() > most) {
                    most = reading.section(s).lines.size();
                    largest = id;
                }
        QTextStream(stderr) << "benchmark: 全部属性 of " << largest << ", " << most << " lines\n";
    }
    auto closeAllKeys = [&] {
        if (QWidget* w = window(WindowId::AllKeys)) {
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    measure(
        QStringLiteral("allkeys_open"), runs, closeAllKeys, [&] { openAllKeysWindow(context, formx2, largest); },
        shownWindow(WindowId::AllKeys), true);
    auto* allKeys = qobject_cast<AllKeysWindow*>(window(WindowId::AllKeys));
    auto* filterBox = child<QLineEdit>(allKeys, "filterBox");
    const QString filterText = QStringLiteral("Weapon");
    int keystroke = 0;
    measure(
        QStringLiteral("allkeys_filter_keystroke"), runs, nullptr,
        [&] { filterBox->setText(filterText.left(++keystroke % (filterText.size() + 1))); },
        shownWindow(WindowId::AllKeys));
    filterBox->clear();
    QTableView* table = allKeys->table();
    for (const char* key : {"Primary", "Prerequisite", "Owner"}) {
        const int keyRow = allKeys->model()->rowOfKey(QString::fromLatin1(key));
        if (keyRow < 0)
            continue;
        const QModelIndex cell = table->model()->index(keyRow, AllKeysModel::ValueColumn);
        measure(
            QStringLiteral("allkeys_edit_") + QString::fromLatin1(key).toLower(), runs,
            [&] {
                table->setCurrentIndex(table->model()->index(0, AllKeysModel::KeyColumn));
                watch.settle(allKeys);
            },
            [&] {
                table->setCurrentIndex(cell);
                table->edit(cell);
            },
            shownWindow(WindowId::AllKeys), true);
        break;
    }
    table->setCurrentIndex(table->model()->index(0, AllKeysModel::KeyColumn));
    if (const int strengthRow = allKeys->model()->rowOfKey(QStringLiteral("Strength")); strengthRow >= 0) {
        int strength = 0;
        measure(
            QStringLiteral("allkeys_save"), runs,
            [&] {
                allKeys->model()->setData(allKeys->model()->index(strengthRow, AllKeysModel::ValueColumn),
                                          QString::number(300 + ++strength));
            },
            [&] { allKeys->save(); }, shownWindow(WindowId::AllKeys), true);
    }
    closeAllKeys();

    // "所有对象" from the building editor's button, the window made afresh
    // (as after its 退出); the first one after the file changed makes the
    // index of objects (the file itself read again before, untimed: any
    // window's first command after a save does that). Then a keystroke of a
    // filter of names and of a query.
    auto closeObjects = [&] {
        if (QWidget* w = window(WindowId::Objects)) {
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const rules::FreshnessScope command;
        context.session()->reading();
    };
    measure(
        QStringLiteral("objects_open"), runs, closeObjects,
        [&] { child<QPushButton>(formx2, "objectsButton")->click(); }, shownWindow(WindowId::Objects), true);
    auto* objectsFilter = child<QLineEdit>(window(WindowId::Objects), "filterBox");
    const QString typedName = QStringLiteral("GAPOWR");
    int nameKeystroke = 0;
    measure(
        QStringLiteral("objects_filter_keystroke"), runs, nullptr,
        [&] { objectsFilter->setText(typedName.left(++nameKeystroke % (typedName.size() + 1))); },
        shownWindow(WindowId::Objects));
    const QStringList queries{QStringLiteral("Strength>1"), QStringLiteral("Strength>10"),
                              QStringLiteral("Strength>100"), QStringLiteral("Strength>1000")};
    int queryKeystroke = 0;
    measure(
        QStringLiteral("objects_query_keystroke"), runs, nullptr,
        [&] { objectsFilter->setText(queries[++queryKeystroke % queries.size()]); }, shownWindow(WindowId::Objects));
    objectsFilter->clear();
    closeObjects();

    // The first save into a file in a run also makes its backup.
    child<QPushButton>(formx2, "Command10")->click();
    int round = 0;
    measure(
        QStringLiteral("settings_save"), runs,
        [&] { child<QLineEdit>(formx2, "Text1")->setText(QString::number(10000 + ++round)); },
        [&] { child<QPushButton>(formx2, "Command2")->click(); }, shownWindow(WindowId::Formx2), true);

    // 修改历史: Ctrl+Z in the building editor undoing a save of one key of the
    // building shown (the building shown again from the file); the window
    // opened afresh with Ctrl+H, listing the steps of the run and the backups;
    // a backup chosen in it, its lines compared with the whole file now.
    auto* buildingEditor = qobject_cast<EditorWindow*>(formx2);
    buildings->setCurrentRow(std::min(1, buildings->count() - 1));
    measure(
        QStringLiteral("history_undo"), runs,
        [&] {
            child<QLineEdit>(formx2, "Text9")->setText(QString::number(1000 + ++round));
            child<QPushButton>(formx2, "Command3")->click();
            watch.settle(formx2);
        },
        [&] { buildingEditor->undoLastSave(); }, shownWindow(WindowId::Formx2));
    auto closeHistory = [&] {
        if (QWidget* w = window(WindowId::History)) {
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    measure(
        QStringLiteral("history_open"), runs, closeHistory, [&] { buildingEditor->showHistory(); },
        shownWindow(WindowId::History), true);
    auto* history = qobject_cast<HistoryWindow*>(window(WindowId::History));
    QTextStream(stderr) << "benchmark: 修改历史 with " << history->steps()->rowCount() << " steps, "
                        << history->backups()->rowCount() << " backups\n";
    if (history->backups()->rowCount() > 0)
        measure(
            QStringLiteral("history_choose_backup"), runs,
            [&] {
                history->backups()->clearSelection();
                watch.settle(history);
            },
            [&] { history->backups()->selectRow(0); }, shownWindow(WindowId::History));
    closeHistory();

    // "修改兵种和坦克车辆": the unit editor is made and loaded each time, as
    // after its "退出"; the first one is the first in the process.
    measure(
        QStringLiteral("show_unit_editor"), runs,
        [&] {
            if (QWidget* units = window(WindowId::Formx3)) {
                child<QPushButton>(units, "Command6")->click();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                watch.settle(formx2);
            }
        },
        [&] { child<QPushButton>(formx2, "Command6")->click(); }, shownWindow(WindowId::Formx3), true);
    QWidget* formx3 = window(WindowId::Formx3);
    auto* category = child<QComboBox>(formx3, "Combo1");
    int categoryRound = 0;
    measure(
        QStringLiteral("category_switch"), runs, nullptr,
        [&] {
            const int index = ++categoryRound % 3;
            category->setCurrentIndex(index);
            emit category->activated(index);
        },
        shownWindow(WindowId::Formx3));
    // Vehicles, as after Open.
    category->setCurrentIndex(1);
    emit category->activated(1);
    auto* units = child<QListWidget>(formx3, "List1");
    const int unitRows = std::max(1, std::min(units->count(), 12));
    measure(
        QStringLiteral("select_unit"), runs, nullptr, [&] { units->setCurrentRow(++row % unitRows); },
        shownWindow(WindowId::Formx3));
    measure(
        QStringLiteral("unit_save"), runs,
        [&] { child<QLineEdit>(formx3, "Text1")->setText(QString::number(500 + ++round)); },
        [&] { child<QPushButton>(formx3, "Command1")->click(); }, shownWindow(WindowId::Formx3));

    // The wizard, from the unit editor: step one's Next, which fills step two
    // afresh for the kind, and an appearance chosen there, which reads its
    // model to offer the ways of moving that fit.
    child<QPushButton>(formx3, "Command7")->click();
    int kind = 0;
    measure(
        QStringLiteral("wizard_step_two"), runs,
        [&] {
            if (QWidget* stepTwo = window(WindowId::Form5); stepTwo && stepTwo->isVisible())
                child<QPushButton>(stepTwo, "Command1")->click();
            QWidget* form4 = window(WindowId::Form4);
            child<QRadioButton>(form4, ++kind % 2 ? "Option1" : "Option3")->setChecked(true);
            child<QLineEdit>(form4, "Text1")->setText(QStringLiteral("Bzstep"));
            watch.settle(nullptr);
        },
        [&] { child<QPushButton>(window(WindowId::Form4), "Command1")->click(); }, shownWindow(WindowId::Form5));
    int appearance = 0;
    measure(
        QStringLiteral("wizard_appearance"), runs, nullptr,
        [&] {
            auto* combo = child<QComboBox>(window(WindowId::Form5), "Combo1");
            combo->setCurrentIndex(++appearance % std::max(combo->count(), 1));
        },
        shownWindow(WindowId::Form5));
    child<QPushButton>(window(WindowId::Form5), "Command1")->click();

    // The generation: step one and step two are untimed, the generation is timed.
    int generated = 0;
    measure(
        QStringLiteral("wizard_generation"), runs,
        [&] {
            if (QWidget* editor = shownUnitEditor())
                child<QPushButton>(editor, "Command7")->click();
            QWidget* form4 = window(WindowId::Form4);
            child<QRadioButton>(form4, "Option3")->setChecked(true);
            child<QLineEdit>(form4, "Text1")->setText(wizardName(generated++));
            child<QPushButton>(form4, "Command1")->click();
            child<QComboBox>(window(WindowId::Form5), "Combo1")->setCurrentIndex(1);
            watch.settle(nullptr);
        },
        [&] { child<QPushButton>(window(WindowId::Form5), "Command2")->click(); }, shownUnitEditor, true);

    const QDir dir(programDir);
    struct NewFile {
        const char* figure;
        const char16_t* action;
        const char* name;
        WindowId editor;
    };
    for (const NewFile& file :
         {NewFile{"new_file_yuris_revenge", u"新建尤里的复仇配置文件", "new/RulesMD.ini", WindowId::Formx2},
          NewFile{"new_file_red_alert_2", u"新建红色警戒配置文件", "new/Rules.ini", WindowId::Form2}}) {
        dir.mkpath(QStringLiteral("new"));
        measure(
            QString::fromLatin1(file.figure), runs,
            [&] {
                backToMain();
                dialogs.nextFile = dir.filePath(QString::fromLatin1(file.name));
            },
            [&] { action(file.action)->trigger(); }, shownWindow(file.editor));
    }

    backToMain();
    context.setQuitting(true);
    windows.destroyAllButMain();
    delete mainWindow;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rules::clearProfileCache();
}

} // namespace zerabel::bench
