#include "advancedwindow.h"

#include "ui/appcontext.h"
#include "editors/allkeys/allkeyswindow.h"
#include "ui/controls.h"
#include "catalogue/catalogue.h"
#include "rules/profile.h"
#include "rules/values.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zerabel {

namespace {

constexpr char16_t Caption[] = u"建筑物的高级属性";
// The unit presentation edits no building.
constexpr char16_t UnitCaption[] = u"高级属性";

const QString& weaponCatalogue()
{
    static const QString name = QStringLiteral("yweapons.dat");
    return name;
}

QComboBox* makeCombo(QWidget* parent, const char* name)
{
    QComboBox* combo = makeValueCombo(parent, QString::fromLatin1(name));
    combo->setMinimumContentsLength(24);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return combo;
}

} // namespace

WindowId callerWindow(AdvancedCaller caller)
{
    switch (caller) {
    case AdvancedCaller::Form2: return WindowId::Form2;
    case AdvancedCaller::Formx2: return WindowId::Formx2;
    case AdvancedCaller::Form3: return WindowId::Form3;
    case AdvancedCaller::Formx3: return WindowId::Formx3;
    }
    return WindowId::Form2;
}

bool isBuildingCaller(AdvancedCaller caller)
{
    return caller == AdvancedCaller::Form2 || caller == AdvancedCaller::Formx2;
}

AdvancedWindow::AdvancedWindow(AppContext& context)
    : EditorWindow(context, QString::fromUtf16(Caption))
{

    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->hide();

    check1_ = new QCheckBox(QStringLiteral("该建筑物可以升级"), this);
    check1_->setObjectName(QStringLiteral("Check1"));
    label1_ = new QLabel(QStringLiteral("升级主要武器："), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    combo1_ = makeCombo(this, "Combo1");
    label1_->setBuddy(combo1_);
    setComboCaption(combo1_, label1_->text());
    label2_ = new QLabel(QStringLiteral("升级辅助武器："), this);
    label2_->setObjectName(QStringLiteral("Label2"));
    combo2_ = makeCombo(this, "Combo2");
    label2_->setBuddy(combo2_);
    setComboCaption(combo2_, label2_->text());
    check2_ = new QCheckBox(QStringLiteral("该建筑物可以随时变为车辆"), this);
    check2_->setObjectName(QStringLiteral("Check2"));
    combo3_ = makeCombo(this, "Combo3");
    setComboCaption(combo3_, check2_->text());
    check3_ = new QCheckBox(QStringLiteral("该车辆可以展开为建筑物"), this);
    check3_->setObjectName(QStringLiteral("Check3"));
    combo4_ = makeCombo(this, "Combo4");
    setComboCaption(combo4_, check3_->text());
    command1_ = new QPushButton(QStringLiteral("保存"), this);
    command1_->setObjectName(QStringLiteral("Command1"));
    command2_ = new QPushButton(QStringLiteral("退出"), this);
    command2_->setObjectName(QStringLiteral("Command2"));

    // The promotion weapons and the undeploy vehicle wait for their boxes.
    combo1_->setEnabled(false);
    combo2_->setEnabled(false);
    combo3_->setEnabled(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(check1_, 0, 0, 1, 2);
    grid->addWidget(label1_, 1, 0);
    grid->addWidget(combo1_, 1, 1);
    grid->addWidget(label2_, 2, 0);
    grid->addWidget(combo2_, 2, 1);
    grid->addWidget(check2_, 3, 0, 1, 2);
    grid->addWidget(combo3_, 4, 0, 1, 2);
    grid->addWidget(check3_, 5, 0, 1, 2);
    grid->addWidget(combo4_, 6, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(makeAllKeysButton(this->context(), this, [this] { return section_; }));
    buttons->addWidget(makeCheckReferencesButton(this));
    buttons->addWidget(command1_);
    buttons->addWidget(command2_);
    grid->addLayout(buttons, 7, 0, 1, 2);
    text2_ = makeHintLine(this, QStringLiteral("Text2"));
    // Wide enough for what a save says, with the backup's name.
    text2_->setMinimumWidth(
        text2_->fontMetrics().horizontalAdvance(
            QStringLiteral("已保存 GAPILE：写入 5 个键。保存前的原文件已备份为 rulesmd.ini.20261222-081812.bak。")) +
        12);
    grid->addWidget(text2_, 8, 0, 1, 2);
    setHintLine(text2_);
    grid->setColumnStretch(1, 1);

    setTabOrder(check1_, combo1_);
    setTabOrder(combo1_, combo2_);
    setTabOrder(combo2_, check2_);
    setTabOrder(check2_, combo3_);
    setTabOrder(combo3_, check3_);
    setTabOrder(check3_, combo4_);
    setTabOrder(combo4_, command1_);
    setTabOrder(command1_, command2_);
    setTabOrder(command2_, text2_);

    loaded_ = trackEdits();
    loaded_->watchAll(QList<QWidget*>{check1_, combo1_, combo2_, check2_, combo3_, check3_, combo4_});

    // toggled, not clicked: ticking a box from the initialisation fills its
    // list just as a click does.
    connect(check1_, &QCheckBox::toggled, this, [this] { Check1_Click(); });
    connect(check2_, &QCheckBox::toggled, this, [this] { Check2_Click(); });
    connect(check3_, &QCheckBox::toggled, this, [this] { Check3_Click(); });
    connect(command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(command2_, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void AdvancedWindow::start(AdvancedCaller caller, const QString& section)
{
    caller_ = caller;
    section_ = section;
    text1_->setText(QString::number(static_cast<int>(caller)));

    const bool buildings = isBuildingCaller(caller);
    // The title says what the window edits: a building's or a unit's relations, and whose.
    setShownObject(-1, section_);
    setCaption(QString::fromUtf16(buildings ? Caption : UnitCaption));
    check3_->setVisible(!buildings);
    combo4_->setVisible(!buildings);
    check1_->setVisible(buildings);
    label1_->setVisible(buildings);
    label2_->setVisible(buildings);
    check2_->setVisible(buildings);
    combo1_->setVisible(buildings);
    combo2_->setVisible(buildings);
    combo3_->setVisible(buildings);

    takeSession();
    const QString elitePrimary = gameValue(section_, QStringLiteral("ElitePrimary"));
    const QString eliteSecondary = gameValue(section_, QStringLiteral("EliteSecondary"));
    const QString undeploysInto = gameValue(section_, QStringLiteral("UndeploysInto"));
    const QString deploysInto = gameValue(section_, QStringLiteral("DeploysInto"));

    if (undeploysInto.size() > 2)
        check2_->setChecked(true);
    if (deploysInto.size() > 2)
        check3_->setChecked(true);
    if (rules::isYes(gameValue(section_, QStringLiteral("Trainable")))) {
        check1_->setChecked(true);
        combo1_->setEnabled(true);
        combo2_->setEnabled(true);
    }

    // Filling a list empties its text; every box shows the value read.
    showValue(combo1_, elitePrimary);
    showValue(combo2_, eliteSecondary);
    showValue(combo3_, undeploysInto);
    showValue(combo4_, deploysInto);
    loaded_->take();
}

void AdvancedWindow::reloadShownObject()
{
    // start() ticks the boxes of the relations the file has; those it no longer has are unticked first.
    for (QCheckBox* box : {check1_, check2_, check3_})
        box->setChecked(false);
    start(caller_, section_);
}

void AdvancedWindow::refill(QComboBox* combo, const QStringList& entries)
{
    combo->clear();
    combo->addItems(entries);
    combo->setCurrentIndex(-1);
    combo->clearEditText();
}

void AdvancedWindow::Check1_Click()
{
    if (!check1_->isChecked())
        return;
    const QStringList weapons = catalogue::readLineCatalogue(context().programFile(weaponCatalogue())).lines;
    refill(combo1_, weapons);
    refill(combo2_, weapons);
    combo1_->setEnabled(true);
    combo2_->setEnabled(true);
}

void AdvancedWindow::Check2_Click()
{
    if (const auto now = reading(); check2_->isChecked() && now)
        refill(combo3_,
               catalogue::entriesFromTypeList(*now, QStringLiteral("VehicleTypes"),
                                              context().programFile(QStringLiteral("ycar.dat"))));
    combo3_->setEnabled(true);
}

void AdvancedWindow::Check3_Click()
{
    const auto now = reading();
    if (!check3_->isChecked() || !now)
        return;
    refill(combo4_,
           catalogue::entriesFromTypeList(*now, QStringLiteral("BuildingTypes"),
                                          context().programFile(QStringLiteral("ybuiding.dat"))));
}

QList<SaveField> AdvancedWindow::fields() const
{
    // A relation is written when its box or its combo changed; the promotion
    // keys only while the item can be promoted.
    QCheckBox* trainable = check1_;
    auto whileTrainable = [trainable](QComboBox* combo) {
        return [trainable, combo]() -> std::optional<QString> {
            if (!trainable->isChecked())
                return std::nullopt;
            return combo->currentText();
        };
    };
    auto relation = [](QCheckBox* check, QComboBox* combo) {
        return [check, combo]() -> std::optional<QString> {
            return check->isChecked() ? catalogue::idPart(combo->currentText()) : QString();
        };
    };
    return {
        {section_, QStringLiteral("UndeploysInto"), check2_->text(), {check2_, combo3_}, relation(check2_, combo3_)},
        {section_,
         QStringLiteral("Trainable"),
         check1_->text(),
         {check1_},
         [trainable]() -> std::optional<QString> {
             if (!trainable->isChecked())
                 return std::nullopt;
             return QStringLiteral("yes");
         }},
        {section_, QStringLiteral("ElitePrimary"), label1_->text(), {combo1_}, whileTrainable(combo1_)},
        {section_, QStringLiteral("EliteSecondary"), label2_->text(), {combo2_}, whileTrainable(combo2_)},
        {section_, QStringLiteral("DeploysInto"), check3_->text(), {check3_, combo4_}, relation(check3_, combo4_)},
    };
}

SaveOutcome AdvancedWindow::save()
{
    return saveChangedFields(context(), this, section_, fields(), *loaded_, teller());
}

QStringList AdvancedWindow::unsavedObjects() const
{
    if (section_.isEmpty() || !hasChanges(fields(), *loaded_))
        return {};
    return {section_};
}

void AdvancedWindow::Command1_Click()
{
    save();
}

void AdvancedWindow::Command2_Click()
{
    close();
}

void AdvancedWindow::formUnload()
{
    if (QWidget* editor = context().windows().window(callerWindow(caller_)))
        editor->show();
}

bool openAdvancedWindow(AppContext& context, AdvancedCaller caller, const QString& selection)
{
    const QString& section = selection;
    if (section.size() < 2) {
        context.dialogs().message(context.windows().existing(callerWindow(caller)),
                                  QStringLiteral("对不起，请先选择一个项目！"), QStringLiteral("提示"),
                                  MessageIcon::None, MessageButtons::Ok);
        return false;
    }
    // A window left from an earlier opening is discarded quietly: each opening
    // starts afresh, and only the editor that opens it now is shown on exit.
    if (QWidget* earlier = context.windows().existing(WindowId::Form7)) {
        context.windows().forget(earlier);
        earlier->hide();
        earlier->deleteLater();
    }
    auto* window = context.windows().window<AdvancedWindow>(WindowId::Form7);
    if (!window)
        return false;
    window->start(caller, section);
    window->show();
    return true;
}

} // namespace zerabel
