#include "questionnaire/QuestionImport.h"

#include "platform/CodePage.h"
#include "platform/IniFile.h"

#include <QFileInfo>

#include <algorithm>

namespace quest {

QList<QuestionDefinition> ReadQuestionDefinitions(const QString &inquirerIni, const QString &languageFile,
                                                  qint64 *tooLargeBytes)
{
    QList<QuestionDefinition> out;
    const plat::IniFile ini(inquirerIni);
    if (tooLargeBytes)
        *tooLargeBytes = ini.tooLarge() ? QFileInfo(inquirerIni).size() : 0;
    // A language file that is not UTF-8 is written in the code page of its font's
    // character set ([Font] charset).
    plat::IniFile lang(languageFile);
    if (lang.codePage() != "UTF-8") {
        const int charset = lang.readInteger(QStringLiteral("Font"), QStringLiteral("charset"), 1);
        lang.setCodePage(plat::codePageForCharset(charset));
    }
    bool ok = false;
    const int count = ini.readString(QStringLiteral("count"), QStringLiteral("count"), QStringLiteral("0")).toInt(&ok);
    if (!ok)
        return out;
    // Only the questions that have a key in the language file can have a text: those are
    // walked (a count of a billion costs nothing).
    QList<int> numbers;
    for (const QString &key : lang.readSection(QStringLiteral("language"))) {
        if (!key.startsWith(QLatin1String("question"), Qt::CaseInsensitive))
            continue;
        const QStringView digits = QStringView(key).mid(8);
        bool isNumber = !digits.isEmpty();
        for (QChar c : digits)
            isNumber = isNumber && c >= u'0' && c <= u'9';
        const int i = isNumber ? digits.toInt(&isNumber) : 0;
        if (isNumber && i >= 1 && i <= count)
            numbers.append(i);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (int i : numbers) {
        const QString section = QStringLiteral("Question") + QString::number(i);
        QuestionDefinition q;
        q.text = lang.readString(QStringLiteral("language"), section);
        if (q.text.isEmpty())
            continue;
        q.meridians = ReadMeridianFlags(ini.readString(section, QStringLiteral("Meridian")));
        q.energies = ReadEnergyFlags(ini.readString(section, QStringLiteral("Energy")));
        q.side = ini.readString(section, QStringLiteral("Side"));
        q.power = ini.readString(section, QStringLiteral("Power"));
        q.color = ini.readString(section, QStringLiteral("Color"));
        q.needle = ini.readString(section, QStringLiteral("Needle"));
        out.append(q);
    }
    return out;
}

} // namespace quest
