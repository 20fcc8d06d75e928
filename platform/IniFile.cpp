#include "platform/IniFile.h"

#include "platform/CodePage.h"
#include "platform/Folders.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

namespace plat {
namespace {

// Printable ASCII, tabs and line ends: what a plain settings file is made of.
bool plainAsciiByte(char c)
{
    return (c >= 0x20 && c <= 0x7E) || (c >= 0x09 && c <= 0x0D);
}

// Whether every line of plain ASCII reads the same in codePage as in ISO-8859-1: each such
// byte one character of its own number (not so in UTF-16, EBCDIC, a Shift-JIS that reads a
// backslash as a yen sign, or UTF-7 with its '+').
bool keepsPlainAscii(const QByteArray &codePage)
{
    static const QByteArray sample = [] {
        QByteArray bytes("\t\n\r");
        for (char c = 0x20; c <= 0x7E; ++c)
            bytes += c;
        return bytes;
    }();
    return plat::decode(sample, codePage) == QString::fromLatin1(sample);
}

QString unquote(const QString &v)
{
    if (v.size() >= 2) {
        QChar a = v.front();
        QChar b = v.back();
        if ((a == u'"' || a == u'\'') && a == b)
            return v.mid(1, v.size() - 2);
    }
    return v;
}

// The text after the equals sign that reads back as value: the reader drops the blanks
// around a value and one pair of matching quotes, so a value that would lose either (a
// leading or trailing blank, or quotes at both ends) is written in double quotes.
QString asWritten(const QString &value)
{
    if (unquote(value.trimmed()) == value)
        return value;
    return u'"' + value + u'"';
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString englishTooLargeReason()
{
    return QStringLiteral("the file is larger than %1 KB and was not read").arg(IniFile::kMaxFileBytes / 1024);
}

IniFile::TooLargeReason tooLargeReasonText = englishTooLargeReason;

} // namespace

void IniFile::setTooLargeReason(TooLargeReason reason)
{
    tooLargeReasonText = reason ? reason : englishTooLargeReason;
}

QString IniFile::tooLargeReason()
{
    return tooLargeReasonText();
}

IniFile::IniFile(const QString &path, const QByteArray &codePage)
    : path_(path), requestedCodePage_(codePage)
{
}

bool IniFile::tooLarge() const
{
    refresh();
    return tooLarge_;
}

QByteArray IniFile::codePage() const
{
    refresh();
    return codePage_;
}

IniFile::Stamp IniFile::stampOf(const QString &path)
{
    // One stat call: readers call this before every read (definition files read a thousand
    // values at start-up).
    Stamp st;
    struct stat sb {};
    if (::stat(QFile::encodeName(path).constData(), &sb) != 0)
        return st;
    st.exists = true;
    st.size = qint64(sb.st_size);
    st.mtimeNs = qint64(sb.st_mtim.tv_sec) * 1000000000 + sb.st_mtim.tv_nsec;
    st.ctimeNs = qint64(sb.st_ctim.tv_sec) * 1000000000 + sb.st_ctim.tv_nsec;
    st.inode = quint64(sb.st_ino);
    st.device = quint64(sb.st_dev);
    return st;
}

void IniFile::refresh() const
{
    if (frozen_ && loaded_)
        return;
    const Stamp stamp = stampOf(path_);
    if (!loaded_ || stamp != stamp_) {
        stamp_ = stamp;
        load();
    }
}

void IniFile::load() const
{
    loaded_ = true;
    raw_.clear();
    eol_ = "\n";
    QByteArray raw;
    QFile f(path_);
    if (f.open(QIODevice::ReadOnly))
        raw = f.read(kMaxFileBytes + 1); // never more, whatever the file grew to
    tooLarge_ = raw.size() > kMaxFileBytes;
    if (tooLarge_)
        raw.clear();
    if (raw.contains("\r\n"))
        eol_ = "\r\n";
    // Each line keeps its bytes (line end included); only its text is decoded.
    qsizetype from = 0;
    while (from < raw.size()) {
        qsizetype nl = raw.indexOf('\n', from);
        const qsizetype end = nl < 0 ? raw.size() : nl + 1;
        raw_.append(raw.mid(from, end - from));
        from = end;
    }
    decodeLines();
}

void IniFile::setCodePage(const QByteArray &codePage)
{
    requestedCodePage_ = codePage;
    if (!loaded_)
        return;
    // Lines of plain ASCII read the same in either code page: only the one they are written
    // back in changes.
    const bool plain = std::all_of(raw_.cbegin(), raw_.cend(), [](const QByteArray &line) {
        return std::all_of(line.cbegin(), line.cend(), plainAsciiByte);
    });
    if (plain && !codePage.isEmpty() && keepsPlainAscii(codePage_) && keepsPlainAscii(codePage)) {
        codePage_ = codePage;
        return;
    }
    decodeLines();
}

void IniFile::decodeLines() const
{
    lines_.clear();
    const bool bom = !raw_.isEmpty() && raw_.first().startsWith("\xEF\xBB\xBF");
    if (!requestedCodePage_.isEmpty())
        codePage_ = requestedCodePage_;
    else
        codePage_ = (bom || isValidUtf8(raw_.join())) ? QByteArray("UTF-8") : legacyCodePage();
    // A NUL byte marks a binary line: nothing in it is read as settings, but it is kept as
    // it is.
    for (qsizetype i = 0; i < raw_.size(); ++i) {
        QByteArray text = raw_[i];
        if (text.endsWith('\n'))
            text.chop(1);
        if (text.endsWith('\r'))
            text.chop(1);
        if (i == 0 && bom)
            text.remove(0, 3);
        lines_.append(decode(text, codePage_));
    }
    parse();
}

void IniFile::parse() const
{
    sections_.clear();
    sectionIndex_.clear();
    Section pre{QString(), -1, -1, {}};
    sections_.append(pre);
    for (int i = 0; i < lines_.size(); ++i) {
        const QString &raw = lines_[i];
        if (raw.contains(QChar(0)))
            continue;
        QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'[')) {
            int close = line.indexOf(u']');
            QString name = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed();
            const QString folded = name.toCaseFolded();
            if (!sectionIndex_.contains(folded)) // the first section of a name wins
                sectionIndex_.insert(folded, int(sections_.size()));
            sections_.append(Section{name, i, i, {}});
            continue;
        }
        Section &cur = sections_.back();
        cur.lastLine = i;
        if (line.startsWith(u';') || cur.headerLine < 0)
            continue;
        int eq = line.indexOf(u'=');
        if (eq < 0) {
            cur.keys.append(Key{line, QString(), i});
            continue;
        }
        cur.keys.append(Key{line.left(eq).trimmed(), unquote(line.mid(eq + 1).trimmed()), i});
    }
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    const auto it = sectionIndex_.constFind(name.trimmed().toCaseFolded());
    return it == sectionIndex_.cend() ? nullptr : &sections_[*it];
}

const IniFile::Key *IniFile::findKey(const Section *s, const QString &name) const
{
    if (!s)
        return nullptr;
    for (const Key &k : s->keys) {
        if (sameName(k.name, name.trimmed()))
            return &k;
    }
    return nullptr;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    refresh();
    const Key *k = findKey(findSection(section), key);
    return k ? k->value : def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    QString v = readString(section, key, QString()).trimmed();
    if (v.isEmpty())
        return def;
    bool ok = false;
    int r;
    if (v.startsWith(u'$'))
        r = v.mid(1).toInt(&ok, 16);
    else if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        r = v.mid(2).toInt(&ok, 16);
    else
        r = v.toInt(&ok, 10);
    return ok ? r : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::sectionExists(const QString &section) const
{
    refresh();
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    refresh();
    return findKey(findSection(section), key) != nullptr;
}

QStringList IniFile::readSections() const
{
    refresh();
    QStringList out;
    for (const Section &s : sections_) {
        if (s.headerLine >= 0)
            out.append(s.name);
    }
    return out;
}

QStringList IniFile::readSection(const QString &section) const
{
    refresh();
    QStringList out;
    if (const Section *s = findSection(section)) {
        for (const Key &k : s->keys)
            out.append(k.name);
    }
    return out;
}

QList<QPair<QString, QString>> IniFile::readSectionValues(const QString &section) const
{
    refresh();
    QList<QPair<QString, QString>> out;
    if (const Section *s = findSection(section)) {
        for (const Key &k : s->keys)
            out.append({k.name, k.value});
    }
    return out;
}

bool IniFile::save() const
{
    QByteArray bytes;
    for (const QByteArray &line : raw_)
        bytes += line;
    // A new file may hold a login: the owner's alone (an existing one keeps its own).
    error_.clear();
    if (!writeFileAtomically(path_, bytes, &error_, kOwnerOnly)) {
        loaded_ = false; // the file kept its old text: the next read sees that again
        return false;
    }
    stamp_ = stampOf(path_);
    return true;
}

void IniFile::setLine(int index, const QString &text)
{
    QByteArray &raw = raw_[index];
    QByteArray end;
    if (raw.endsWith('\n'))
        end = raw.endsWith("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    const bool bom = index == 0 && raw.startsWith("\xEF\xBB\xBF");
    raw = (bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + encode(text, codePage_) + end;
    lines_[index] = text;
}

void IniFile::insertLine(int index, const QString &text)
{
    // The line before gets the line end it may lack (the file's last line).
    if (index > 0 && !raw_[index - 1].endsWith('\n'))
        raw_[index - 1] += raw_[index - 1].endsWith('\r') ? QByteArray("\n") : eol_; // half a CR LF
    raw_.insert(index, encode(text, codePage_) + eol_);
    lines_.insert(index, text);
}

void IniFile::removeLine(int index)
{
    raw_.removeAt(index);
    lines_.removeAt(index);
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    return writeStrings(section, {{key, value}});
}

QString IniFile::oneLine(const QString &value)
{
    // A CR alone ends no line of the file: a value read may hold one, and keeps it.
    QString v = value;
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(u'\n', u' ');
    v.replace(QChar(0), u' '); // a NUL would make the line one that is not read
    return v;
}

bool IniFile::writeStrings(const QString &section, const QList<QPair<QString, QString>> &values)
{
    // Always start from what is on disk, so that no other writer's change is lost.
    loaded_ = false;
    refresh();
    bool changed = false;
    for (const auto &[key, raw] : values) {
        // A line break would end the entry and make the rest of the text lines of their own.
        const QString value = oneLine(raw);
        const Section *s = findSection(section);
        const QString line = key.trimmed() + u'=' + asWritten(value);
        if (!s) {
            insertLine(int(lines_.size()), u'[' + section.trimmed() + u']');
            insertLine(int(lines_.size()), line);
        } else if (const Key *k = findKey(s, key)) {
            // A line that reads as the value already stays as it is, quotes and blanks
            // included.
            if (k->value == value)
                continue;
            setLine(k->line, k->name + u'=' + asWritten(value));
        } else {
            insertLine(s->lastLine + 1, line);
        }
        changed = true;
        parse();
    }
    if (changed && tooLarge_) {
        error_ = tooLargeReason(); // nothing of the file was read: writing would replace it
        loaded_ = false;
        return false;
    }
    return !changed || save();
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    loaded_ = false;
    refresh();
    const Key *k = findKey(findSection(section), key);
    if (!k)
        return true;
    removeLine(k->line);
    parse();
    return save();
}

bool IniFile::eraseSection(const QString &section)
{
    loaded_ = false;
    refresh();
    const Section *s = findSection(section);
    if (!s)
        return true;
    int from = s->headerLine;
    int to = s->lastLine;
    for (int i = to; i >= from; --i)
        removeLine(i);
    parse();
    return save();
}

} // namespace plat
