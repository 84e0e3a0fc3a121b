#include "reading.h"

#include "bytes.h"
#include "encoding.h"
#include "inidocument.h"
#include "platform.h"
#include "reading_scan.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace zerabel::rules {

namespace {

bool hasByteOrderMark(QByteArrayView bytes)
{
    return bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0;
}

// What an empty reading shares.
template <class T> const std::shared_ptr<const T>& nothing()
{
    static const std::shared_ptr<const T> empty = std::make_shared<const T>();
    return empty;
}

} // namespace

QByteArray ReadFile::lineBreak() const
{
    if (lfLines > crlfLines && lfLines >= crLines)
        return "\n";
    if (crLines > crlfLines && crLines > lfLines)
        return "\r";
    return "\r\n";
}

RulesReading::RulesReading()
    : text_(nothing<Text>())
    , changed_(nothing<Text>())
    , keys_(nothing<Keys>())
    , shape_(nothing<Structure>())
{
    refresh();
}

RulesReading::~RulesReading() = default;
RulesReading::RulesReading(const RulesReading&) = default;
RulesReading::RulesReading(RulesReading&&) noexcept = default;
RulesReading& RulesReading::operator=(const RulesReading&) = default;
RulesReading& RulesReading::operator=(RulesReading&&) noexcept = default;

RulesReading RulesReading::read(const QString& path, const QByteArray& bytes, Engine engine,
                                const IncludeSource& source)
{
    RulesReading reading;
    reading.engine_ = engine;
    ReadFile main;
    main.path = path;
    main.bytes = bytes;
    reading.files_.push_back(std::move(main));
    const QString folder = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
    Reader(reading).read(folder, source);
    return reading;
}

RulesReading RulesReading::ofBytes(const QByteArray& bytes, Engine engine)
{
    return read(QString(), bytes, engine, {});
}

RulesReading::Lines RulesReading::lines() const
{
    return Lines(this, 0, int(entries_.size()));
}

void RulesReading::refresh()
{
    keyText_ = keys_->text.data;
    keyNames_ = keys_->names.data();
    values_ = text_->data;
    valuesSize_ = text_->size;
    changedValues_ = changed_->data;
}

void RulesReading::widePlaces(int index, Line& line) const
{
    const WidePlaces w = shape_->wide.value(index);
    line.valueBegin = line.begin + w.valueOffset;
    line.valueEnd = line.valueBegin + w.valueSize;
    line.end = line.valueEnd + w.tail;
}

int RulesReading::replacedByOf(int index) const
{
    return shape_->replacedBy.value(index, -1);
}

RulesReading::Header RulesReading::headerAt(int index) const
{
    const HeaderEntry& h = headers_[std::size_t(index)];
    Header header;
    header.file = h.file;
    header.number = int(h.number);
    header.begin = h.begin;
    header.body = h.body;
    header.end = h.end;
    if (h.parentSize > 0)
        header.parent = shape_->names.view(h.parent, h.parentSize).toString();
    return header;
}

RulesReading::Section RulesReading::section(int index) const
{
    const SectionEntry& s = shape_->sections[std::size_t(index)];
    Section out;
    out.name = shape_->names.view(s.name, s.nameSize);
    out.headers = Headers(this, int(s.firstHeader), int(s.headerCount));
    out.lines = std::span<const int>(shape_->lines.data() + s.firstLine, s.lineCount);
    if (s.parents >= 0)
        out.parents = shape_->parents[std::size_t(s.parents)];
    return out;
}

QStringView RulesReading::sectionName(int index) const
{
    return shape_->name(index);
}

std::span<const int> RulesReading::sectionLines(int index) const
{
    const SectionEntry& s = shape_->sections[std::size_t(index)];
    return std::span<const int>(shape_->lines.data() + s.firstLine, s.lineCount);
}

RulesReading::Sections RulesReading::sections() const
{
    return Sections(this, 0, int(shape_->sections.size()));
}

int RulesReading::findSection(QStringView name) const
{
    const quint32 found = shape_->exact.find(hashName(name), [&](quint32 s) { return shape_->name(int(s)) == name; });
    return found == IdTable::None ? -1 : int(found);
}

int RulesReading::findSectionIgnoringCase(QStringView name) const
{
    const int exact = findSection(name);
    const quint32 found = shape_->folded.find(
        hashFolded(name), [&](quint32 s) { return shape_->name(int(s)).compare(name, Qt::CaseInsensitive) == 0; });
    const int any = found == IdTable::None ? -1 : int(found);
    if (any < 0 || any != exact)
        return any;
    // The first match is the exact one: look for another.
    for (int s = 0; s < int(shape_->sections.size()); ++s)
        if (s != exact && shape_->name(s).compare(name, Qt::CaseInsensitive) == 0)
            return s;
    return -1;
}

qint64 RulesReading::keyId(QStringView key) const
{
    const quint32 id = keys_->find(key);
    return id == IdTable::None ? -1 : qint64(id);
}

int RulesReading::slotOf(int section, quint32 key) const
{
    return Reader::slotIn(*shape_, section, key);
}

int RulesReading::ownLineOf(int section, quint32 key) const
{
    return Reader::ownLine(*shape_, section, key);
}

int RulesReading::ownLine(int section, QStringView key) const
{
    if (section < 0 || section >= int(shape_->sections.size()))
        return -1;
    const qint64 id = keyId(key);
    return id < 0 ? -1 : ownLineOf(section, quint32(id));
}

std::optional<RulesReading::Value> RulesReading::find(int section, QStringView key) const
{
    if (section < 0 || section >= int(shape_->sections.size()))
        return std::nullopt;
    return findKey(section, key, keyId(key));
}

std::optional<RulesReading::Value> RulesReading::findKey(int section, QStringView, qint64 id) const
{
    if (id < 0)
        return std::nullopt;
    const auto key = quint32(id);
    const bool hasParents = shape_->sections[std::size_t(section)].parents >= 0 &&
        !shape_->parents[std::size_t(shape_->sections[std::size_t(section)].parents)].isEmpty();
    const int own = ownLineOf(section, key);
    if (own >= 0 && (entry(own).valueLength > 0 || !hasParents))
        return Value{own, section, entry(own).section};
    if (hasParents) {
        std::vector<int> visiting{section};
        if (auto found = inherited(section, key, section, visiting))
            return found;
    }
    if (own >= 0)
        return Value{own, section, entry(own).section};
    return std::nullopt;
}

std::optional<RulesReading::Value> RulesReading::find(QStringView section, QStringView key) const
{
    return find(findSection(section), key);
}

std::optional<RulesReading::Value> RulesReading::inherited(int section, quint32 key, int asked,
                                                           std::vector<int>& visiting) const
{
    const qint32 parents = shape_->sections[std::size_t(section)].parents;
    if (parents < 0)
        return std::nullopt;
    for (const QString& name : shape_->parents[std::size_t(parents)]) {
        const int parent = findSection(name);
        if (parent < 0 || std::find(visiting.begin(), visiting.end(), parent) != visiting.end())
            continue;
        visiting.push_back(parent);
        const int own = ownLineOf(parent, key);
        if (own >= 0 && entry(own).valueLength > 0)
            return Value{own, asked, entry(own).section};
        if (auto found = inherited(parent, key, asked, visiting))
            return found;
    }
    return std::nullopt;
}

QString RulesReading::value(QStringView section, QStringView key) const
{
    return valueView(section, key).toString();
}

QStringView RulesReading::valueView(QStringView section, QStringView key) const
{
    const auto found = find(section, key);
    return found ? valueOf(entry(found->line)) : QStringView();
}

std::vector<RulesReading::Key> RulesReading::keys(int section) const
{
    std::vector<Key> out;
    if (section < 0 || section >= int(shape_->sections.size()))
        return out;
    const Structure& shape = *shape_;
    QSet<quint32> seen;
    const SectionEntry& own = shape.sections[std::size_t(section)];
    for (quint32 i = own.firstSlot; i < own.firstSlot + own.slotCount; ++i) {
        const int line = int(shape.slotLines[i] & ~Structure::Copied);
        const Entry& e = entry(line);
        if (e.flags & Entry::Appended) {
            out.push_back(Key{keyOf(e), Value{line, section, e.section}});
            continue;
        }
        seen.insert(e.key);
        out.push_back(Key{keyOf(e), *findKey(section, {}, e.key)});
    }
    // With Phobos, the keys only the parents have, parent by parent, depth-first.
    std::vector<int> visiting{section};
    std::function<void(int)> walk = [&](int s) {
        const qint32 parents = shape.sections[std::size_t(s)].parents;
        if (parents < 0)
            return;
        for (const QString& name : shape.parents[std::size_t(parents)]) {
            const int parent = findSection(name);
            if (parent < 0 || std::find(visiting.begin(), visiting.end(), parent) != visiting.end())
                continue;
            visiting.push_back(parent);
            const SectionEntry& p = shape.sections[std::size_t(parent)];
            for (quint32 i = p.firstSlot; i < p.firstSlot + p.slotCount; ++i) {
                const Entry& e = entry(int(shape.slotLines[i] & ~Structure::Copied));
                if ((e.flags & Entry::Appended) || seen.contains(e.key))
                    continue;
                if (auto found = findKey(section, {}, e.key)) {
                    seen.insert(e.key);
                    out.push_back(Key{keyOf(e), *found});
                }
            }
            walk(parent);
        }
    };
    walk(section);
    return out;
}

std::vector<int> RulesReading::listLines(int section) const
{
    std::vector<int> out;
    if (section < 0 || section >= int(shape_->sections.size()))
        return out;
    const SectionEntry& s = shape_->sections[std::size_t(section)];
    out.reserve(s.slotCount);
    for (quint32 i = s.firstSlot; i < s.firstSlot + s.slotCount; ++i)
        out.push_back(int(shape_->slotLines[i] & ~Structure::Copied));
    return out;
}

QStringList RulesReading::listValues(QStringView section) const
{
    QStringList out;
    for (int line : listLines(findSection(section)))
        out << valueOf(entry(line)).toString();
    return out;
}

QString RulesReading::lineText(int file, qsizetype begin, qsizetype end) const
{
    const ReadFile& f = files_[std::size_t(file)];
    end = std::min(end, begin + GameLineBytes);
    return decodeAs(QByteArrayView(f.bytes).sliced(begin, end - begin), f.encoding);
}

std::optional<QString> RulesReading::comment(int lineIndex) const
{
    const Line l = line(lineIndex);
    const ReadFile& f = files_[std::size_t(l.file)];
    const QByteArrayView full = QByteArrayView(f.bytes).sliced(l.begin, l.end - l.begin);
    const qsizetype semicolon = full.indexOf(';');
    if (semicolon < 0)
        return std::nullopt;
    return decodeAs(trimmedBlanks(full.sliced(semicolon + 1)), f.encoding);
}

QString findIncludeFile(const QString& folder, const QString& named)
{
    QString name = named;
    name.replace(u'\\', u'/');
    const QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    QString path = folder;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const QString exact = path + u'/' + part;
        if (QFileInfo::exists(exact)) {
            path = exact;
            continue;
        }
        // Windows finds names without regard to letter case; so does the game.
        const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        QString match;
        for (const QString& entry : entries)
            if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                match = entry;
                break;
            }
        if (match.isEmpty()) {
            // No such file: the path as named from here on.
            return QDir::cleanPath(path + u'/' + parts.mid(i).join(u'/'));
        }
        path += u'/' + match;
    }
    return QDir::cleanPath(path);
}

IncludeSource diskIncludes()
{
    return [](const QString& path) -> std::optional<QByteArray> {
        if (!platform::fileIdentity(path).exists)
            return std::nullopt;
        return platform::readWholeFile(path);
    };
}

EngineMarks engineMarks(QByteArrayView bytes)
{
    // Each mark is rare: its places are searched for, and each counts where
    // it stands as the game reads it: at the start of a line (blanks before
    // it aside), within the bytes the game reads of the line.
    EngineMarks marks;
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    const std::string_view all(data, std::size_t(size));
    const qsizetype first = hasByteOrderMark(bytes) ? 3 : 0;
    // The first byte of the line \a at stands on.
    auto lineBegin = [&](qsizetype at) {
        while (at > first && data[at - 1] != '\n' && data[at - 1] != '\r')
            --at;
        return at;
    };
    // The first byte of the line's text, blanks before it aside.
    auto textBegin = [&](qsizetype begin) {
        while (begin < size && isBlank(data[begin]))
            ++begin;
        return begin;
    };
    // The line from \a at when its text starts there, within what the game reads.
    auto startingAt = [&](qsizetype at) -> QByteArrayView {
        const qsizetype begin = lineBegin(at);
        if (at - begin >= GameLineBytes || textBegin(begin) != at)
            return {};
        return QByteArrayView(data + at, lineEndFrom(data, size, at) - at);
    };
    auto each = [&](std::string_view mark, auto&& counts) {
        for (std::size_t at = all.find(mark, std::size_t(first)); at != std::string_view::npos;
             at = all.find(mark, at + 1))
            if (counts(qsizetype(at)))
                return true;
        return false;
    };
    const auto equalsFollows = [](QByteArrayView rest) { return trimmedBlanks(rest).startsWith('='); };
    marks.phobosInclude = each("[$Include]", [&](qsizetype at) { return !startingAt(at).isEmpty(); });
    marks.aresInclude = each("[#include]", [&](qsizetype at) { return !startingAt(at).isEmpty(); });
    // "[A]:[B]": a header line whose first "]" is followed by ":[".
    marks.aresHeaders = each("]:[", [&](qsizetype at) {
        const qsizetype begin = lineBegin(at);
        const qsizetype text = textBegin(begin);
        if (at - begin >= GameLineBytes || text >= at || data[text] != '[')
            return false;
        return std::memchr(data + text, ']', std::size_t(at - text)) == nullptr;
    });
    marks.phobosInherits = each("$Inherits", [&](qsizetype at) {
        const QByteArrayView line = startingAt(at);
        return !line.isEmpty() && equalsFollows(line.sliced(9));
    });
    marks.aresAppend = each("+", [&](qsizetype at) {
        const QByteArrayView line = startingAt(at);
        return !line.isEmpty() && equalsFollows(line.sliced(1));
    });
    return marks;
}

Engine detectEngine(const EngineMarks& marks, const QString& gameFolder)
{
    if (marks.phobosInclude || marks.phobosInherits)
        return Engine::Phobos;
    auto lies = [&](const char* name) {
        if (gameFolder.isEmpty())
            return false;
        const QString path = findIncludeFile(gameFolder, QString::fromLatin1(name));
        return QFileInfo(path).isFile();
    };
    if (lies("Phobos.dll"))
        return Engine::Phobos;
    if (marks.aresInclude || marks.aresHeaders || marks.aresAppend || lies("Ares.dll"))
        return Engine::Ares;
    return Engine::Game;
}

} // namespace zerabel::rules
