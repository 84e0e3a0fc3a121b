#include "buildingeditor.h"

#include "ui/appcontext.h"
#include "editors/allkeys/allkeyswindow.h"
#include "editors/objects/objectswindow.h"
#include "ui/controls.h"
#include "ui/flagbox.h"
#include "ui/prerequisites.h"
#include "catalogue/catalogue.h"
#include "catalogue/stringtables.h"
#include "rules/editions.h"
#include "rules/inidocument.h"
#include "rules/profile.h"
#include "rules/texts.h"
#include "rules/values.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHoverEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace zerabel {

const BuildingEditorVariant& form2Variant()
{
    static const BuildingEditorVariant variant{
        .id = WindowId::Form2,
        .unitEditor = WindowId::Form3,
        .advancedCaller = AdvancedCaller::Form2,
        .editionAware = false,
        .buildingSource = BuildingListSource::LineCatalogue,
        .buildingCatalogue = "buiding.dat",
        .weaponCatalogue = "weapons.dat",
        .loadReadsSettings = true,
        .hasReadButton = false,
        .settingsSaveCaption = u"保存保存",
        .nukeRule = NukeSectionRule::Fixed,
        .yuriTimers = false,
        .powerBox = "Text16",
        .powerLabel = "Label29",
        .yuriOwnerBox = false,
        .yuriHouseChoiceByTag = false,
    };
    return variant;
}

const BuildingEditorVariant& formx2Variant()
{
    static const BuildingEditorVariant variant{
        .id = WindowId::Formx2,
        .unitEditor = WindowId::Formx3,
        .advancedCaller = AdvancedCaller::Formx2,
        .editionAware = true,
        .buildingSource = BuildingListSource::TypeList,
        .buildingCatalogue = "ybuiding.dat",
        .weaponCatalogue = "yweapons.dat",
        .loadReadsSettings = false,
        .hasReadButton = true,
        .settingsSaveCaption = u"保存数据",
        .nukeRule = NukeSectionRule::ByEditionTag,
        .yuriTimers = true,
        .powerBox = "Text22",
        .powerLabel = "Label30",
        .yuriOwnerBox = true,
        .yuriHouseChoiceByTag = true,
    };
    return variant;
}

namespace {

const QString BuildingTypes = QStringLiteral("BuildingTypes");
constexpr char16_t Caption[] = u"更改配置文件--将鼠标移到项目上，屏幕下边有提示！！！";
constexpr char16_t SettingsName[] = u"游戏设置";

/// One game setting: its label, its box and where it lives in the rules file.
/// A null section stands for the nuclear missile timer, whose section depends
/// on the window.
struct Setting {
    const char* label;
    const char16_t* caption;
    const char* box;
    const char* section;
    const char* key;
};

/// The twelve settings in the order they are read and saved.
constexpr Setting Settings[] = {
    {"Label1", u"最大金钱数目：", "Text1", "MultiplayerDialogSettings", "MaxMoney"},
    {"Label2", u"最小金钱数目：", "Text2", "MultiplayerDialogSettings", "MinMoney"},
    {"Label6", u"地图宝箱数量：", "Text6", "CrateRules", "CrateMinimum"},
    {"Label4", u"初始部队数目：", "Text4", "MultiplayerDialogSettings", "UnitCount"},
    {"Label7", u"闪电风暴时间：", "Text7", "LightningStormSpecial", "RechargeTime"},
    {"Label3", u"宝箱金钱数目：", "Text3", "CrateRules", "SoloCrateMoney"},
    {"Label9", u"  超时空传送：", "Text10", "ChronoSphereSpecial", "RechargeTime"},
    {"Label5", u"建筑等待时间：", "Text5", "General", "BuildSpeed"},
    {"Label11", u"核弹等待时间：", "Text12", nullptr, "RechargeTime"},
    {"Label10", u"铁幕等待时间：", "Text11", "IronCurtainSpecial", "RechargeTime"},
    {"Label8", u"盟军伞兵时间：", "Text8", "AmericanParaDropSpecial", "RechargeTime"},
    {"Label12", u"苏军伞兵时间：", "Text13", "ParaDropSpecial", "RechargeTime"},
};

/// The Yuri's Revenge super-weapon timers of the edition-aware window.
constexpr Setting YuriTimers[] = {
    {"Label14", u"基因突变时间：", "Text16", "GeneticConverterSpecial", "RechargeTime"},
    {"Label19", u"心灵控制时间：", "Text21", "PsychicDominatorSpecial", "RechargeTime"},
};

/// The panel's grid, row by row; the fourth column is the Yuri timers'.
constexpr const char* SettingsGrid[4][4] = {
    {"Text1", "Text2", "Text3", "Text16"},
    {"Text4", "Text5", "Text6", "Text21"},
    {"Text7", "Text12", "Text11", nullptr},
    {"Text10", "Text8", "Text13", nullptr},
};

/// A text property of the selected building, in the order the load reads them.
/// Combo boxes are numbered 1 to 5; a box name stands for a text box, and a
/// null box for the window's power box.
struct BuildingKey {
    const char* key;
    const char* label;
    const char16_t* caption;
    int combo;
    const char* box;
};

constexpr BuildingKey BuildingKeys[] = {
    {"Primary", "Label15", u"主要武器：", 1, nullptr},
    {"Secondary", "Label16", u"次要武器：", 2, nullptr},
    {"Armor", "Label18", u"使用装甲：", 3, nullptr},
    {"TechLevel", "Label17", u"科技等级：", 4, nullptr},
    {"Cost", "Label23", u"建筑成本：", 0, "Text9"},
    {"Sight", "Label21", u"视野：", 0, "Text18"},
    {"Adjacent", "Label22", u"建筑距离：", 0, "Text19"},
    {"Strength", "Label20", u"防御：", 0, "Text17"},
    {"RequiredHouses", "Label25", u"仅谁拥有：", 5, nullptr},
    {"Prerequisite", "Label24", u"建造前提：", 0, "Text20"},
    {"Power", nullptr, u"消耗电力：", 0, nullptr},
};

/// Hints shown in Text15 when the mouse moves over a control. Text boxes and
/// combo boxes have none of their own: the hint belongs to the label beside.
struct Hint {
    const char* control;
    const char16_t* text;
};

constexpr Hint MoveHints[] = {
    {"Label1", u"数量不要改的过大！"},
    {"Label2", u"更改遭遇战中最小可选金钱数量。"},
    {"Label3", u"捡到宝箱的金钱数量。"},
    {"Label4", u"遭遇战或联网时一开始就拥有的部队数量，不要修改的过大，否则速度很慢！"},
    {"Label5", u"速度最快是0，建议不要超过1！"},
    {"Label6", u"战场上同时出现宝箱的最大数量。在1-255之间。"},
    {"Label7", u"不要改为0!"},
    {"Label8", u"不要改为0!"},
    {"Label9", u"不要改为0!"},
    {"Label11", u"不要改为0!"},
    {"Label12", u"不要改为0!"},
    {"Label15", u"该建筑使用的主要武器，请谨慎修改本身不带攻击能力的建筑！"},
    {"Label16", u"该建筑使用的次要武器，请谨慎修改本身不带攻击能力的建筑！"},
    {"Label17", u"科技等级为-1的是不能建造的。（不过可以修改）"},
    {"Label18", u"该建筑使用的装甲，最好不要修改！"},
    {"Label20", u"调整该建筑的防御能力。"},
    {"Label21", u"数值越高，越能发现较远的目标。范围是1-100"},
    {"Label22", u"设置该建筑离主基地多远仍可以建造，范围是1-255"},
    {"Label23", u"0-65535之间，不要输入小数或负数！"},
    {"Label24", u"要建造该建筑的前提条件，例如要先建好基地才能建兵营。"},
    {"Label25", u"设置该建筑只允许某个国家建造。"},
    {"Label29", u"该建筑消耗的电力。负数为消耗，正数是增加！"},
    {"Frame1", u"修改能建造的国家。"},
    {"Check10", u"您修改过来的建筑敌人并不会建造。选中以后就可以啦！"},
    {"List1", u"请选择一个建筑物！"},
    {"Command2", u"保存您修改过的项目。"},
    {"Command3", u"保存您对建筑的修改！"},
    {"Command10", u"点击后才能显示这些信息！"},
};

/// The iron curtain label shows its hint when clicked, not on movement.
constexpr char16_t Label10ClickHint[] = u"不要改为0!";

} // namespace

BuildingEditor::BuildingEditor(AppContext& context, const BuildingEditorVariant& variant)
    : EditorWindow(context, utf16(Caption))
    , variant_(variant)
{

    auto* layout = new QVBoxLayout;

    auto* panel = new QGroupBox(this);
    panel->setObjectName(QStringLiteral("SettingsPanel"));
    auto* grid = new QGridLayout(panel);
    buildSettingsPanel(grid);
    layout->addWidget(panel);

    layout->addWidget(buildBuildingHalf(), 1);

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(latin1(name));
        buttons->addWidget(b);
        return b;
    };
    auto* command3 = button("Command3", QStringLiteral("保存"));
    auto* command6 = button("Command6", QStringLiteral("修改兵种和坦克车辆"));
    auto* command8 = button("Command8", QStringLiteral("高级"));
    buttons->addWidget(makeAllKeysButton(
        this->context(), this, [this] { return selectedSection(); }, rules::ObjectKind::Building));
    buttons->addWidget(makeCheckReferencesButton(this));
    QPushButton* objects = makeObjectsButton(this->context(), this);
    buttons->addWidget(objects);
    setMoveHint(objects, objectsButtonHint());
    auto* command9 = button("Command9", QStringLiteral("退出"));
    auto* bottom = new QVBoxLayout;
    bottom->addLayout(buttons);
    connect(command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(command9, &QPushButton::clicked, this, [this] { Command9_Click(); });

    text15_ = makeHintLine(this, QStringLiteral("Text15"));
    bottom->addWidget(text15_);
    setHintLine(text15_);
    setScrollingLayout(layout, bottom);

    text14_ = new QLineEdit(this);
    text14_->setObjectName(QStringLiteral("Text14"));
    text14_->hide();

    installHints();

    // What the load put into the controls, to save only what the user changed.
    settingsLoaded_ = trackEdits();
    for (const Setting& s : Settings)
        settingsLoaded_->watch(box(s.box));
    if (variant_.yuriTimers)
        for (const Setting& s : YuriTimers)
            settingsLoaded_->watch(box(s.box));
    buildingLoaded_ = trackEdits();
    for (const BuildingKey& k : BuildingKeys)
        buildingLoaded_->watch(k.combo ? static_cast<QWidget*>(combos_[k.combo - 1]) : k.box ? box(k.box) : powerBox_);
    buildingLoaded_->watch(check10_);
    buildingLoaded_->watchAll(owners_.widgets());
    // As wide as the layout asks, and tall enough for a long list where the
    // screen has the room (the placement keeps it on the screen).
    resize(sizeHint().width(), 700);
}

void BuildingEditor::buildSettingsPanel(QGridLayout* grid)
{
    QHash<QString, const Setting*> byBox;
    for (const Setting& s : Settings)
        byBox.insert(latin1(s.box), &s);
    if (variant_.yuriTimers)
        for (const Setting& s : YuriTimers)
            byBox.insert(latin1(s.box), &s);

    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const char* name = SettingsGrid[row][column];
            if (!name || !byBox.contains(latin1(name)))
                continue;
            const Setting& s = *byBox.value(latin1(name));
            auto* label = new QLabel(utf16(s.caption), this);
            label->setObjectName(latin1(s.label));
            auto* edit = new QLineEdit(this);
            edit->setObjectName(latin1(s.box));
            edit->setAccessibleName(utf16(s.caption).trimmed());
            label->setBuddy(edit);
            grid->addWidget(label, row, column * 2);
            grid->addWidget(edit, row, column * 2 + 1);
            boxes_.insert(latin1(s.box), edit);
        }
    }
    if (variant_.yuriTimers) {
        geneticBox_ = boxes_.value(QStringLiteral("Text16"));
        psychicBox_ = boxes_.value(QStringLiteral("Text21"));
    }

    QPushButton* command10 = nullptr;
    if (variant_.hasReadButton) {
        command10 = new QPushButton(QStringLiteral("读入数据"), this);
        command10->setObjectName(QStringLiteral("Command10"));
        connect(command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    }
    command2_ = new QPushButton(utf16(variant_.settingsSaveCaption), this);
    command2_->setObjectName(QStringLiteral("Command2"));
    connect(command2_, &QPushButton::clicked, this, [this] { Command2_Click(); });
    if (command10) {
        grid->addWidget(command10, 2, 8);
        grid->addWidget(command2_, 3, 8);
        // Saving boxes that were never filled would blank the settings.
        command2_->setEnabled(false);
    } else {
        grid->addWidget(command2_, 1, 8);
    }

    if (variant_.editionAware)
        makeEditionTag({"1", "2"}, QStringLiteral("1"));
}

QWidget* BuildingEditor::buildBuildingHalf()
{
    // Three columns side by side, so that the half fits the height a laptop
    // at 125 % leaves below the settings: the list, which takes the height
    // there is and scrolls itself; the properties; the owners.
    auto* half = new QWidget(this);
    auto* row = new QHBoxLayout(half);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(buildBuildingList(half), 3);
    auto* properties = new QVBoxLayout;
    properties->addLayout(buildPropertyGrid(half));
    properties->addStretch(1);
    row->addLayout(properties, 5);

    auto* owners = new QVBoxLayout;
    check10_ = new QCheckBox(QStringLiteral("允许敌人建造这种建筑"), half);
    check10_->setObjectName(QStringLiteral("Check10"));
    owners->addWidget(check10_);
    owners->addWidget(buildOwnerFrame(half));
    owners->addStretch(1);
    row->addLayout(owners, 0);
    return half;
}

QLayout* BuildingEditor::buildBuildingList(QWidget* half)
{
    auto* left = new QVBoxLayout;
    auto* label13 = new QLabel(QStringLiteral("建筑物："), half);
    label13->setObjectName(QStringLiteral("Label13"));
    list1_ = makeSingleLineList(half, QStringLiteral("List1"));
    // However small the window, the list shows names, not a sliver of them.
    list1_->setMinimumWidth(12 * list1_->fontMetrics().horizontalAdvance(u'建'));
    list1_->setAccessibleName(QStringLiteral("建筑物："));
    label13->setBuddy(list1_);
    filter_ = new ListFilter(half, list1_);
    left->addWidget(label13);
    left->addWidget(filter_->row());
    left->addWidget(list1_);
    setObjectList(list1_);
    return left;
}

namespace {

/// Where a building property stands in the property grid: its row, its
/// column pair (0 left, 1 right) and whether its field spans the grid.
struct GridPlace {
    int row;
    int pair;
    bool wide;
};

/// The places of BuildingKeys, in that order: the weapons and the lists are
/// wide, the numbers two to a row.
constexpr GridPlace PropertyPlaces[] = {
    {0, 0, true},  // Primary
    {1, 0, true},  // Secondary
    {2, 0, false}, // Armor
    {2, 1, false}, // TechLevel
    {3, 0, false}, // Cost
    {3, 1, false}, // Sight
    {4, 0, false}, // Adjacent
    {4, 1, false}, // Strength
    {5, 1, false}, // RequiredHouses
    {6, 0, true},  // Prerequisite
    {5, 0, false}, // Power
};
static_assert(std::size(PropertyPlaces) == std::size(BuildingKeys));

} // namespace

QLayout* BuildingEditor::buildPropertyGrid(QWidget* half)
{
    auto* props = new QGridLayout;
    QWidget* fields[std::size(BuildingKeys)] = {};
    int lastRow = 0;
    for (std::size_t i = 0; i < std::size(BuildingKeys); ++i) {
        const BuildingKey& k = BuildingKeys[i];
        const GridPlace place = PropertyPlaces[i];
        const bool power = !k.label;
        const QString labelName = power ? latin1(variant_.powerLabel) : latin1(k.label);
        auto* label = new QLabel(utf16(k.caption), half);
        label->setObjectName(labelName);
        QWidget* field = nullptr;
        if (k.combo) {
            auto* combo = makeValueCombo(half, QStringLiteral("Combo") + QString::number(k.combo));
            combos_[k.combo - 1] = combo;
            field = combo;
        } else {
            auto* edit = new QLineEdit(half);
            edit->setObjectName(power ? latin1(variant_.powerBox) : latin1(k.box));
            if (power)
                powerBox_ = edit;
            else
                boxes_.insert(edit->objectName(), edit);
            field = edit;
        }
        if (auto* combo = qobject_cast<QComboBox*>(field))
            setComboCaption(combo, utf16(k.caption));
        else
            field->setAccessibleName(utf16(k.caption));
        label->setBuddy(field);
        props->addWidget(label, place.row, place.pair * 2);
        props->addWidget(field, place.row, place.pair * 2 + 1, 1, place.wide ? 3 : 1);
        fields[i] = field;
        lastRow = std::max(lastRow, place.row);
    }
    // Tab goes through the grid row by row, as it reads.
    std::vector<std::size_t> order(std::size(BuildingKeys));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [](std::size_t a, std::size_t b) {
        return std::pair(PropertyPlaces[a].row, PropertyPlaces[a].pair) <
            std::pair(PropertyPlaces[b].row, PropertyPlaces[b].pair);
    });
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(fields[order[i - 1]], fields[order[i]]);

    auto* label27 = new QLabel(QStringLiteral("增加前提："), half);
    label27->setObjectName(QStringLiteral("Label27"));
    auto* combo6 = makeValueCombo(half, QStringLiteral("Combo6"));
    setComboCaption(combo6, QStringLiteral("增加前提："));
    combos_[5] = combo6;
    label27->setBuddy(combo6);
    auto* command5 = new QPushButton(QStringLiteral("增加前提"), half);
    command5->setObjectName(QStringLiteral("Command5"));
    auto* command4 = new QPushButton(QStringLiteral("清除前提"), half);
    command4->setObjectName(QStringLiteral("Command4"));
    connect(command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    QWidget::setTabOrder(fields[order.back()], combo6);
    QWidget::setTabOrder(combo6, command5);
    QWidget::setTabOrder(command5, command4);
    const int line = lastRow + 1;
    props->addWidget(label27, line, 0);
    props->addWidget(combo6, line, 1, 1, 2);
    auto* prerequisiteButtons = new QHBoxLayout;
    prerequisiteButtons->addWidget(command5);
    prerequisiteButtons->addWidget(command4);
    props->addLayout(prerequisiteButtons, line, 3);
    props->setColumnStretch(1, 1);
    props->setColumnStretch(3, 1);
    return props;
}

QWidget* BuildingEditor::buildOwnerFrame(QWidget* half)
{
    frame1_ = new QGroupBox(QStringLiteral("拥有此建筑的国家"), half);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    auto* owners = new QGridLayout(frame1_);
    int index = 0;
    for (const rules::House& house : rules::houses()) {
        if (house.yuriOnly && !variant_.yuriOwnerBox)
            continue;
        auto* check = new QCheckBox(utf16(house.caption), frame1_);
        check->setObjectName(QStringLiteral("Check") + QString::number(house.buildingBox));
        owners_.set(std::size_t(&house - rules::houses().data()), check);
        // Two columns, five rows: the frame stands beside the properties.
        owners->addWidget(check, index % 5, index / 5);
        if (house.yuriOnly)
            check11_ = check;
        ++index;
    }
    return frame1_;
}

void BuildingEditor::installHints()
{
    for (const Hint& hint : MoveHints) {
        auto* widget = findChild<QWidget*>(latin1(hint.control));
        if (!widget)
            continue; // a control of the other twin
        // The frame's hint belongs to its own area, not to the owner boxes on it.
        setMoveHint(widget == list1_ ? list1_->viewport() : widget, utf16(hint.text), widget == frame1_);
    }
    if (auto* label10 = findChild<QLabel*>(QStringLiteral("Label10")))
        label10->installEventFilter(this);
}

bool BuildingEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == u"Label10") {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        auto* label = static_cast<QWidget*>(watched);
        if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint()))
            Label10_Click();
    }
    return EditorWindow::eventFilter(watched, event);
}

void BuildingEditor::formLoad()
{
    takeCurrentEdition();
    const bool otherFile = takeSession();
    list1_->clear();
    for (QComboBox* combo : combos_)
        combo->clear();
    // The building controls no longer belong to a listed building: a later
    // "保存" must not write their emptied combos into the old section.
    clearBuildingControls();
    // Settings shown from another file are not this file's (none of them counts
    // as changed), and a filter typed for its buildings would hide this file's.
    if (otherFile) {
        settingsLoaded_->forget();
        filter_->box()->clear();
    }
    const auto now = reading();
    if (variant_.loadReadsSettings) {
        readSettings();
        settingsLoaded_->take();
    }

    QStringList entries;
    if (variant_.buildingSource == BuildingListSource::LineCatalogue) {
        const catalogue::LineCatalogue buildings =
            catalogue::readLineCatalogue(context().programFile(latin1(variant_.buildingCatalogue)));
        if (!buildings.ok()) {
            context().dialogs().message(this, catalogue::loadErrorMessage(buildings.error), QStringLiteral("发生错误"),
                                        MessageIcon::Critical, MessageButtons::Ok);
            return;
        }
        entries = now ? catalogue::namedLineEntries(*now, buildings.lines) : buildings.lines;
    } else if (now) {
        entries = catalogue::entriesFromTypeList(*now, BuildingTypes,
                                                 context().programFile(latin1(variant_.buildingCatalogue)));
    }
    const QSignalBlocker block(list1_);
    list1_->addItems(entries);
    filter_->apply();
    combos_[5]->addItems(entries);
    combos_[5]->setCurrentIndex(-1);
    // Which engine reads the file, and where the names come from.
    QStringList about{context().engineHint()};
    if (const QString names = catalogue::namesHint(context().rulesPath()); !names.isEmpty())
        about << names;
    about.removeAll(QString());
    if (!about.isEmpty())
        showHint(about.join(QStringLiteral("；")));
}

void BuildingEditor::fillForWarmUp()
{
    // The names a list of the game's own buildings shows, from the catalogue.
    QStringList entries;
    rules::readDocument(context().programFile(latin1(variant_.buildingCatalogue)),
                        [&](const rules::IniDocument& catalogue) {
                            const QString type = QStringLiteral("type");
                            for (const QString& value : catalogue.sectionValues(type).value_or(QStringList()))
                                entries << value;
                        });
    const QSignalBlocker block(list1_);
    list1_->addItems(entries);
    combos_[5]->addItems(entries);
}

QLineEdit* BuildingEditor::box(const char* name) const
{
    return boxes_.value(latin1(name));
}

QString BuildingEditor::nukeSection() const
{
    const bool yuri = variant_.nukeRule == NukeSectionRule::ByEditionTag && isYurisRevenge();
    return yuri ? QStringLiteral("NukeSpecial") : QStringLiteral("MultiSpecial");
}

void BuildingEditor::readSettings()
{
    for (const Setting& s : Settings) {
        const QString section = s.section ? latin1(s.section) : nukeSection();
        showValue(box(s.box), gameValue(section, latin1(s.key)));
    }
    if (variant_.yuriTimers)
        for (const Setting& s : YuriTimers)
            showValue(box(s.box), gameValue(latin1(s.section), latin1(s.key)));
}

void BuildingEditor::Command10_Click()
{
    if (!settleUnsavedChanges(context(), this, unsavedSettings(),
                              [this] { return saveSettings() != SaveOutcome::Stopped; }))
        return;
    // Typed before the settings were ever read (nothing to save them against):
    // the read would replace them, so it asks first.
    if (!command2_->isEnabled()) {
        bool typed = false;
        for (const Setting& s : Settings)
            typed = typed || !box(s.box)->text().isEmpty();
        if (variant_.yuriTimers)
            for (const Setting& s : YuriTimers)
                typed = typed || !box(s.box)->text().isEmpty();
        if (typed &&
            context().dialogs().message(
                this,
                QStringLiteral("“游戏设置”中输入的内容还没有保存，读入数据会用配置文件中的值替换它们。"
                               "要读入吗？"),
                QStringLiteral("确认"), MessageIcon::Exclamation, MessageButtons::OkCancel) != MessageAnswer::Ok)
            return;
    }
    readSettings();
    settingsLoaded_->take();
    command2_->setEnabled(true);
}

void BuildingEditor::sectionsChanged(const QStringList& sections)
{
    // Settings read and not changed since show the file's values again.
    if (!command2_->isEnabled() || !unsavedSettings().isEmpty())
        return;
    const QList<SaveField> fields = settingsFields();
    for (const SaveField& field : fields)
        if (SaveNotices::names(sections, field.section)) {
            readSettings();
            settingsLoaded_->take();
            return;
        }
}

void BuildingEditor::Command2_Click()
{
    // The load step that follows the save drops the building shown.
    if (!mayLeaveShownObject())
        return;
    if (saveSettings() == SaveOutcome::Stopped)
        return;
    formLoad();
}

QList<SaveField> BuildingEditor::settingsFields() const
{
    QList<SaveField> fields;
    auto add = [&](const Setting& s, const QString& section) {
        QLineEdit* edit = box(s.box);
        fields.append({section, latin1(s.key), utf16(s.caption).trimmed(), {edit}, [edit] { return edit->text(); }});
    };
    for (const Setting& s : Settings)
        add(s, s.section ? latin1(s.section) : nukeSection());
    // The Yuri's Revenge timers are saved only into a Yuri's Revenge file, so
    // that no Yuri-only section is added to a Red Alert 2 file.
    if (variant_.yuriTimers && isYurisRevenge())
        for (const Setting& s : YuriTimers)
            add(s, latin1(s.section));
    return fields;
}

SaveOutcome BuildingEditor::saveSettings()
{
    return saveChangedFields(context(), this, utf16(SettingsName), settingsFields(), *settingsLoaded_, teller());
}

void BuildingEditor::clearBuildingControls()
{
    setShownObject(-1, QString());
    buildingLoaded_->forget();
    text14_->clear();
    for (int i = 0; i < 5; ++i)
        combos_[i]->clearEditText();
    for (const BuildingKey& k : BuildingKeys)
        if (k.box)
            box(k.box)->clear();
    powerBox_->clear();
    check10_->setChecked(false);
    owners_.clear();
}

void BuildingEditor::List1_Click()
{
    const int row = chosenRow();
    const QListWidgetItem* item = row >= 0 ? list1_->item(row) : nullptr;
    const QString id = item ? catalogue::entryId(item->text()) : QString();
    if (id.isEmpty()) {
        // An entry without "=" names no building: nothing stays selected.
        for (int i = 0; i < 5; ++i)
            combos_[i]->clear();
        clearBuildingControls();
        setShownObject(row, QString());
        return;
    }
    text14_->setText(id);

    // A missing weapon catalogue leaves the weapon lists empty; the rest loads.
    const catalogue::LineCatalogue weapons =
        catalogue::readLineCatalogue(context().programFile(latin1(variant_.weaponCatalogue)));
    setComboItems(combos_[0], weapons.lines);
    setComboItems(combos_[1], weapons.lines);
    setComboItems(combos_[2], rules::armorItems());
    setComboItems(combos_[3], rules::techLevelItems());
    setComboItems(combos_[4], rules::requiredHousesChoices(variant_.yuriHouseChoiceByTag && isYurisRevenge()));

    for (const BuildingKey& k : BuildingKeys) {
        const QString value = gameValue(id, latin1(k.key));
        if (k.combo)
            showValue(combos_[k.combo - 1], value);
        else if (k.box)
            showValue(box(k.box), value);
        else
            showValue(powerBox_, value);
    }
    showFlag(check10_, gameValue(id, QStringLiteral("AIBuildThis")));
    owners_.show(gameValue(id, QStringLiteral("Owner")));
    setShownObject(row, item->text());
    buildingLoaded_->take();
}

QList<SaveField> BuildingEditor::buildingFields() const
{
    const QString section = text14_->text();
    QList<SaveField> fields;
    for (const BuildingKey& k : BuildingKeys) {
        if (k.combo) {
            QComboBox* combo = combos_[k.combo - 1];
            fields.append(
                {section, latin1(k.key), utf16(k.caption), {combo}, [combo] { return combo->currentText(); }});
        } else {
            QLineEdit* edit = k.box ? box(k.box) : powerBox_;
            fields.append({section, latin1(k.key), utf16(k.caption), {edit}, [edit] { return edit->text(); }});
        }
    }
    QCheckBox* check10 = check10_;
    fields.append({section, QStringLiteral("AIBuildThis"), check10->text(), {check10}, [this, check10, section] {
                       return flagToWrite(check10, gameValue(section, QStringLiteral("AIBuildThis")));
                   }});

    fields.append({section, QStringLiteral("Owner"), frame1_->title(), owners_.widgets(),
                   [this, section]() -> std::optional<QString> {
                       // With no house ticked the file keeps the owner list it had.
                       const QString fileList = gameValue(section, QStringLiteral("Owner"));
                       return unlessEmpty(owners_.ownerList(fileList));
                   }});
    return fields;
}

SaveOutcome BuildingEditor::saveBuilding()
{
    const QString section = text14_->text();
    if (section.isEmpty())
        return SaveOutcome::NothingChanged;
    return saveChangedFields(context(), this, section, buildingFields(), *buildingLoaded_, teller());
}

QStringList BuildingEditor::unsavedBuilding() const
{
    if (text14_->text().isEmpty() || !hasChanges(buildingFields(), *buildingLoaded_))
        return {};
    return {shownEntry()};
}

QStringList BuildingEditor::unsavedSettings() const
{
    if (!hasChanges(settingsFields(), *settingsLoaded_))
        return {};
    return {utf16(SettingsName)};
}

QStringList BuildingEditor::unsavedObjects() const
{
    return unsavedBuilding() + unsavedSettings();
}

bool BuildingEditor::saveUnsaved()
{
    const bool building = !unsavedBuilding().isEmpty();
    const bool settings = !unsavedSettings().isEmpty();
    return (!building || saveBuilding() != SaveOutcome::Stopped) &&
        (!settings || saveSettings() != SaveOutcome::Stopped);
}

bool BuildingEditor::mayLeaveShownObject()
{
    return settleUnsavedChanges(context(), this, unsavedBuilding(),
                                [this] { return saveBuilding() != SaveOutcome::Stopped; });
}

void BuildingEditor::Command3_Click()
{
    if (text14_->text().isEmpty()) {
        tell(QStringLiteral("请先在列表中选择一个建筑，修改后再保存。"));
        return;
    }
    saveBuilding();
}

void BuildingEditor::Command4_Click()
{
    box("Text20")->clear();
}

void BuildingEditor::Command5_Click()
{
    tell(addChosenPrerequisite(box("Text20"), combos_[5], reading().get()));
}

void BuildingEditor::Command6_Click()
{
    hide();
    if (QWidget* units = context().windows().window(variant_.unitEditor))
        units->show();
}

void BuildingEditor::Command8_Click()
{
    if (openAdvancedWindow(context(), variant_.advancedCaller, selectedSection()))
        hide();
}

void BuildingEditor::Command9_Click()
{
    close();
}

void BuildingEditor::Label10_Click()
{
    showHint(utf16(Label10ClickHint));
}

void BuildingEditor::setYuriControlsEnabled(bool enabled)
{
    if (!variant_.editionAware)
        return;
    geneticBox_->setEnabled(enabled);
    psychicBox_->setEnabled(enabled);
    check11_->setEnabled(enabled);
}

QString BuildingEditor::selectedSection() const
{
    return text14_->text();
}

void BuildingEditor::formUnload()
{
    text14_->clear();
    if (QWidget* main = context().windows().existing(WindowId::Form1))
        main->show();
}

} // namespace zerabel
