#include "allkeysmodel.h"

#include "rules/inidocument.h"

#include <QBrush>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>

namespace zerabel {

using catalogue::ValueKind;

namespace {

/// "12" for a line of the main file, "ext.ini:12" for one of another.
QString placeOf(const QString& fileName, int number)
{
    return fileName.isEmpty() ? QString::number(number) : QStringLiteral("%1:%2").arg(fileName).arg(number);
}

QString fileNameOf(const rules::RulesReading& reading, int file)
{
    return file == 0 ? QString() : QFileInfo(reading.files()[std::size_t(file)].path).fileName();
}

/// A row of line \a index of \a reading.
SectionRow rowOfLine(const rules::RulesReading& reading, int index, SectionRow::Origin origin)
{
    const rules::RulesReading::Line& line = reading.line(index);
    const rules::ReadFile& file = reading.files()[std::size_t(line.file)];
    SectionRow row;
    row.origin = origin;
    row.key = line.key.toString();
    row.value = line.value.toString();
    row.comment = reading.comment(index);
    row.cut = line.cut;
    row.path = file.path;
    row.fileName = fileNameOf(reading, line.file);
    row.number = line.number;
    row.text = file.bytes.mid(line.begin, line.end - line.begin);
    return row;
}

bool isUiName(const QString& key)
{
    return key.compare(u"UIName", Qt::CaseInsensitive) == 0;
}

} // namespace

QString parentReadText(const SectionRow& row)
{
    return row.value.isEmpty()
        ? QStringLiteral("这一行的值为空，游戏读取 [%1] 中的值").arg(row.from)
        : QStringLiteral("后面的“:[%1]”节头又读入了 [%1] 的键，游戏读取 [%1] 中的值，不读这一行").arg(row.from);
}

QString SectionRow::place() const
{
    switch (this->origin) {
    case Own: return placeOf(fileName, number);
    case Inherited: return QStringLiteral("继承自 [%1]").arg(from);
    case Added: return fileName.isEmpty() ? QStringLiteral("新键") : QStringLiteral("新键（写入 %1）").arg(fileName);
    }
    return {};
}

std::vector<SectionRow> sectionRows(const rules::RulesReading& reading, const QString& section)
{
    std::vector<SectionRow> rows;
    const int s = reading.findSection(section);
    if (s < 0)
        return rows;
    const rules::RulesReading::Section& own = reading.section(s);
    rows.reserve(own.lines.size());
    for (int index : own.lines) {
        const rules::RulesReading::Line& line = reading.line(index);
        SectionRow row = rowOfLine(reading, index, SectionRow::Own);
        row.read = line.isRead();
        // The line the game reads for the key: a later one of the section, or
        // a parent's (an empty value lets a parent's through, and a later
        // "[Child]:[Parent]" header reads the parent's keys again).
        const auto found = line.appended ? std::nullopt : reading.find(s, line.key);
        if (found && found->line != index) {
            row.read = false;
            if (found->inherited()) {
                row.readsParent = true;
                row.from = reading.section(found->from).name.toString();
            } else {
                const rules::RulesReading::Line& later = reading.line(found->line);
                row.laterLine = placeOf(fileNameOf(reading, later.file), later.number);
            }
        } else if (line.replacedBy >= 0) {
            const rules::RulesReading::Line& later = reading.line(line.replacedBy);
            row.laterLine = placeOf(fileNameOf(reading, later.file), later.number);
        }
        // A second header of the section in the same file is most often a slip.
        int headersBefore = 0;
        for (const rules::RulesReading::Header& header : own.headers)
            if (header.file == line.file && header.begin < line.begin)
                ++headersBefore;
        row.laterBlock = headersBefore > 1;
        rows.push_back(std::move(row));
    }
    for (const rules::RulesReading::Key& key : reading.keys(s)) {
        if (!key.value.inherited())
            continue;
        SectionRow row = rowOfLine(reading, key.value.line, SectionRow::Inherited);
        row.from = reading.section(key.value.from).name.toString();
        rows.push_back(std::move(row));
    }
    return rows;
}

AllKeysModel::AllKeysModel(const catalogue::KeyDictionary* dictionary, QObject* parent)
    : QAbstractTableModel(parent)
    , dictionary_(dictionary)
{
}

const catalogue::KeyInfo* AllKeysModel::infoOf(const QString& key) const
{
    return dictionary_ ? dictionary_->find(key, objectKind_, place_) : nullptr;
}

void AllKeysModel::load(std::shared_ptr<const rules::RulesReading> reading, const QString& section)
{
    beginResetModel();
    reading_ = std::move(reading);
    section_ = section;
    rows_.clear();
    removed_.clear();
    sectionExists_ = reading_ && reading_->hasSection(section);
    if (reading_)
        for (SectionRow& loaded : sectionRows(*reading_, section)) {
            Row row;
            row.value = loaded.value;
            row.info = infoOf(loaded.key);
            row.loaded = std::move(loaded);
            rows_.push_back(std::move(row));
        }
    endResetModel();
    emit editsChanged();
}

void AllKeysModel::setStringTables(std::shared_ptr<const catalogue::StringTables> tables)
{
    tables_ = std::move(tables);
    if (!rows_.empty())
        emit dataChanged(index(0, CaptionColumn), index(int(rows_.size()) - 1, CaptionColumn));
}

std::optional<QString> AllKeysModel::labelText(const QString& label) const
{
    if (label.startsWith(u"NOSTR:", Qt::CaseInsensitive))
        return label.mid(6);
    if (!tables_ || label.isEmpty())
        return std::nullopt;
    if (const auto text = tables_->text(label))
        return text->text;
    return std::nullopt;
}

void AllKeysModel::recount()
{
    // Of a key set twice the game reads the later line; removing it brings the earlier one in.
    QHash<QString, int> last;
    for (int i = 0; i < int(rows_.size()); ++i)
        if (rows_[std::size_t(i)].loaded.origin != SectionRow::Inherited && rows_[std::size_t(i)].loaded.key != u"+")
            last.insert(rows_[std::size_t(i)].loaded.key, i);
    for (int i = 0; i < int(rows_.size()); ++i) {
        Row& row = rows_[std::size_t(i)];
        if (row.loaded.origin == SectionRow::Inherited || row.loaded.key == u"+")
            continue;
        row.loaded.read = last.value(row.loaded.key) == i && !(row.loaded.readsParent && row.value.isEmpty());
        if (row.loaded.read)
            row.loaded.laterLine.clear();
        else if (const int later = last.value(row.loaded.key); later != i)
            row.loaded.laterLine = rows_[std::size_t(later)].loaded.place();
    }
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, ColumnCount - 1));
}

int AllKeysModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int AllKeysModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AllKeysModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row& row = rows_[std::size_t(index.row())];
    const SectionRow& loaded = row.loaded;
    const ValueKind kind = row.info ? row.info->kind : ValueKind::Text;
    const bool greyed = !loaded.read || loaded.origin == SectionRow::Inherited;
    switch (role) {
    case Qt::AccessibleTextRole:
        // The tag is painted beside the caption; a screen reader hears it.
        if (index.column() == CaptionColumn && row.info && row.info->engines)
            return data(index, Qt::DisplayRole).toString() + QStringLiteral("（%1）").arg(row.info->engineTag());
        [[fallthrough]];
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case KeyColumn: return loaded.key;
        case CaptionColumn: {
            QString caption = row.info ? row.info->captionFor(objectKind_) : QString();
            if (loaded.readsParent && !loaded.read)
                caption = (loaded.value.isEmpty() ? QStringLiteral("〔值为空，游戏读取继承的值〕")
                                                  : QStringLiteral("〔游戏读取继承的值〕")) +
                    caption;
            else if (!loaded.read)
                caption = QStringLiteral("〔重复，游戏不读取〕") + caption;
            else if (loaded.laterBlock)
                caption = QStringLiteral("〔重复的节〕") + caption;
            // The name players see, for the label the value names.
            if (dictionary_ && isUiName(loaded.key) && !row.value.isEmpty()) {
                const auto text = labelText(row.value);
                const QString name =
                    text ? QStringLiteral("游戏中显示“%1”").arg(*text) : QStringLiteral("字符串表中没有这个标签");
                caption += (caption.isEmpty() ? QString() : QStringLiteral("：")) + name;
            }
            return caption;
        }
        case ValueColumn: return row.value;
        case FromColumn: return loaded.place();
        case CommentColumn: return loaded.comment.value_or(QString());
        default: return {};
        }
    case Qt::CheckStateRole:
        if (index.column() == ValueColumn && kind == ValueKind::YesNo)
            return catalogue::flagIsSet(row.value) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole:
        if (greyed && row.value == loaded.value)
            return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::FontRole:
        if (index.column() == ValueColumn && isEdited(index.row())) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ToolTipRole:
        if (loaded.origin == SectionRow::Inherited)
            return QStringLiteral("继承自 [%1]；修改它会在本节中新写一行，不改动 [%1]").arg(loaded.from);
        if (loaded.readsParent && !loaded.read)
            return parentReadText(loaded);
        if (!loaded.read)
            return QStringLiteral("本节中此键后面还有一行（%1），游戏读取后面那一行的值").arg(loaded.laterLine);
        if (row.info && row.info->engines)
            return QStringLiteral("%1（%2 扩展读取的键）").arg(row.info->hint, row.info->engineTag());
        return row.info ? row.info->hint : QString();
    case KindRole: return int(kind);
    case KeyRole: return loaded.key;
    case EngineRole: return row.info ? row.info->engineTag() : QString();
    default: return {};
    }
}

QVariant AllKeysModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::ToolTipRole && orientation == Qt::Horizontal && section == FromColumn)
        return QStringLiteral("这一行在哪里：主文件中的行只写行号，其他文件（包含文件）中的行写“文件名:行号”，"
                              "继承的键写“继承自 [父节]”");
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case KeyColumn: return QStringLiteral("键");
    case CaptionColumn: return QStringLiteral("说明");
    case ValueColumn: return QStringLiteral("值");
    case FromColumn: return QStringLiteral("来自");
    case CommentColumn: return QStringLiteral("注释");
    default: return {};
    }
}

Qt::ItemFlags AllKeysModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == ValueColumn) {
        const Row& row = rows_[std::size_t(index.row())];
        if (row.info && row.info->kind == ValueKind::YesNo)
            f |= Qt::ItemIsUserCheckable;
        f |= Qt::ItemIsEditable;
    }
    return f;
}

bool AllKeysModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != ValueColumn || index.row() >= int(rows_.size()))
        return false;
    Row& row = rows_[std::size_t(index.row())];
    QString text;
    if (role == Qt::CheckStateRole) {
        const bool set = value.toInt() == Qt::Checked;
        if (set == catalogue::flagIsSet(row.value))
            return false;
        // The file's own spelling comes back when the flag is set back.
        text = set == catalogue::flagIsSet(row.loaded.value) && row.loaded.origin != SectionRow::Added
            ? row.loaded.value
            : (set ? QStringLiteral("yes") : QStringLiteral("no"));
    } else if (role == Qt::EditRole) {
        text = value.toString();
    } else {
        return false;
    }
    if (text == row.value)
        return false;
    row.value = text;
    if (row.loaded.readsParent)
        recount();
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    emit editsChanged();
    return true;
}

QString AllKeysModel::key(int row) const
{
    return row >= 0 && row < int(rows_.size()) ? rows_[std::size_t(row)].loaded.key : QString();
}

QString AllKeysModel::value(int row) const
{
    return row >= 0 && row < int(rows_.size()) ? rows_[std::size_t(row)].value : QString();
}

const catalogue::KeyInfo* AllKeysModel::info(int row) const
{
    return row >= 0 && row < int(rows_.size()) ? rows_[std::size_t(row)].info : nullptr;
}

bool AllKeysModel::isRead(int row) const
{
    return row >= 0 && row < int(rows_.size()) && rows_[std::size_t(row)].loaded.read &&
        rows_[std::size_t(row)].loaded.origin != SectionRow::Inherited;
}

bool AllKeysModel::isEdited(int row) const
{
    if (row < 0 || row >= int(rows_.size()))
        return false;
    const Row& r = rows_[std::size_t(row)];
    return r.loaded.origin == SectionRow::Added || r.value != r.loaded.value;
}

int AllKeysModel::rowOfKey(const QString& key) const
{
    const QString wanted = rules::trimBlanks(key).toString();
    // The line the game reads: its own, else the inherited one; then any, in other capitals too.
    int own = -1, inherited = -1, any = -1, folded = -1;
    for (int i = 0; i < int(rows_.size()); ++i) {
        const SectionRow& row = rows_[std::size_t(i)].loaded;
        if (row.key == wanted) {
            if (row.origin == SectionRow::Inherited) {
                if (inherited < 0)
                    inherited = i;
            } else if (row.read) {
                own = i;
            } else if (any < 0) {
                any = i;
            }
        } else if (folded < 0 && row.key.compare(wanted, Qt::CaseInsensitive) == 0) {
            folded = i;
        }
    }
    for (int found : {own, inherited, any, folded})
        if (found >= 0)
            return found;
    return -1;
}

int AllKeysModel::rowOfLine(const QString& file, int number) const
{
    for (int i = 0; i < int(rows_.size()); ++i) {
        const SectionRow& row = rows_[std::size_t(i)].loaded;
        if (row.origin == SectionRow::Own && row.number == number && row.path == file)
            return i;
    }
    return -1;
}

int AllKeysModel::addKey(const QString& key)
{
    // After the section's own lines: a save writes it after the last entry
    // of the section's last block, in the file of that block.
    int at = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].loaded.origin != SectionRow::Inherited)
            at = int(i) + 1;
    Row row;
    row.loaded.origin = SectionRow::Added;
    row.loaded.key = rules::trimBlanks(key).toString();
    if (reading_) {
        if (const int s = reading_->findSection(section_); s >= 0) {
            const int file = reading_->section(s).headers.back().file;
            row.loaded.path = reading_->files()[std::size_t(file)].path;
            row.loaded.fileName = fileNameOf(*reading_, file);
        } else if (!reading_->files().empty()) {
            row.loaded.path = reading_->files().front().path;
        }
    }
    row.info = infoOf(row.loaded.key);
    beginInsertRows({}, at, at);
    rows_.insert(rows_.begin() + at, std::move(row));
    endInsertRows();
    recount();
    emit editsChanged();
    return at;
}

bool AllKeysModel::removeLine(int row)
{
    if (row < 0 || row >= int(rows_.size()) || rows_[std::size_t(row)].loaded.origin == SectionRow::Inherited)
        return false;
    beginRemoveRows({}, row, row);
    if (rows_[std::size_t(row)].loaded.origin == SectionRow::Own)
        removed_.push_back(rows_[std::size_t(row)].loaded);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    recount();
    emit editsChanged();
    return true;
}

std::vector<rules::LineEdit> AllKeysModel::lineEdits() const
{
    std::vector<rules::LineEdit> edits;
    for (const SectionRow& row : removed_)
        edits.push_back({rules::LineEdit::Remove, row.path, row.number, row.text, section_, row.key, {}});
    for (const Row& row : rows_)
        if (row.loaded.origin == SectionRow::Own && row.value != row.loaded.value)
            edits.push_back({rules::LineEdit::SetValue, row.loaded.path, row.loaded.number, row.loaded.text, section_,
                             row.loaded.key, row.value});
    return edits;
}

std::vector<rules::KeyEdit> AllKeysModel::keyEdits() const
{
    std::vector<rules::KeyEdit> edits;
    for (const Row& row : rows_) {
        if (row.loaded.origin == SectionRow::Inherited && row.value != row.loaded.value)
            edits.push_back({section_, row.loaded.key, row.value, row.loaded.value, true});
        else if (row.loaded.origin == SectionRow::Added)
            edits.push_back({section_, row.loaded.key, row.value, std::nullopt, true});
    }
    return edits;
}

AllKeysModel::Counts AllKeysModel::counts() const
{
    Counts c;
    c.removed = int(removed_.size());
    for (const Row& row : rows_) {
        if (row.loaded.origin == SectionRow::Added)
            ++c.added;
        else if (row.value != row.loaded.value)
            ++c.changed;
    }
    return c;
}

void AllKeysFilter::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    invalidateFilter();
}

void AllKeysFilter::setFile(const QString& path)
{
    if (path == file_)
        return;
    file_ = path;
    invalidateFilter();
}

bool AllKeysFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!file_.isEmpty()) {
        const auto* keys = qobject_cast<const AllKeysModel*>(sourceModel());
        if (keys && (keys->loaded(sourceRow).origin == SectionRow::Inherited || keys->loaded(sourceRow).path != file_))
            return false;
    }
    if (text_.isEmpty())
        return true;
    const QAbstractItemModel* m = sourceModel();
    for (int column : {AllKeysModel::KeyColumn, AllKeysModel::CaptionColumn, AllKeysModel::ValueColumn})
        if (m->data(m->index(sourceRow, column, sourceParent)).toString().contains(text_, Qt::CaseInsensitive))
            return true;
    return m->data(m->index(sourceRow, AllKeysModel::CaptionColumn, sourceParent), AllKeysModel::EngineRole)
        .toString()
        .contains(text_, Qt::CaseInsensitive);
}

void KeyChoices::setChoices(QList<const catalogue::KeyInfo*> entries, std::optional<rules::ObjectKind> kind)
{
    beginResetModel();
    entries_ = std::move(entries);
    kind_ = kind;
    endResetModel();
}

int KeyChoices::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant KeyChoices::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= entries_.size())
        return {};
    const catalogue::KeyInfo& info = *entries_[index.row()];
    const QString tag = info.engineTag();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return info.key + QStringLiteral("　") + info.captionFor(kind_) +
            (tag.isEmpty() ? QString() : QStringLiteral("  〔%1〕").arg(tag));
    case Qt::EditRole: return info.key;
    case Qt::ToolTipRole: return info.hint;
    case SearchRole: return info.key + u' ' + info.captionFor(kind_) + u' ' + tag;
    default: return {};
    }
}

KeyCompleter::KeyCompleter(KeyChoices* choices, QObject* parent)
    : QCompleter(choices, parent)
{
    setCompletionRole(KeyChoices::SearchRole);
    setCaseSensitivity(Qt::CaseInsensitive);
    setFilterMode(Qt::MatchContains);
    setCompletionMode(QCompleter::PopupCompletion);
    setMaxVisibleItems(12);
}

QString KeyCompleter::pathFromIndex(const QModelIndex& index) const
{
    return index.data(Qt::EditRole).toString();
}

} // namespace zerabel
