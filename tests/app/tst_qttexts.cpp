// Qt's own texts in Chinese, and the real file dialogs: filters shown once,
// the folder they open in.
#include "files.h"
#include "widgets.h"

#include "ui/dialogs.h"
#include "app/language.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <functional>

using namespace zerabel;
using namespace zerabel::test;

namespace {

const QString qmName = QStringLiteral("qtbase_zh_CN.qm");

QString qtFolderFile()
{
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(qmName);
}

void removeTranslators()
{
    qDeleteAll(qApp->findChildren<QTranslator*>());
}

/// Runs \a look on the file dialog \a run opens, then cancels it.
void inspectFileDialog(const std::function<void()>& run, const std::function<void(QFileDialog*)>& look)
{
    bool seen = false;
    QTimer::singleShot(0, qApp, [&] {
        QTRY_VERIFY(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        look(dialog);
        seen = true;
        dialog->reject();
    });
    run();
    QVERIFY(seen);
}

/// The names the dialog's list shows.
QStringList listedNames(QFileDialog* dialog)
{
    QStringList names;
    auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names << view->model()->index(row, 0, root).data().toString();
    return names;
}

} // namespace

class QtTextsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { removeTranslators(); }

    void translationComesFromBesideTheProgramFirst()
    {
        if (!QFile::exists(qtFolderFile()))
            QSKIP("Qt's Chinese translation is not installed");
        QTemporaryDir programDir;
        QCOMPARE(installQtChinese(*qApp, programDir.path()), qtFolderFile());
        removeTranslators();

        const QString beside = QDir(programDir.path()).filePath(qmName);
        QVERIFY(QFile::copy(qtFolderFile(), beside));
        QCOMPARE(installQtChinese(*qApp, programDir.path()), beside);
        removeTranslators();

        // A damaged copy beside the program gives way to Qt's own.
        QFile::remove(beside);
        writeBytes(beside, "not a translation");
        QCOMPARE(installQtChinese(*qApp, programDir.path()), qtFolderFile());
    }

    void buttonsSpeakChinese()
    {
        if (installQtChinese(*qApp, QString()).isEmpty())
            QSKIP("Qt's Chinese translation is not installed");
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Abort | QMessageBox::Retry |
                               QMessageBox::Ignore);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
        for (const auto button : {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore})
            QVERIFY2(!box.button(button)->text().contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}"))),
                     qPrintable(box.button(button)->text()));
        QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
        QVERIFY(buttons.button(QDialogButtonBox::Save)->text().startsWith(QStringLiteral("保存")));
    }

    // The real adapter: Chinese labels, each filter once as written, the start folder.
    void openDialogShowsFiltersOnceInTheStartFolder()
    {
        const bool chinese = !installQtChinese(*qApp, QString()).isEmpty();
        QTemporaryDir folder;
        const QString subfolder = QDir(folder.path()).filePath(QStringLiteral("mods"));
        QVERIFY(QDir().mkdir(subfolder));
        FileDialogRequest request;
        request.mode = FileDialogMode::Open;
        request.title = QStringLiteral("打开一个配置文件。");
        request.filter = QStringLiteral("配置文件(*.ini)|*.ini|所有文件(*.*)|*.*");
        request.startFolder = folder.path();
        QtDialogs dialogs;
        std::optional<QString> chosen = QStringLiteral("unset");
        inspectFileDialog([&] { chosen = dialogs.chooseFile(nullptr, request); },
                          [&](QFileDialog* dialog) {
                              QCOMPARE(dialog->windowTitle(), request.title);
                              QCOMPARE(
                                  items(dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))),
                                  (QStringList{QStringLiteral("配置文件(*.ini)"), QStringLiteral("所有文件(*.*)")}));
                              QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
                              if (chinese) {
                                  QCOMPARE(labelText(dialog, "lookInLabel"), QStringLiteral("查找范围："));
                                  QVERIFY(labelText(dialog, "fileTypeLabel").startsWith(QStringLiteral("文件类型")));
                                  // The type column names a folder in Chinese too, a word
                                  // Qt's own translation lacks.
                                  auto* model = dialog->findChild<QFileSystemModel*>();
                                  QVERIFY(model);
                                  QTRY_COMPARE(model->index(subfolder, 2).data().toString(), QStringLiteral("文件夹"));
                              }
                          });
        QCOMPARE(chosen, std::nullopt);
    }

    // The save dialog: the proposed name in the start folder; the pattern is
    // still *.ini although the description names Rules.ini; replacing a file
    // is asked in Chinese.
    void saveDialogProposesTheNameAndAsksInChinese()
    {
        const bool chinese = !installQtChinese(*qApp, QString()).isEmpty();
        QTemporaryDir folder;
        writeBytes(QDir(folder.path()).filePath(QStringLiteral("other.ini")), "[General]\r\n");
        writeBytes(QDir(folder.path()).filePath(QStringLiteral("notes.txt")), "notes");
        FileDialogRequest request;
        request.mode = FileDialogMode::Save;
        request.title = QStringLiteral("新建一个红色警戒2配置文件，不要改名，否则无效！");
        request.filter = QStringLiteral("红警配置文件(Rules.ini)|*.ini");
        request.proposedName = QStringLiteral("Rules.ini");
        request.startFolder = folder.path();
        QtDialogs dialogs;
        QString prompt;
        QStringList promptButtons;
        std::optional<QString> chosen;
        inspectFileDialog(
            [&] { chosen = dialogs.chooseFile(nullptr, request); },
            [&](QFileDialog* dialog) {
                QCOMPARE(items(dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))),
                         QStringList{QStringLiteral("红警配置文件(Rules.ini)")});
                QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
                         QStringLiteral("Rules.ini"));
                QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
                // Listed by the pattern, not by the name in the description.
                QTRY_COMPARE(listedNames(dialog), QStringList{QStringLiteral("other.ini")});
                // Choosing the existing file asks before replacing it; "No" keeps the dialog.
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("other.ini"));
                QTimer::singleShot(0, qApp, [&] {
                    QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    prompt = box->text();
                    for (QAbstractButton* b : box->buttons())
                        promptButtons << b->text();
                    box->button(QMessageBox::No)->click();
                });
                static_cast<QDialog*>(dialog)->accept();
                QVERIFY(dialog->isVisible());
            });
        QCOMPARE(chosen, std::nullopt);
        QVERIFY2(prompt.contains(QStringLiteral("other.ini")), qPrintable(prompt));
        if (chinese) {
            QVERIFY2(!prompt.contains(QStringLiteral("replace")), qPrintable(prompt));
            QVERIFY2(prompt.contains(QStringLiteral("替换")), qPrintable(prompt));
            for (const QString& text : std::as_const(promptButtons))
                QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("^&?(Yes|No)"))), qPrintable(text));
        }
    }
};

QTEST_MAIN(QtTextsTest)
#include "tst_qttexts.moc"
