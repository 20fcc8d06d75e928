#include "treatment/RichText.h"

#include "platform/CodePage.h"

#include <QTextDocument>
#include <QTextEdit>

namespace treat {

namespace {

// Destinations whose text is not part of the document.
bool IsSkippedDestination(const QByteArray &word)
{
    // Compared by exact match against the whole control word, so a longer word such as "infotext"
    // does not match "info".
    static const char *const words[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "footer",
                                        "headerl", "headerr", "footerl", "footerr", "listtable", "listoverridetable",
                                        "rsidtbl", "generator", "xmlnstbl", "themedata", "colorschememapping",
                                        "latentstyles", "datastore", "object", "filetbl", "revtbl"};
    for (const char *w : words) {
        if (word == w)
            return true;
    }
    return false;
}

} // namespace

bool IsRtf(const QByteArray &bytes)
{
    // Leading whitespace is ignored, so a blob that begins with blank lines before "{\rtf" still
    // counts as RTF.
    return bytes.trimmed().startsWith("{\\rtf");
}

QString RtfToPlainText(const QByteArray &rtf)
{
    // Starts from the legacy code page, and \ansicpgN replaces it for every \'hh byte decoded
    // after that word.
    QByteArray codePage = plat::legacyCodePage();
    QString out;
    // Bytes are gathered rather than decoded one by one, so the lead and trail bytes of a
    // multibyte code page are decoded as one character.
    QByteArray pending; // \'hh bytes waiting to be decoded together
    auto flush = [&] {
        if (!pending.isEmpty()) {
            out += plat::decode(pending, codePage);
            pending.clear();
        }
    };
    struct Group {
        bool skip = false;
        int uc = 1;
    };
    QList<Group> stack{Group{}};
    int skipChars = 0; // replacement characters still to skip after \uN
    const qsizetype n = rtf.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = rtf[i];
        if (c == '{') {
            flush();
            const Group inner = stack.last();
            stack.append(inner);
            continue;
        }
        if (c == '}') {
            flush();
            // The outermost group is never popped, so a stray '}' cannot empty the stack and leave
            // stack.last() without an element.
            if (stack.size() > 1)
                stack.removeLast();
            skipChars = 0;
            continue;
        }
        Group &g = stack.last();
        if (c == '\\' && i + 1 < n) {
            const char d = rtf[i + 1];
            if (d == '\'' && i + 3 < n) {
                bool ok = false;
                const int byte = rtf.mid(i + 2, 2).toInt(&ok, 16);
                i += 3;
                if (skipChars > 0) {
                    --skipChars;
                } else if (ok && !g.skip) {
                    pending += char(byte);
                }
                continue;
            }
            if (d == '\\' || d == '{' || d == '}') {
                ++i;
                if (skipChars > 0) {
                    --skipChars;
                } else if (!g.skip) {
                    flush();
                    out += QLatin1Char(d);
                }
                continue;
            }
            // \* marks the rest of the group as an optional destination, and its text is left out.
            if (d == '*') {
                ++i;
                g.skip = true;
                continue;
            }
            if (d == '~' || d == '_' || d == '-') {
                ++i;
                if (!g.skip) {
                    flush();
                    // \~ becomes a no-break space and \_ a non-breaking hyphen, while the optional
                    // hyphen \- gives nothing.
                    if (d == '~')
                        out += QChar(0x00A0);
                    else if (d == '_')
                        out += QChar(0x2011);
                }
                continue;
            }
            if (d == '\r' || d == '\n') { // \<newline> is a paragraph
                ++i;
                if (!g.skip) {
                    flush();
                    out += u'\n';
                }
                continue;
            }
            // A control word: letters, an optional signed number, an optional blank.
            qsizetype j = i + 1;
            // A backslash followed by no letter gives an empty word, so the byte after it is read
            // again on the next pass as ordinary text.
            while (j < n && ((rtf[j] >= 'a' && rtf[j] <= 'z') || (rtf[j] >= 'A' && rtf[j] <= 'Z')))
                ++j;
            const QByteArray word = rtf.mid(i + 1, j - i - 1);
            qsizetype k = j;
            if (k < n && (rtf[k] == '-' || (rtf[k] >= '0' && rtf[k] <= '9'))) {
                ++k;
                while (k < n && rtf[k] >= '0' && rtf[k] <= '9')
                    ++k;
            }
            const QByteArray number = rtf.mid(j, k - j);
            if (k < n && rtf[k] == ' ')
                ++k;
            // The loop's ++i then lands on the first byte after the word, its number and its
            // single delimiting blank.
            i = k - 1;
            if (word.isEmpty())
                continue;
            if (IsSkippedDestination(word)) {
                g.skip = true;
                continue;
            }
            if (word == "ansicpg" && !number.isEmpty()) {
                codePage = "CP" + number;
                continue;
            }
            if (word == "uc") {
                g.uc = number.toInt();
                continue;
            }
            if (g.skip)
                continue;
            if (word == "u") {
                flush();
                int code = number.toInt();
                if (code < 0)
                    code += 65536;
                out += QChar(char16_t(code));
                skipChars = g.uc;
                continue;
            }
            if (word == "par" || word == "line" || word == "sect" || word == "page") {
                flush();
                out += u'\n';
            } else if (word == "tab") {
                flush();
                out += u'\t';
            }
            continue;
        }
        // Raw line breaks in RTF source are only formatting; paragraphs come from \par or an
        // escaped newline.
        if (c == '\r' || c == '\n')
            continue;
        if (skipChars > 0) {
            --skipChars;
            continue;
        }
        if (g.skip)
            continue;
        flush();
        out += QLatin1Char(c);
    }
    flush();
    // Trailing paragraph marks from the final \par are chopped, so the text does not end in blank
    // lines.
    while (out.endsWith(u'\n'))
        out.chop(1);
    return out;
}

void LoadRichText(QTextEdit *editor, const QByteArray &stored)
{
    // Empty or whitespace-only bytes clear the editor, which matches SaveRichText writing nothing
    // for an empty document.
    if (stored.trimmed().isEmpty()) {
        editor->clear();
    } else if (IsRtf(stored)) {
        editor->setPlainText(RtfToPlainText(stored));
    } else {
        const QString text = QString::fromUtf8(stored);
        if (Qt::mightBeRichText(text))
            editor->setHtml(text);
        else
            editor->setPlainText(text);
    }
    // Filling the editor does not count as an edit by the practitioner.
    editor->document()->setModified(false);
}

QByteArray SaveRichText(const QTextEdit *editor)
{
    if (editor->document()->isEmpty())
        return QByteArray();
    // Always HTML, whatever format was loaded.
    return editor->toHtml().toUtf8();
}

} // namespace treat
