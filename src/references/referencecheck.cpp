#include "referencecheck.h"

#include "rules/inidocument.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace zerabel::rules {

using namespace Qt::StringLiterals;

namespace {

constexpr quint32 bitOf(int kind)
{
    return kind < 0 ? 0u : 1u << kind;
}

// The finding kinds in the order findings of one line are listed.
int kindOrder(FindingKind kind)
{
    return int(kind);
}

class Checker {
public:
    explicit Checker(const ReferenceModel& model)
        : model_(model)
        , reading_(model.reading())
        , table_(model.table())
    {
        for (std::size_t f = 0; f < reading_.files().size(); ++f)
            fileNames_ << readFileName(reading_, int(f));
    }

    CheckReport run()
    {
        CheckReport report;
        if (isTiberianSun(model_)) {
            report.tiberianSun = true;
            report.namesChecked = false;
            return report;
        }
        readingProblems();
        duplicateKeys();
        report.namesChecked = checksNames(model_);
        if (report.namesChecked) {
            references();
            typeLists();
        }
        std::stable_sort(out_.begin(), out_.end(), [](const Finding& a, const Finding& b) {
            if (a.file != b.file)
                return a.file < b.file;
            if (a.line != b.line)
                return a.line < b.line;
            return kindOrder(a.kind) < kindOrder(b.kind);
        });
        report.findings = std::move(out_);
        return report;
    }

private:
    Finding at(int lineIndex, FindingKind kind, Severity severity) const
    {
        const RulesReading::Line& line = reading_.line(lineIndex);
        Finding f;
        f.kind = kind;
        f.severity = severity;
        f.file = line.file;
        f.fileName = fileNames_.value(line.file);
        f.line = line.number;
        f.section = model_.sectionName(line.section).toString();
        f.key = line.key.toString();
        f.value = line.value.toString();
        return f;
    }

    // The entry line at a line of a file, or -1 (a header, a line without "=").
    int lineAt(int file, int number) const
    {
        const RulesReading::Lines lines = reading_.lines();
        const auto it = std::lower_bound(lines.begin(), lines.end(), std::pair(file, number),
                                         [](const RulesReading::Line& l, const std::pair<int, int>& where) {
                                             return std::pair(l.file, l.number) < where;
                                         });
        if (it == lines.end() || it->file != file || it->number != number)
            return -1;
        return int(it - lines.begin());
    }

    void readingProblems()
    {
        for (const ReadProblem& p : reading_.problems()) {
            Finding f;
            const int l = lineAt(p.file, p.line);
            if (l >= 0)
                f = at(l, FindingKind::CutLine, Severity::Error);
            f.file = p.file;
            f.fileName = fileNames_.value(p.file);
            f.line = p.line;
            if (f.section.isEmpty())
                f.section = p.section;
            f.name = p.name;
            switch (p.kind) {
            case ReadProblem::MissingInclude:
                f.kind = FindingKind::MissingInclude;
                // Phobos stops reading at a missing file; Ares goes on without it.
                f.severity = reading_.engine() == Engine::Phobos ? Severity::Error : Severity::Warning;
                break;
            case ReadProblem::IncludedTwice:
                f.kind = FindingKind::IncludedTwice;
                f.severity = Severity::Hint;
                break;
            case ReadProblem::MissingParent:
                f.kind = FindingKind::MissingParent;
                f.severity = Severity::Warning;
                if (f.section.isEmpty())
                    f.section = p.section;
                break;
            case ReadProblem::CutLine:
                f.kind = FindingKind::CutLine;
                f.severity = Severity::Error;
                break;
            }
            out_.push_back(std::move(f));
        }
    }

    void duplicateKeys()
    {
        // The include lists read every line, twice set or not.
        const int aresIncludes = model_.findSection(u"#include");
        const int phobosIncludes = model_.findSection(u"$Include");
        const int includes = reading_.engine() == Engine::Ares ? aresIncludes
            : reading_.engine() == Engine::Phobos              ? phobosIncludes
                                                               : -1;
        const RulesReading::Lines lines = reading_.lines();
        for (int l = 0; l < int(lines.size()); ++l) {
            const RulesReading::Line& line = lines[std::size_t(l)];
            if (line.isRead() || line.section == includes)
                continue;
            int read = line.replacedBy;
            while (!reading_.line(read).isRead())
                read = reading_.line(read).replacedBy;
            const RulesReading::Line& later = reading_.line(read);
            const bool same = later.value == line.value;
            // An include file sets again what the files before it set: that is what it is for.
            const bool included = later.file != line.file;
            Finding f = at(l, FindingKind::DuplicateKey, same || included ? Severity::Hint : Severity::Warning);
            f.otherFile = later.file;
            f.otherFileName = fileNames_.value(later.file);
            f.otherLine = later.number;
            f.otherValue = later.value.toString();
            out_.push_back(std::move(f));
        }
    }

    // Whether the file has no way to define objects of a kind: it has
    // neither its type lists nor its defining sections, and the game knows
    // none of its names.
    bool undefinable(int kind) const
    {
        const TargetKind& k = table_.kinds()[std::size_t(kind)];
        if (k.anySection || !k.names.isEmpty() || (k.lists.isEmpty() && k.keysOf.isEmpty()))
            return false;
        for (const QString& list : k.lists)
            if (model_.findSection(list) >= 0)
                return false;
        for (const QString& keyed : k.keysOf)
            if (model_.findSection(keyed) >= 0)
                return false;
        return true;
    }

    Severity danglingSeverity(quint32 mask) const
    {
        // A weapon, projectile or warhead without a section: the game makes
        // one of default values, and the object loses what it was meant to do.
        const std::vector<TargetKind>& kinds = table_.kinds();
        for (std::size_t k = 0; k < kinds.size(); ++k)
            if ((mask & bitOf(int(k))) && kinds[k].anySection)
                return Severity::Error;
        return Severity::Warning;
    }

    // Whether the section is an object only of the kinds that act where
    // something makes one appear (a voxel animation, a particle system), and
    // nothing names it: the game reads it but never uses it.
    bool unusedObject(int section)
    {
        if (unused_.empty())
            unused_.assign(reading_.sections().size(), -1);
        signed char& known = unused_[std::size_t(section)];
        if (known < 0) {
            const quint32 kinds = model_.sectionKinds(section);
            bool spawnedOnly = kinds != 0;
            for (std::size_t k = 0; k < table_.kinds().size() && spawnedOnly; ++k)
                if (kinds & bitOf(int(k)))
                    spawnedOnly = table_.kinds()[k].spawned;
            known = spawnedOnly && model_.usages(model_.sectionName(section)).empty() ? 1 : 0;
        }
        return known == 1;
    }

    // An error in an object the game never uses does no harm.
    void weigh(Finding& f, int section)
    {
        if (f.severity == Severity::Error && unusedObject(section)) {
            f.severity = Severity::Warning;
            f.unused = true;
        }
    }

    void references()
    {
        const std::vector<TargetKind>& kinds = table_.kinds();
        std::vector<char> cannotDefine(kinds.size());
        for (std::size_t k = 0; k < kinds.size(); ++k)
            cannotDefine[k] = undefinable(int(k));
        struct Missing {
            int firstLine = -1;
            int kind = -1;
            int count = 0;
        };
        QHash<QString, Missing> missing; // list -> the names it leaves unchecked
        QStringList missingOrder;
        QSet<std::pair<int, QStringView>> seen; // a parent's line read by several children
        for (const ReferenceModel::Reference& ref : model_.references()) {
            if (seen.contains({ref.line, ref.name}))
                continue;
            seen.insert({ref.line, ref.name});
            const ReferenceKey& key = *ref.key;
            const quint32 mask = table_.expandedMask(key.targetIndex);
            if (model_.definesMask(mask, ref.name))
                continue;
            // A reference that makes its object: a section of that name serves.
            if (key.makes && model_.findSection(ref.name) >= 0)
                continue;
            QString written = model_.otherCapitals(mask, ref.name);
            if (written.isEmpty() && key.makes)
                if (const int s = reading_.findSectionIgnoringCase(ref.name); s >= 0)
                    written = model_.sectionName(s).toString();
            if (!written.isEmpty()) {
                Finding f = at(ref.line, FindingKind::Capitals, danglingSeverity(mask));
                f.name = ref.name.toString();
                f.expected = key.target;
                f.written = written;
                f.writtenSection = model_.findSection(written) >= 0;
                if (model_.registers(mask, written)) {
                    // The game has the object from its list, and finds an
                    // object by its name in any capitals.
                    f.writtenRegistered = true;
                    f.severity = Severity::Hint;
                } else if (f.writtenSection && !model_.usages(written).empty()) {
                    // Another value names the section so written: the game
                    // finds that object when that value is read first.
                    f.writtenNamed = true;
                    f.severity = Severity::Warning;
                }
                weigh(f, ref.section);
                out_.push_back(std::move(f));
                continue;
            }
            // A kind the file has no list of: nothing to check the name against.
            int undefined = -1;
            for (std::size_t k = 0; k < kinds.size() && undefined < 0; ++k)
                if ((mask & bitOf(int(k))) && cannotDefine[k])
                    undefined = int(k);
            if (undefined >= 0) {
                const TargetKind& k = kinds[std::size_t(undefined)];
                const QString list = !k.lists.isEmpty() ? k.lists.first() : k.keysOf.first();
                auto it = missing.find(list);
                if (it == missing.end()) {
                    it = missing.insert(list, Missing{ref.line, key.targetIndex, 0});
                    missingOrder << list;
                }
                ++it->count;
                continue;
            }
            Finding f = at(ref.line, FindingKind::Dangling, danglingSeverity(mask));
            f.name = ref.name.toString();
            f.expected = key.target;
            f.actual = model_.kindsOf(ref.name);
            if (!f.actual.isEmpty()) {
                f.severity = Severity::Warning;
            } else if (model_.findSection(ref.name) >= 0) {
                // A section of that name, registered in none of the lists that would make it one.
                bool country = false;
                for (const QString& id : table_.expandedKinds(key.target))
                    if (const TargetKind* kind = table_.kind(id)) {
                        f.lists += kind->lists;
                        country |= id == u"country";
                    }
                // A house no list registers is no house the game has: the name is ignored.
                f.severity = country ? Severity::Hint : Severity::Warning;
            }
            weigh(f, ref.section);
            out_.push_back(std::move(f));
        }
        for (const QString& list : std::as_const(missingOrder)) {
            const Missing& m = missing.value(list);
            Finding f = at(m.firstLine, FindingKind::MissingList, Severity::Warning);
            f.name = list;
            f.expected = kinds[std::size_t(m.kind)].id;
            f.count = m.count;
            out_.push_back(std::move(f));
        }
    }

    void typeLists()
    {
        struct First {
            int line;
            int kind;
        };
        QHash<QStringView, First> registered; // ID -> its first registration
        const std::vector<TargetKind>& kinds = table_.kinds();
        for (const ReferenceModel::Registration& r : model_.registrations()) {
            const RulesReading::Line& line = reading_.line(r.line);
            const TargetKind& kind = kinds[std::size_t(r.kind)];
            if (const auto first = registered.constFind(line.value); first != registered.constEnd()) {
                const RulesReading::Line& firstLine = reading_.line(first->line);
                // Within one list always; across lists when both kinds own sections.
                if (firstLine.section == line.section ||
                    (kinds[std::size_t(first->kind)].sectioned && kind.sectioned)) {
                    Finding f = at(r.line, FindingKind::RegisteredTwice, Severity::Warning);
                    f.name = line.value.toString();
                    f.otherFile = firstLine.file;
                    f.otherFileName = fileNames_.value(firstLine.file);
                    f.otherLine = firstLine.number;
                    f.otherSection = model_.sectionName(firstLine.section).toString();
                    out_.push_back(std::move(f));
                }
                continue;
            }
            registered.insert(line.value, First{r.line, r.kind});
            if (!kind.sectioned || model_.findSection(line.value) >= 0)
                continue;
            if (const int s = reading_.findSectionIgnoringCase(line.value); s >= 0) {
                Finding f = at(r.line, FindingKind::Capitals, Severity::Error);
                f.name = line.value.toString();
                f.expected = kind.id;
                f.written = model_.sectionName(s).toString();
                f.writtenSection = true;
                f.registered = true;
                out_.push_back(std::move(f));
                continue;
            }
            // Registered and used, the object is lost; registered only, the
            // game makes an object of default values that nothing builds.
            Finding f = at(r.line, FindingKind::NoSection, Severity::Error);
            f.name = line.value.toString();
            if (model_.usages(line.value).empty()) {
                f.severity = Severity::Warning;
                f.unused = true;
            }
            out_.push_back(std::move(f));
        }
    }

    const ReferenceModel& model_;
    const RulesReading& reading_;
    const ReferenceTable& table_;
    QStringList fileNames_;
    std::vector<Finding> out_;
    std::vector<signed char> unused_; // by section: unusedObject(), -1 until known
};

QString kindName(const ReferenceTable& table, const QString& id, MessageLanguage language)
{
    const TargetKind* kind = table.kind(id);
    if (!kind)
        return id;
    return language == MessageLanguage::Chinese ? kind->caption : kind->englishName;
}

QString kindNames(const ReferenceTable& table, const QStringList& ids, MessageLanguage language)
{
    QStringList names;
    for (const QString& id : ids)
        names.append(kindName(table, id, language));
    return names.join(language == MessageLanguage::Chinese ? u"、"_s : u", "_s);
}

// "第 7 行", "part.ini 第 12 行"; "line 7", "line 12 of part.ini".
QString where(const QString& fileName, int line, MessageLanguage language)
{
    if (language == MessageLanguage::Chinese)
        return fileName.isEmpty() ? u"第 %1 行"_s.arg(line) : u"%1 第 %2 行"_s.arg(fileName).arg(line);
    return fileName.isEmpty() ? u"line %1"_s.arg(line) : u"line %1 of %2"_s.arg(line).arg(fileName);
}

// For a fault in an object that nothing names: why it does no harm.
QString unusedNote(const Finding& f, MessageLanguage language)
{
    if (!f.unused)
        return {};
    return language == MessageLanguage::Chinese ? u"（没有值引用 [%1]，游戏不会用到它）"_s.arg(f.section)
                                                : u" (nothing names [%1]: the game never uses it)"_s.arg(f.section);
}

QString message(const Finding& f, const ReferenceTable& table, MessageLanguage language, bool withLines)
{
    const bool zh = language == MessageLanguage::Chinese;
    switch (f.kind) {
    case FindingKind::Dangling:
        if (!f.actual.isEmpty())
            return zh ? u"“%1”是%2，这里要的是%3"_s.arg(f.name, kindNames(table, f.actual, language),
                                                        kindName(table, f.expected, language))
                      : u"\"%1\" is defined as %2, not as %3"_s.arg(f.name, kindNames(table, f.actual, language),
                                                                    kindName(table, f.expected, language));
        if (!f.lists.isEmpty()) {
            QStringList lists;
            for (const QString& list : f.lists)
                lists << u'[' + list + u']';
            return zh ? u"“%1”有自己的节，但没有登记在 %2 中，不是%3"_s.arg(f.name, lists.join(u"、"_s),
                                                                            kindName(table, f.expected, language))
                      : u"\"%1\" has a section but is registered in no %2, so it is no %3"_s.arg(
                            f.name, lists.join(u", "_s), kindName(table, f.expected, language));
        }
        return (zh ? u"引用的%1“%2”不存在"_s.arg(kindName(table, f.expected, language), f.name)
                   : u"no %1 \"%2\" is defined"_s.arg(kindName(table, f.expected, language), f.name)) +
            unusedNote(f, language);
    case FindingKind::Capitals: {
        const QString written = f.writtenSection ? u'[' + f.written + u']'
            : zh                                 ? u"“"_s + f.written + u"”"_s
                                                 : u'"' + f.written + u'"';
        if (f.registered)
            return zh
                ? u"登记的“%1”没有 [%1] 节：只有大小写不同的 %2"_s.arg(f.name, written)
                : u"\"%1\" is registered but has no section [%1]: only %2, in other capitals"_s.arg(f.name, written);
        QString text = zh
            ? u"引用的%1“%2”不存在：只有大小写不同的 %3"_s.arg(kindName(table, f.expected, language), f.name, written)
            : u"no %1 \"%2\" is defined: only %3, in other capitals"_s.arg(kindName(table, f.expected, language),
                                                                           f.name, written);
        if (f.writtenRegistered)
            text += zh ? u"（它已登记，游戏按名字找已登记的对象时不分大小写）"_s
                       : u" (it is registered, and the game finds a registered object by its name in any capitals)"_s;
        else if (f.writtenNamed)
            text += zh ? u"（别的值按这种写法引用它；游戏先读到那个值时才找得到）"_s
                       : u" (other values name it so; the game finds it if it reads one of them first)"_s;
        return text + unusedNote(f, language);
    }
    case FindingKind::NoSection:
        if (f.unused)
            return zh ? u"登记的“%1”没有 [%1] 节（也没有值引用它：游戏以默认值建立一个谁也造不出的对象）"_s.arg(f.name)
                      : u"\"%1\" is registered but has no section [%1] (nothing names it either: the game makes an "
                        "object of default values that nothing builds)"_s.arg(f.name);
        return zh ? u"登记的“%1”没有 [%1] 节"_s.arg(f.name)
                  : u"\"%1\" is registered but has no section [%1]"_s.arg(f.name);
    case FindingKind::RegisteredTwice:
        if (!withLines)
            return zh ? u"“%1”重复登记（[%2] 已登记）"_s.arg(f.name, f.otherSection)
                      : u"\"%1\" is registered again (first in [%2])"_s.arg(f.name, f.otherSection);
        return zh ? u"“%1”重复登记（%2 [%3] 已登记）"_s.arg(f.name, where(f.otherFileName, f.otherLine, language),
                                                            f.otherSection)
                  : u"\"%1\" is registered again (first on %2 in [%3])"_s.arg(
                        f.name, where(f.otherFileName, f.otherLine, language), f.otherSection);
    case FindingKind::DuplicateKey: {
        const bool same = f.otherValue == f.value;
        if (!withLines) {
            if (!same && f.otherValue.isEmpty())
                return zh ? u"键 %1 在本节中再次设置为空值"_s.arg(f.key)
                          : u"key %1 is set again in this section, to nothing"_s.arg(f.key);
            if (zh)
                return same ? u"键 %1 在本节中以相同的值再次设置"_s.arg(f.key)
                            : u"键 %1 在本节中再次设置为 %2"_s.arg(f.key, f.otherValue);
            return same ? u"key %1 is set again in this section, to the same value"_s.arg(f.key)
                        : u"key %1 is set again in this section, to %2"_s.arg(f.key, f.otherValue);
        }
        // "在第 12 行", "在 ext.ini 第 12 行": a space between the Chinese and a file's name.
        const QString at =
            (zh && !f.otherFileName.isEmpty() ? u" "_s : QString()) + where(f.otherFileName, f.otherLine, language);
        if (!same && f.otherValue.isEmpty())
            return zh ? u"键 %1 在%2再次设置为空值（游戏读取那一行）"_s.arg(f.key, at)
                      : u"key %1 is set again on %2, to nothing (the game reads that line)"_s.arg(f.key, at);
        if (zh)
            return same ? u"键 %1 在%2以相同的值再次设置（游戏读取那一行）"_s.arg(f.key, at)
                        : u"键 %1 在%2再次设置为 %3（游戏读取那一行）"_s.arg(f.key, at, f.otherValue);
        return same ? u"key %1 is set again on %2, to the same value (the game reads that line)"_s.arg(f.key, at)
                    : u"key %1 is set again on %2, to %3 (the game reads that line)"_s.arg(f.key, at, f.otherValue);
    }
    case FindingKind::MissingList:
        return zh
            ? u"文件中没有 [%1] 节：%2 处引用的%3无法核对"_s.arg(f.name).arg(f.count).arg(
                  kindName(table, f.expected, language))
            : u"the file has no [%1] section: %2 names of the kind %3 cannot be checked"_s.arg(f.name).arg(f.count).arg(
                  kindName(table, f.expected, language));
    case FindingKind::MissingInclude:
        if (f.severity == Severity::Error)
            return zh ? u"找不到包含的文件 %1：Phobos 读到这里就停止"_s.arg(f.name)
                      : u"the included file %1 does not exist: Phobos stops reading here"_s.arg(f.name);
        return zh ? u"找不到包含的文件 %1：Ares 跳过它"_s.arg(f.name)
                  : u"the included file %1 does not exist: Ares skips it"_s.arg(f.name);
    case FindingKind::IncludedTwice:
        return zh ? u"文件 %1 已经包含过，游戏只读一次"_s.arg(f.name)
                  : u"%1 is included already: the game reads it once"_s.arg(f.name);
    case FindingKind::MissingParent:
        return zh ? u"父节 [%1] 不存在（或在这之后才出现）"_s.arg(f.name)
                  : u"the parent [%1] is no section (not at this point, at least)"_s.arg(f.name);
    case FindingKind::CutLine:
        return zh ? u"这一行超过游戏读取的 %1 个字节，游戏截断了它的值"_s.arg(GameLineBytes)
                  : u"the line is longer than the %1 bytes the game reads: it cuts the value"_s.arg(GameLineBytes);
    case FindingKind::NoArt:
        return zh ? u"图像文件中没有 [%1] 节：游戏中的%2“%3”没有图像（游戏可能出错退出）"_s.arg(
                        f.name, kindName(table, f.expected, language), f.section)
                  : u"the art file has no section [%1]: the %2 \"%3\" has no picture (the game may stop)"_s.arg(
                        f.name, kindName(table, f.expected, language), f.section);
    case FindingKind::ArtCapitals:
        return zh
            ? u"图像文件中没有 [%1] 节：只有大小写不同的 [%2]，游戏找不到它"_s.arg(f.name, f.written)
            : u"the art file has no section [%1]: only [%2], in other capitals, which the game does not find"_s.arg(
                  f.name, f.written);
    case FindingKind::ArtImageIgnored:
        return zh ? u"游戏不读步兵、载具和飞行器图像节中的 Image=（“%1”的图像由配置文件中的 Image= 决定）"_s.arg(f.name)
                  : u"the game ignores Image= in the art of infantry, vehicles and aircraft (the rules file's Image= "
                    "of \"%1\" names its picture)"_s.arg(f.name);
    case FindingKind::MissingLabel:
        return zh ? u"字符串表中没有标签“%1”：游戏中显示为“MISSING:%1”"_s.arg(f.name)
                  : u"no string table holds the label \"%1\": the game shows \"MISSING:%1\""_s.arg(f.name);
    }
    return {};
}

} // namespace

bool checksNames(const ReferenceModel& model)
{
    for (const TargetKind& kind : model.table().kinds())
        for (const QString& list : kind.lists)
            if (kind.sectioned && model.findSection(list) >= 0)
                return true;
    return false;
}

bool isTiberianSun(const ReferenceModel& model)
{
    // Tiberian Sun lists its houses in [Houses]; this game in [Countries].
    const int houses = model.findSection(u"Houses");
    return houses >= 0 && model.findSection(u"Countries") < 0 && !model.reading().listLines(houses).empty();
}

CheckReport checkRules(const ReferenceModel& model)
{
    return Checker(model).run();
}

std::vector<Finding> checkReferences(const ReferenceModel& model)
{
    return checkRules(model).findings;
}

QString findingMessage(const Finding& f, const ReferenceTable& table, MessageLanguage language)
{
    return message(f, table, language, true);
}

QString findingSummary(const Finding& f, const ReferenceTable& table, MessageLanguage language)
{
    return message(f, table, language, false);
}

QString findingKindName(FindingKind kind)
{
    switch (kind) {
    case FindingKind::Dangling: return u"dangling"_s;
    case FindingKind::Capitals: return u"capitals"_s;
    case FindingKind::NoSection: return u"no-section"_s;
    case FindingKind::RegisteredTwice: return u"registered-twice"_s;
    case FindingKind::DuplicateKey: return u"duplicate-key"_s;
    case FindingKind::MissingList: return u"missing-list"_s;
    case FindingKind::MissingInclude: return u"missing-include"_s;
    case FindingKind::IncludedTwice: return u"included-twice"_s;
    case FindingKind::MissingParent: return u"missing-parent"_s;
    case FindingKind::CutLine: return u"cut-line"_s;
    case FindingKind::NoArt: return u"no-art"_s;
    case FindingKind::ArtCapitals: return u"art-capitals"_s;
    case FindingKind::ArtImageIgnored: return u"art-image-ignored"_s;
    case FindingKind::MissingLabel: return u"missing-label"_s;
    }
    return {};
}

QString severityName(Severity severity, MessageLanguage language)
{
    const bool zh = language == MessageLanguage::Chinese;
    switch (severity) {
    case Severity::Error: return zh ? u"错误"_s : u"error"_s;
    case Severity::Warning: return zh ? u"警告"_s : u"warning"_s;
    case Severity::Hint: return zh ? u"提示"_s : u"hint"_s;
    }
    return {};
}

std::optional<Severity> severityNamed(QStringView name)
{
    for (Severity severity : {Severity::Error, Severity::Warning, Severity::Hint})
        if (name == severityName(severity, MessageLanguage::English))
            return severity;
    return std::nullopt;
}

QString readFileName(const RulesReading& reading, int file)
{
    if (file <= 0 || file >= int(reading.files().size()))
        return {};
    const ReadFile& read = reading.files()[std::size_t(file)];
    const QString mainPath = reading.files().front().path;
    if (mainPath.isEmpty())
        return read.named;
    return QDir(QFileInfo(mainPath).absolutePath()).relativeFilePath(read.path);
}

} // namespace zerabel::rules
