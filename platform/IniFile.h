#pragma once
// INI files with the semantics of the Windows profile functions, which the program's
// option, language and definition files were written for:
//  - section and key names are case-insensitive; the first section of a name, and the
//    first key of a name in it, win;
//  - values are kept verbatim (';' and '\' are ordinary characters, nothing is escaped);
//    blanks around names and values are dropped, and one pair of matching quotes around
//    a value is removed, as the profile functions do; a writer puts a value that would
//    not read back so (one with a blank at either end, or with quotes at both ends) in
//    double quotes, so that every value written reads back as it was;
//  - lines beginning with ';' are comments;
//  - a missing, unreadable or binary file reads as empty; it is only written when a
//    writer changes something, and then only the lines the writer changes are new: every
//    other byte of the file stays as it was (a line's bytes are decoded for reading, never
//    re-encoded), whatever the code page or the line ends;
//  - a file larger than kMaxFileBytes is none of the program's (they are a few KiB: a
//    damaged file, or another one under the name): it reads as empty without being read,
//    and no writer replaces it; nor does a writer make one: a write that would take the
//    file past kMaxFileBytes is refused;
//  - a file a writer creates is readable by its owner alone (options hold a login);
//  - each write goes to the file at once (replacing it atomically), so several readers
//    and writers of one file in one process see each other's changes;
//  - text is decoded from the file's code page and written back in it; a write of a letter
//    the code page has no byte for is refused (it would read back as '?').
// A refused write answers false with its reason in errorString() and leaves the file as it
// was: a write either reads back as written or is not made.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace plat {

class IniFile {
public:
    // codePage: the file's code page ("CP1251" ...). Empty: UTF-8 when the file is valid
    // UTF-8 (or missing), else the legacy code page (see CodePage.h).
    explicit IniFile(const QString &path, const QByteArray &codePage = {});

    static constexpr qint64 kMaxFileBytes = 1024 * 1024;
    // The file is larger than kMaxFileBytes: it reads as empty and writers answer false,
    // with errorString() saying so (Refusal::TooLarge).
    bool tooLarge() const;

    // The writes a writer refuses, with the file left as it was.
    enum class Refusal {
        TooLarge,        // the file is larger than kMaxFileBytes and was not read
        WouldBeTooLarge, // the file would grow past kMaxFileBytes, and then read as empty
        NotInCodePage,   // letters the file's code page has no byte for
    };
    // The reason a writer gives (errorString) for a refusal; for NotInCodePage, codePage is
    // the file's code page and letters the letters it lacks. The program puts in one that
    // follows its language; the default is English.
    using RefusalReason = QString (*)(Refusal refusal, const QString &codePage, const QString &letters);
    static void setRefusalReason(RefusalReason reason);
    static QString refusalReason(Refusal refusal, const QString &codePage = {}, const QString &letters = {});

    const QString &path() const { return path_; }
    QByteArray codePage() const;
    // Decodes the file in another code page (as the constructor's argument), from the bytes
    // already read: for a file that names its own code page inside it.
    void setCodePage(const QByteArray &codePage);

    // Every read looks at the file first and reads it again when it has changed. A reader of
    // many values in one pass (definition files) freezes the object: from then on reads see
    // the file as it was at the first read after freezing, without looking at the disk again
    // (a write still starts from the file on disk).
    void freeze() const { frozen_ = true; }

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    // Decimal or hexadecimal ("0x1F", "$1F") integer; anything else gives def.
    int readInteger(const QString &section, const QString &key, int def) const;
    // "0" is false, any other integer true; anything else gives def.
    bool readBool(const QString &section, const QString &key, bool def) const;

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList readSections() const;
    QStringList readSection(const QString &section) const; // key names in file order
    QList<QPair<QString, QString>> readSectionValues(const QString &section) const;

    // Writers answer false when the file could not be written or the write is refused
    // (errorString says why); the file then keeps its old text, and so do the reads that
    // follow.
    // A line break (LF or CR LF) or a NUL in a value becomes a blank: an entry is one line of
    // text. A key whose line already reads as the value keeps its line as it is.
    bool writeString(const QString &section, const QString &key, const QString &value);
    // Writes several keys of one section with one rewrite of the file.
    bool writeStrings(const QString &section, const QList<QPair<QString, QString>> &values);
    static QString oneLine(const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    bool deleteKey(const QString &section, const QString &key);
    bool eraseSection(const QString &section);
    // Writes the file again in another code page (empty: UTF-8), every text as it reads now;
    // refused when a letter of the file is not in the new code page (held, when a letter of a
    // line that the held writes do not replace is not). Later reads and writes use the new
    // code page.
    bool recode(const QByteArray &codePage);

    // A caller that writes several sections, or recodes and writes, replaces the file once:
    // after hold() the writers change the text in memory only (reads see it), and commit()
    // writes all of it, or, when one of them was refused or the file cannot be written,
    // nothing (false, errorString saying why). A held writer answers false at once for a
    // refusal it sees; the writes after it are not made either.
    void hold();
    bool commit();
    QString errorString() const { return error_; }

private:
    struct Key {
        QString name;
        QString value;
        int line;
    };
    struct Section {
        QString name;
        int headerLine; // -1: lines before the first section header
        int lastLine;   // last non-blank line that belongs to the section
        QList<Key> keys;
    };

    void refresh() const;
    bool startWrite();              // reads the file again unless changes are held; false: the held writes were refused
    bool finishWrite(bool changed); // saves, holds or refuses what the writer changed
    void refuse(const QString &why);
    QByteArray encodeLine(const QString &text); // notes letters the code page lacks
    void noteMissingLetters(const QString &text);
    void load() const;
    void decodeLines() const; // lines_ and the sections from raw_, in the code page asked for
    void parse() const;
    bool save();
    // Line editing: the decoded text and the file's bytes of a line change together.
    void setLine(int index, const QString &text);
    void insertLine(int index, const QString &text);
    void removeLine(int index);
    const Section *findSection(const QString &name) const;
    const Key *findKey(const Section *s, const QString &name) const;

    QString path_;
    mutable QString error_; // why the last write failed
    QByteArray requestedCodePage_;
    mutable QByteArray codePage_;
    mutable QByteArray eol_ = "\n";
    mutable QStringList lines_;        // decoded, without line ends (and without the BOM)
    mutable QList<QByteArray> raw_;    // the bytes of each line as in the file, line end included
    mutable QList<Section> sections_;
    mutable QHash<QString, int> sectionIndex_; // case-folded name -> first section of it
    mutable bool loaded_ = false;
    mutable bool frozen_ = false;
    mutable bool tooLarge_ = false;
    bool held_ = false;          // hold() .. commit()
    bool pending_ = false;       // lines changed in memory and not yet written
    bool spoiled_ = false;       // a held write was refused: commit writes nothing
    bool recoded_ = false;       // the pending lines are in another code page than the one asked for
    QString missingLetters_;     // letters of the lines written that the code page lacks
    // What the file was when it was read: a change of any of these reads it again.
    struct Stamp {
        bool exists = false;
        qint64 size = -1, mtimeNs = 0, ctimeNs = 0;
        quint64 inode = 0, device = 0;
        bool operator==(const Stamp &) const = default;
    };
    static Stamp stampOf(const QString &path);
    mutable Stamp stamp_;
};

} // namespace plat
