#include "wizardsteps.h"

#include "ui/savechanges.h"

#include "ui/appcontext.h"
#include "ui/controls.h"
#include "catalogue/catalogue.h"
#include "catalogue/stringtables.h"
#include "rules/atomicfile.h"
#include "rules/gbk.h"
#include "rules/profile.h"
#include "rules/texts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QFileInfo>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace zerabel {

using session::UnitKind;

namespace {

// The kinds of step one, in the order of its options.
struct Kind {
    const char* objectName;
    const char16_t* caption;
    UnitKind kind;
};
constexpr std::array<Kind, 3> Kinds{{
    {"Option1", u"创建步兵", UnitKind::Infantry},
    {"Option2", u"创建车船", UnitKind::Vehicle},
    {"Option3", u"创建飞机", UnitKind::Aircraft},
}};

QString chooseAppearanceText()
{
    return QStringLiteral("请选择...");
}

// new.dat with the one line, GBK with CR LF, replaced as a whole.
// The unit editor that opened the wizard, where it hands over and ends, on
// the main window's current rules file.
NewUnitHost* openerEditor(AppContext& context, WindowId opener)
{
    auto* editor = dynamic_cast<NewUnitHost*>(context.windows().window(opener));
    if (editor)
        editor->followCurrentRulesFile();
    return editor;
}

// Why the open file cannot take a new unit of that name and kind, or "":
// the name's checks as the generation makes them, against the string tables
// the game reads too. Nothing is refused without a file that can be read
// (the generation then says so).
QString nameRefusal(AppContext& context, const QString& name, UnitKind kind)
{
    session::RulesSession* open = context.session();
    const auto now = open ? open->reading() : nullptr;
    if (!now)
        return QString();
    const auto tables = catalogue::stringTablesFor(open->path(), open->edition());
    return session::newUnitNameRefusal(name, kind, *now, *tables);
}

void showHost(NewUnitHost* host)
{
    if (auto* window = dynamic_cast<QWidget*>(host))
        window->show();
}

QPushButton* button(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(latin1(name));
    return b;
}

} // namespace

// ---------------------------------------------------------------------------
// Step one

WizardStepOne::WizardStepOne(AppContext& context)
    : FormWindow(context)
{
    setWindowTitle(QStringLiteral("创建新的兵种或坦克飞机--第一步"));

    auto* label1 = new QLabel(QStringLiteral("  "
                                             "注意：由于新增兵种有一定的复杂性，所以随时都有出错的可能！请不要将他们的"
                                             "属性值设得过高，功能不要设的太多！"),
                              this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setWordWrap(true);

    auto* image1 = new QLabel(this);
    image1->setObjectName(QStringLiteral("Image1"));
    const QPixmap picture(context.programFile(QStringLiteral("form4.png")));
    if (!picture.isNull())
        image1->setPixmap(picture);

    kinds_ = new QButtonGroup(this);
    auto* options = new QVBoxLayout;
    options->addStretch();
    for (std::size_t i = 0; i < Kinds.size(); ++i) {
        auto* option = new QRadioButton(QString::fromUtf16(Kinds[i].caption), this);
        option->setObjectName(latin1(Kinds[i].objectName));
        kinds_->addButton(option, int(i));
        options->addWidget(option);
    }
    kinds_->button(0)->setChecked(true);
    options->addStretch();

    auto* label2 = new QLabel(QStringLiteral("请输入该兵种的名称（只能是英文！）："), this);
    label2->setObjectName(QStringLiteral("Label2"));
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    label2->setBuddy(text1_);
    text1_->setAccessibleName(label2->text());

    auto* command1 = button("Command1", QStringLiteral(">>>下一步"), this);
    auto* command2 = button("Command2", QStringLiteral("退出"), this);
    command1->setDefault(true);
    connect(command1, &QPushButton::clicked, this, &WizardStepOne::Command1_Click);
    connect(command2, &QPushButton::clicked, this, &WizardStepOne::Command2_Click);
    setEnterCommand([this] { Command1_Click(); });
    setEscapeCommand([this] { Command2_Click(); });

    auto* middle = new QHBoxLayout;
    middle->addWidget(image1, 0, Qt::AlignVCenter);
    middle->addSpacing(24);
    middle->addLayout(options, 1);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(label2);
    nameRow->addWidget(text1_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(command1);
    buttons->addWidget(command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addLayout(middle, 1);
    layout->addLayout(nameRow);
    layout->addLayout(buttons);
    resize(540, 300);
}

void WizardStepOne::start(WindowId opener)
{
    opener_ = opener;
    freshRun_ = true;
}

session::UnitKind WizardStepOne::kind() const
{
    const int chosen = std::max(kinds_->checkedId(), 0);
    return Kinds[std::size_t(chosen)].kind;
}

void WizardStepOne::Command1_Click()
{
    const QString name = text1_->text();
    Dialogs& dialogs = context().dialogs();
    if (name.isEmpty()) {
        dialogs.message(this, QStringLiteral("请输入名字！否则请点击[退出]。"), QStringLiteral("对不起"),
                        MessageIcon::Exclamation, MessageButtons::Ok);
        return;
    }
    // A name the file or the string tables have already is refused here,
    // before anything else is chosen for it.
    if (const QString refusal = nameRefusal(context(), name, kind()); !refusal.isEmpty()) {
        dialogs.message(this, refusal, QStringLiteral("对不起"), MessageIcon::Exclamation, MessageButtons::Ok);
        text1_->setFocus();
        text1_->selectAll();
        return;
    }
    if (session::newUnitNameDrawsWarning(name)) {
        const MessageAnswer answer = dialogs.message(
            this,
            QStringLiteral("新兵种的名字只能是2-"
                           "8个英文字母，不能是汉字、数字、或者符号！如果坚持使用这些类型的话，极有出错的可能！"),
            QStringLiteral("警告"), MessageIcon::Critical, MessageButtons::AbortRetryIgnore);
        if (answer == MessageAnswer::Abort) {
            close(); // discards this step; closing shows the unit editor
            return;
        }
        if (answer != MessageAnswer::Ignore)
            return; // Retry: the name stays for correction
    }
    if (NewUnitHost* editor = openerEditor(context(), opener_)) {
        NewUnitHandOver handOver = editor->newUnitHandOver();
        handOver.name = name;
        handOver.kind = session::unitKindText(kind());
        editor->setNewUnitHandOver(handOver);
    }
    hide();
    if (auto* stepTwo = context().windows().window<WizardStepTwo>(WindowId::Form5)) {
        stepTwo->start(opener_, freshRun_);
        freshRun_ = false;
        stepTwo->show();
    }
}

void WizardStepOne::Command2_Click()
{
    hide();
    showUnitEditor();
}

void WizardStepOne::formUnload()
{
    showUnitEditor();
}

void WizardStepOne::showUnitEditor()
{
    showHost(openerEditor(context(), opener_));
}

// ---------------------------------------------------------------------------
// Step two

WizardStepTwo::WizardStepTwo(AppContext& context)
    : FormWindow(context)
{
    setWindowTitle(QStringLiteral("创建新的兵种或坦克飞机--第二步"));

    auto* label1 = new QLabel(QStringLiteral("请选择它的外观"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    combo1_ = makeValueCombo(this, QStringLiteral("Combo1"));
    combo1_->setMinimumWidth(320);
    showValue(combo1_, chooseAppearanceText());
    label1->setBuddy(combo1_);
    setComboCaption(combo1_, label1->text());

    auto* label2 = new QLabel(QStringLiteral("游戏中显示的名称："), this);
    label2->setObjectName(QStringLiteral("Label2"));
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setMaxLength(int(catalogue::CsfMaxTextUnits));
    label2->setBuddy(text1_);
    text1_->setAccessibleName(label2->text());
    connect(text1_, &QLineEdit::textChanged, this, [this] { updateHint(); });

    check1_ = new QCheckBox(QStringLiteral("复制外观单位的全部属性"), this);
    check1_->setObjectName(QStringLiteral("Check1"));
    check1_->setAccessibleName(check1_->text());
    check1_->setChecked(context.settings().copyNewUnitModel());
    connect(check1_, &QCheckBox::toggled, this, [this](bool copy) {
        this->context().settings().setCopyNewUnitModel(copy);
        updateHint();
    });

    auto* frame1 = new QGroupBox(QStringLiteral("选择移动方式"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    movements_ = new QButtonGroup(this);
    auto* frameLayout = new QHBoxLayout(frame1);
    for (std::size_t i = 0; i < session::movements().size(); ++i) {
        auto* option = new QRadioButton(QString::fromUtf16(session::movements()[i].caption), frame1);
        option->setObjectName(latin1(session::movements()[i].objectName));
        movements_->addButton(option, int(i));
        frameLayout->addWidget(option);
    }
    movements_->button(0)->setChecked(true);
    // The model of the appearance decides whether infantry and vehicles may fly.
    connect(combo1_, &QComboBox::currentTextChanged, this, [this] {
        offerMovements();
        updateHint();
    });

    auto* command1 = button("Command1", QStringLiteral("<<<上一步"), this);
    auto* command2 = button("Command2", QStringLiteral(">>>下一步"), this);
    auto* command3 = button("Command3", QStringLiteral("退出"), this);
    connect(command1, &QPushButton::clicked, this, &WizardStepTwo::Command1_Click);
    connect(command2, &QPushButton::clicked, this, &WizardStepTwo::Command2_Click);
    connect(command3, &QPushButton::clicked, this, &QWidget::close);
    setEnterCommand([this] { Command2_Click(); });

    text2_ = makeHintLine(this, QStringLiteral("Text2"));

    auto* appearance = new QHBoxLayout;
    appearance->addWidget(label1);
    appearance->addWidget(combo1_, 1);
    auto* shownName = new QHBoxLayout;
    shownName->addWidget(label2);
    shownName->addWidget(text1_, 1);
    auto* controls = new QVBoxLayout;
    controls->addLayout(appearance);
    controls->addLayout(shownName);
    controls->addWidget(check1_);
    controls->addWidget(frame1);
    controls->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(command1);
    buttons->addWidget(command2);
    buttons->addWidget(command3);
    auto* bottom = new QVBoxLayout;
    bottom->addLayout(buttons);
    bottom->addWidget(text2_);
    setScrollingLayout(controls, bottom);
    resize(600, 280);
}

NewUnitHost* WizardStepTwo::unitEditor() const
{
    return openerEditor(context(), opener_);
}

void WizardStepTwo::start(WindowId opener, bool freshRun)
{
    opener_ = opener;
    NewUnitHost* editor = unitEditor();
    const QString kind = editor ? editor->newUnitHandOver().kind : QString();
    // Where the name players see would go: looked up once a showing, as
    // the files are now.
    nameTable_ = {};
    if (session::RulesSession* open = context().session())
        nameTable_ = catalogue::nameTableTarget(open->path(), open->edition(), open->engine());
    if (!freshRun && kind == filledKind_) {
        offerMovements();
        updateHint();
        return; // back from step one: the choices of this run stay
    }
    filledKind_ = kind;
    const QSignalBlocker block(combo1_);
    combo1_->clear();
    // A catalogue that cannot be read adds nothing; the step still opens.
    for (const QString& name : session::appearanceCatalogues(kind)) {
        const catalogue::LineCatalogue lines = catalogue::readLineCatalogue(context().programFile(name));
        const auto now = context().session() ? context().session()->reading() : nullptr;
        combo1_->addItems(now ? catalogue::namedLineEntries(*now, lines.lines) : lines.lines);
    }
    combo1_->setCurrentIndex(-1);
    showValue(combo1_, chooseAppearanceText());
    text1_->clear();
    movements_->button(int(session::defaultMovement(session::unitKindFromText(kind).value_or(UnitKind::Aircraft))))
        ->setChecked(true);
    offerMovements();
    updateHint();
}

void WizardStepTwo::offerMovements()
{
    NewUnitHost* editor = unitEditor();
    const std::optional<UnitKind> kind = session::unitKindFromText(editor ? editor->newUnitHandOver().kind : QString());
    const UnitKind shown = kind.value_or(UnitKind::Aircraft);
    const auto now = context().session() ? context().session()->reading() : nullptr;
    const bool flies = now && session::modelFlies(catalogue::idPart(combo1_->currentText()), *now);
    for (std::size_t i = 0; i < session::movements().size(); ++i)
        movements_->button(int(i))->setEnabled(session::movementOffered(shown, session::movements()[i], flies));
    if (QAbstractButton* chosen = movements_->checkedButton(); chosen && !chosen->isEnabled())
        movements_->button(int(session::defaultMovement(shown)))->setChecked(true);
}

QString WizardStepTwo::shownName() const
{
    return text1_->text().trimmed();
}

void WizardStepTwo::updateHint()
{
    NewUnitHost* editor = unitEditor();
    const QString label = session::newUnitLabel(editor ? editor->newUnitHandOver().name : QString());
    session::RulesSession* open = context().session();
    QStringList files{open ? open->fileName() : QStringLiteral("配置文件")};
    QString name;
    if (shownName().isEmpty()) {
        name = QStringLiteral("未填写游戏中显示的名称：不写字符串表，只写 UIName=%1，游戏中会显示 MISSING:%1。")
                   .arg(label);
    } else if (!nameTable_.error.isEmpty()) {
        name = nameTable_.error + QStringLiteral("，无法写入游戏中显示的名称。");
    } else {
        const QString table = QFileInfo(nameTable_.path).fileName();
        files << (nameTable_.exists ? table + QStringLiteral("（加标签 %1）").arg(label)
                      : nameTable_.copiedFrom.isEmpty()
                      ? table + QStringLiteral("（新建，标签 %1）").arg(label)
                      : table + QStringLiteral("（新建，复制 %1，加标签 %2）").arg(nameTable_.copiedFrom, label));
    }
    files << QStringLiteral("new.dat");
    text2_->setText(
        QStringLiteral("将写入 ") + files.join(QStringLiteral("、")) +
        (check1_->isChecked() ? QStringLiteral("；复制外观单位的全部属性。") : QStringLiteral("；只写基本属性。")) +
        name);
    text2_->setCursorPosition(0);
}

void WizardStepTwo::Command1_Click()
{
    hide();
    if (QWidget* stepOne = context().windows().window(WindowId::Form4))
        stepOne->show();
}

void WizardStepTwo::Command2_Click()
{
    Dialogs& dialogs = context().dialogs();
    const QString appearance = combo1_->currentText();
    if (appearance == chooseAppearanceText()) {
        dialogs.message(this, QStringLiteral("请选择一个外形！"), QStringLiteral("对不起"), MessageIcon::None,
                        MessageButtons::Ok);
        return;
    }
    NewUnitHost* editor = unitEditor();
    if (!editor)
        return;
    const std::size_t movement = std::size_t(std::max(movements_->checkedId(), 0));
    NewUnitHandOver handOver = editor->newUnitHandOver();
    handOver.movement = latin1(session::movements()[movement].code);
    handOver.appearance = appearance;
    editor->setNewUnitHandOver(handOver);

    const std::optional<UnitKind> kind = session::unitKindFromText(handOver.kind);
    if (!kind)
        return; // step one hands over "1", "2" or "3" only

    // Refusals come before the question, and none of them writes anything.
    session::RulesSession* open = context().session();
    if (!open || !open->reading()) {
        dialogs.message(this, QStringLiteral("无法读取配置文件，没有生成新兵种。"), QStringLiteral("发生错误"),
                        MessageIcon::Critical, MessageButtons::Ok);
        return;
    }
    const QString name = handOver.name;
    session::NewUnitRequest request{
        name, *kind, appearance, movement, session::drawNewUnitNumber(), shownName(), check1_->isChecked()};
    const QString newUnits = context().newUnitsFile();
    const session::NewUnitCommit planned = session::planNewUnitCommit(request, *open, newUnits);
    if (!planned.refusal.isEmpty()) {
        // The file changed since step one, or the table cannot be written.
        const bool failure = !planned.nameTable.refusal.isEmpty();
        dialogs.message(
            this, planned.refusal + (planned.nameRefused ? QStringLiteral("请点击[<<<上一步]修改名字。") : QString()),
            failure ? QStringLiteral("发生错误") : QStringLiteral("对不起"),
            failure ? MessageIcon::Critical : MessageIcon::None, MessageButtons::Ok);
        return;
    }
    if (dialogs.message(this, QStringLiteral("是否确定生成新的兵种？"), QStringLiteral("确认"),
                        MessageIcon::Exclamation, MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;

    // The slot, the whole section, the name players see and the new-units
    // list are one commit and one step of the history: a failure leaves every
    // file as it was.
    QString saved;
    const std::vector<rules::KeyEdit>& keys = planned.request.keys;
    const SaveOutcome outcome = commitEdits(
        context(), this, name, planned.request,
        [&](int index) { return index >= 0 && index < int(keys.size()) ? keys[std::size_t(index)].key : name; },
        [&](const QString& line) { saved = line; });
    if (outcome != SaveOutcome::Saved)
        return;
    // The lists show the new name from now on.
    catalogue::clearStringTables();
    dialogs.beep();
    dialogs.message(this, successText(planned, request) + u'\n' + saved, QStringLiteral("成功"), MessageIcon::None,
                    MessageButtons::Ok);
    // Listed as the unit editor lists new.dat: by the names players see.
    QStringList entries = catalogue::readLineCatalogue(newUnits).lines;
    if (const auto now = open->reading())
        entries = catalogue::namedLineEntries(*now, entries);
    editor->showNewUnits(entries);
    hide();
    showHost(editor);
}

QString WizardStepTwo::successText(const session::NewUnitCommit& planned, const session::NewUnitRequest& request)
{
    const session::NewUnitPlan& plan = planned.plan;
    QString text = plan.copied
        ? QStringLiteral("生成新兵种成功！它复制了 %1 的全部属性，可以继续修改。完成后到游戏中看看去吧！")
              .arg(plan.model)
        : QStringLiteral("生成新兵种成功！您必须继续设定它的其他属性，如生命值。完成后到游戏中看看去吧！");
    if (request.copyModel && !plan.copied)
        text += QStringLiteral("\n规则文件中没有 [%1]，无法复制它的属性，只写了基本属性。").arg(plan.model);
    if (const auto& write = planned.nameTable.write) {
        text += QStringLiteral("\n游戏中显示的名称“%1”写在 %2 的标签 %3 下")
                    .arg(request.shownName, QFileInfo(write->path).fileName(), plan.label);
        if (planned.nameTable.created)
            text += planned.nameTable.copiedFrom.isEmpty()
                ? QStringLiteral("（新建的字符串表）")
                : QStringLiteral("（新建的字符串表，复制了 %1）").arg(planned.nameTable.copiedFrom);
        text += u'。';
    } else {
        text += QStringLiteral("\n没有填写游戏中显示的名称：没有写字符串表，游戏中将显示 MISSING:%1。").arg(plan.label);
    }
    return text;
}

void WizardStepTwo::formUnload()
{
    showUnitEditor();
}

void WizardStepTwo::showUnitEditor()
{
    showHost(unitEditor());
}

void openNewUnitWizard(AppContext& context, WindowId opener)
{
    if (auto* stepOne = context.windows().window<WizardStepOne>(WindowId::Form4)) {
        stepOne->start(opener);
        stepOne->show();
    }
}

} // namespace zerabel
