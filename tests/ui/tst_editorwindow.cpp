// The editor base: choosing from the object list (and staying when the user
// keeps the edits), the title with " *", the edition tag, the owner boxes.
// The editors' own tests show the same on the real windows; this one holds
// the base to its contract for every editor that builds on it.
#include "fixtures.h"
#include "scripteddialogs.h"

#include "ui/appcontext.h"
#include "ui/editorwindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace zerabel;
using namespace zerabel::test;

namespace {

// An editor of three objects, each with one text.
class Editor : public EditorWindow {
public:
    explicit Editor(AppContext& context)
        : EditorWindow(context, QStringLiteral("编辑"))
    {
        auto* layout = new QVBoxLayout(this);
        list = new QListWidget(this);
        list->addItems({QStringLiteral("A=甲"), QStringLiteral("B=乙"), QStringLiteral("C=丙")});
        layout->addWidget(list);
        text = new QLineEdit(this);
        layout->addWidget(text);
        hint = new QLineEdit(this);
        layout->addWidget(hint);
        setHintLine(hint);
        loaded = trackEdits();
        loaded->watch(text);
        setObjectList(list);
        makeEditionTag({"red2", "yuri"}, QString());
    }

    QStringList unsavedObjects() const override
    {
        return loaded->changed(text) ? QStringList{shownEntry()} : QStringList{};
    }
    bool saveUnsaved() override
    {
        saves << shownEntry() + u':' + text->text();
        loaded->take();
        return true;
    }
    void loadChosenObject() override
    {
        const int row = chosenRow();
        loads << row;
        text->setText(QStringLiteral("value of ") + list->item(row)->text());
        setShownObject(row, list->item(row)->text());
        loaded->take();
        updateTitle();
    }

    using EditorWindow::tell;

    QListWidget* list = nullptr;
    QLineEdit* text = nullptr;
    QLineEdit* hint = nullptr;
    LoadedValues* loaded = nullptr;
    QList<int> loads;
    QStringList saves;
};

} // namespace

class EditorWindowTest : public QObject {
    Q_OBJECT

private slots:
    void choosingAndTitle()
    {
        TestApp app;
        Editor editor(app.context());
        editor.show();
        QCOMPARE(editor.windowTitle(), QStringLiteral("编辑"));
        editor.list->setCurrentRow(1);
        QCOMPARE(editor.loads, QList<int>{1});
        QCOMPARE(editor.windowTitle(), QStringLiteral("编辑 — B=乙"));
        editor.text->setText(QStringLiteral("edited"));
        QCOMPARE(editor.windowTitle(), QStringLiteral("编辑 — B=乙 *"));

        // A click on the row shown loads it again (after the question).
        app.dialogs().answers << MessageAnswer::Discard;
        const QRect row = editor.list->visualItemRect(editor.list->item(1));
        QTest::mouseClick(editor.list->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(editor.loads, (QList<int>{1, 1}));
        QCOMPARE(editor.windowTitle(), QStringLiteral("编辑 — B=乙"));
        editor.tell(QStringLiteral("已保存"));
        QCOMPARE(editor.hint->text(), QStringLiteral("已保存"));
    }

    void leavingAnEditedObject_data()
    {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QStringList>("saves");
        QTest::newRow("save") << MessageAnswer::Save << 2 << QStringList{QStringLiteral("A=甲:edited")};
        QTest::newRow("discard") << MessageAnswer::Discard << 2 << QStringList{};
        QTest::newRow("cancel") << MessageAnswer::Cancel << 0 << QStringList{};
    }

    void leavingAnEditedObject()
    {
        QFETCH(MessageAnswer, answer);
        QFETCH(int, shown);
        QFETCH(QStringList, saves);
        TestApp app;
        Editor editor(app.context());
        editor.show();
        editor.list->setCurrentRow(0);
        editor.text->setText(QStringLiteral("edited"));
        app.dialogs().answers << answer;
        editor.list->setCurrentRow(2);
        QTRY_COMPARE(editor.list->currentRow(), shown);
        QCOMPARE(editor.saves, saves);
        const QList<DialogCall> messages = app.dialogs().messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("确认"));
        QVERIFY(messages[0].prompt.contains(QStringLiteral("A=甲")));
        if (answer == MessageAnswer::Cancel) {
            // Kept: the object shown and its edits stay, and so does the question.
            QCOMPARE(editor.text->text(), QStringLiteral("edited"));
            QCOMPARE(editor.windowTitle(), QStringLiteral("编辑 — A=甲 *"));
            app.dialogs().answers << MessageAnswer::Discard;
        }
        editor.close();
        QVERIFY(!editor.isVisible());
    }

    void editionTag_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("edition"); // -1: none
        QTest::newRow("yuri") << QStringLiteral("yuri") << int(rules::Edition::YurisRevenge);
        QTest::newRow("red2") << QStringLiteral("red2") << int(rules::Edition::RedAlert2);
        QTest::newRow("other case") << QStringLiteral("Yuri") << -1;
        QTest::newRow("empty") << QString() << -1;
    }

    void editionTag()
    {
        QFETCH(QString, tag);
        QFETCH(int, edition);
        TestApp app;
        Editor editor(app.context());
        editor.setEditionTag(tag);
        QCOMPARE(editor.editionTag(), tag);
        QCOMPARE(editor.edition() ? int(*editor.edition()) : -1, edition);
        QCOMPARE(editor.isYurisRevenge(), edition == int(rules::Edition::YurisRevenge));

        // The file's edition, once known, sets the tag.
        app.context().setEdition(rules::Edition::YurisRevenge);
        editor.takeCurrentEdition();
        QCOMPARE(editor.editionTag(), QStringLiteral("yuri"));
        QVERIFY(editor.isYurisRevenge());
    }

    void ownerBoxes()
    {
        QWidget parent;
        OwnerBoxes owners;
        const auto& houses = rules::houses();
        QList<QCheckBox*> boxes;
        for (std::size_t i = 0; i < houses.size(); ++i)
            if (!houses[i].yuriOnly) {
                boxes << new QCheckBox(&parent);
                owners.set(i, boxes.last());
            }
        QCOMPARE(owners.widgets().size(), boxes.size());
        owners.show(QStringLiteral("Russians, Americans,Russians2 ; mod"));
        QStringList ticked;
        for (std::size_t i = 0; i < houses.size(); ++i)
            if (owners.box(i) && owners.box(i)->isChecked())
                ticked << QString::fromLatin1(houses[i].key);
        QCOMPARE(ticked, (QStringList{QStringLiteral("Americans"), QStringLiteral("Russians")}));
        owners.clear();
        for (QCheckBox* box : boxes)
            QVERIFY(!box->isChecked());
    }
};

QTEST_MAIN(EditorWindowTest)
#include "tst_editorwindow.moc"
