// Rich text of the result and recommendation texts of a test, kept in blobs as Qt HTML. A
// stored text in Rich Text Format (it starts with "{\rtf") is shown as its plain text and
// stays as it is until the practitioner changes it.
#pragma once

#include <QByteArray>
#include <QString>

class QTextEdit;

namespace treat {

// The plain text of Rich Text Format: groups and control words dropped, \par and \line as
// line breaks, \tab as a tab, \'hh in the document's code page (\ansicpgN, else the legacy
// code page), \uN as that character (skipping its \ucN replacement characters); destinations
// (font and colour tables, style sheets, pictures, \* groups) are left out.
QString RtfToPlainText(const QByteArray &rtf);

// Whether stored bytes are Rich Text Format.
bool IsRtf(const QByteArray &bytes);

// Shows stored bytes in an editor: empty (or blank) bytes empty it, RTF shows its plain
// text, anything else is HTML (or plain text when it does not look like markup). The editor
// is left unmodified.
void LoadRichText(QTextEdit *editor, const QByteArray &stored);

// What an editor stores: nothing for an empty document, else its HTML in UTF-8.
QByteArray SaveRichText(const QTextEdit *editor);

} // namespace treat
