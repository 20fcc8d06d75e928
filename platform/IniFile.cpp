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

QString englishRefusalReason(IniFile::Refusal refusal, const QString &codePage, const QString &letters)
{
    switch (refusal) {
    case IniFile::Refusal::TooLarge:
        return QStringLiteral("the file is larger than %1 KB and was not read").arg(IniFile::kMaxFileBytes / 1024);
    case IniFile::Refusal::WouldBeTooLarge:
        return QStringLiteral("the file would be larger than %1 KB, which is more than is read")
            .arg(IniFile::kMaxFileBytes / 1024);
    case IniFile::Refusal::NotInCodePage:
        return QStringLiteral("the file's code page %1 has no letter for %2").arg(codePage, letters);
    }
    return {};
}

IniFile::RefusalReason refusalReasonText = englishRefusalReason;

const QByteArray kBom("\xEF\xBB\xBF");

// The line end of a line's bytes (none for a last line without one).
QByteArray lineEndOf(const QByteArray &raw)
{
    if (!raw.endsWith('\n'))
        return {};
    return raw.endsWith("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
}

} // namespace

void IniFile::setRefusalReason(RefusalReason reason)
{
    refusalReasonText = reason ? reason : englishRefusalReason;
}

QString IniFile::refusalReason(Refusal refusal, const QString &codePage, const QString &letters)
{
    return refusalReasonText(refusal, codePage, letters);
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
    // Lines changed and held in memory are what the reads see until they are written.
    if ((frozen_ || pending_) && loaded_)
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

bool IniFile::save()
{
    pending_ = false;
    error_.clear();
    QByteArray bytes;
    for (const QByteArray &line : raw_)
        bytes += line;
    if (recoded_) {
        // Every line in the new code page reads back as its text (a line the writes replaced
        // was checked as it was written).
        missingLetters_.clear();
        for (qsizetype i = 0; i < raw_.size(); ++i) {
            QByteArray line = raw_[i];
            line.chop(lineEndOf(line).size());
            if (i == 0 && line.startsWith(kBom))
                line.remove(0, kBom.size());
            if (decode(line, codePage_) != lines_[i])
                noteMissingLetters(lines_[i]);
        }
        if (!missingLetters_.isEmpty()) {
            refuse(refusalReason(Refusal::NotInCodePage, QString::fromLatin1(codePage_), missingLetters_));
            return false;
        }
    }
    if (bytes.size() > kMaxFileBytes) {
        // The file would read as empty: every value in it lost.
        refuse(refusalReason(Refusal::WouldBeTooLarge));
        return false;
    }
    // A new file may hold a login: the owner's alone (an existing one keeps its own).
    if (!writeFileAtomically(path_, bytes, &error_, kOwnerOnly)) {
        refuse(error_); // the file kept its old text: the next read sees that again
        return false;
    }
    if (recoded_)
        requestedCodePage_ = codePage_;
    recoded_ = false;
    stamp_ = stampOf(path_);
    return true;
}

void IniFile::refuse(const QString &why)
{
    error_ = why;
    // What was changed in memory goes: the next read sees the file as it is.
    pending_ = false;
    recoded_ = false;
    loaded_ = false;
    spoiled_ = held_;
}

bool IniFile::startWrite()
{
    if (spoiled_)
        return false; // errorString still says why
    // Always start from what is on disk, so that no other writer's change is lost; held
    // changes go on from the text in memory.
    if (!pending_) {
        loaded_ = false;
        refresh();
    }
    missingLetters_.clear();
    return true;
}

bool IniFile::finishWrite(bool changed)
{
    if (changed && tooLarge_) {
        refuse(refusalReason(Refusal::TooLarge)); // nothing of the file was read: writing would replace it
        return false;
    }
    if (!missingLetters_.isEmpty()) {
        refuse(refusalReason(Refusal::NotInCodePage, QString::fromLatin1(codePage_), missingLetters_));
        return false;
    }
    pending_ = pending_ || changed;
    if (held_ || !pending_)
        return true;
    return save();
}

QByteArray IniFile::encodeLine(const QString &text)
{
    const QByteArray bytes = encode(text, codePage_);
    if (decode(bytes, codePage_) != text)
        noteMissingLetters(text);
    return bytes;
}

void IniFile::noteMissingLetters(const QString &text)
{
    // The letters that would not read back, each named once.
    QString missing;
    for (const char32_t c : text.toUcs4()) {
        const QString letter = QString::fromUcs4(&c, 1);
        if (decode(encode(letter, codePage_), codePage_) != letter && !missing.contains(letter))
            missing += letter;
    }
    if (missing.isEmpty())
        missing = QChar(QChar::ReplacementCharacter); // a broken surrogate, a sequence the code page cannot keep
    for (const QChar c : std::as_const(missing)) {
        if (!missingLetters_.contains(c))
            missingLetters_ += c;
    }
}

void IniFile::hold()
{
    held_ = true;
}

bool IniFile::commit()
{
    held_ = false;
    if (spoiled_) {
        spoiled_ = false;
        return false;
    }
    error_.clear();
    return !pending_ || save();
}

void IniFile::setLine(int index, const QString &text)
{
    QByteArray &raw = raw_[index];
    const QByteArray end = lineEndOf(raw);
    const bool bom = index == 0 && raw.startsWith(kBom);
    raw = (bom ? kBom : QByteArray()) + encodeLine(text) + end;
    lines_[index] = text;
}

void IniFile::insertLine(int index, const QString &text)
{
    // The line before gets the line end it may lack (the file's last line).
    if (index > 0 && !raw_[index - 1].endsWith('\n'))
        raw_[index - 1] += raw_[index - 1].endsWith('\r') ? QByteArray("\n") : eol_; // half a CR LF
    raw_.insert(index, encodeLine(text) + eol_);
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
    if (!startWrite())
        return false;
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
    return finishWrite(changed);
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
    if (!startWrite())
        return false;
    const Key *k = findKey(findSection(section), key);
    if (k) {
        removeLine(k->line);
        parse();
    }
    return finishWrite(k != nullptr);
}

bool IniFile::eraseSection(const QString &section)
{
    if (!startWrite())
        return false;
    const Section *s = findSection(section);
    if (s) {
        for (int i = s->lastLine; i >= s->headerLine; --i)
            removeLine(i);
        parse();
    }
    return finishWrite(s != nullptr);
}

bool IniFile::recode(const QByteArray &codePage)
{
    if (!startWrite())
        return false;
    const QByteArray to = codePage.isEmpty() ? QByteArray("UTF-8") : codePage;
    if (to == codePage_)
        return finishWrite(false);
    codePage_ = to;
    bool changed = false;
    for (qsizetype i = 0; i < raw_.size(); ++i) {
        // A BOM marks UTF-8 alone.
        const bool bom = i == 0 && raw_[i].startsWith(kBom) && to == "UTF-8";
        // Letters the new code page lacks are found when the file is written: a held write
        // may replace their line yet.
        const QByteArray bytes = (bom ? kBom : QByteArray()) + encode(lines_[i], to) + lineEndOf(raw_[i]);
        if (bytes != raw_[i]) {
            raw_[i] = bytes;
            changed = true;
        }
    }
    if (changed)
        recoded_ = true;
    else
        requestedCodePage_ = to; // the bytes read the same in the new code page
    return finishWrite(changed);
}

} // namespace plat
